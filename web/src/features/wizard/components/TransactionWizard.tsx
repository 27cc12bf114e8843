import { skipToken } from '@reduxjs/toolkit/query';
import { useEffect, useState } from 'react';
import { useAppDispatch, useAppSelector } from '../../../store/hooks';
import { transactionActions } from '../../../store/slices/transaction';
import { useGetCompanyQuery } from '../../company';
import { useGetTransactionQuery } from '../../transactions';
import { rowsFromTransaction } from '../rules/rowsFrom';
import { CopyTransactionDialog } from './CopyTransactionDialog';
import { NewTransactionPicker, type PickedType } from './NewTransactionPicker';
import { TransactionEntryGrid } from './TransactionEntryGrid';
import './wizard.css';

/** The one wizard host of the shell: the picker, then the grid; opened only through the store. */
export function TransactionWizard() {
  const dispatch = useAppDispatch();
  const wizard = useAppSelector((s) => s.transaction.wizard);
  const copying = useAppSelector((s) => s.transaction.list.copySource !== null);
  const { data: company } = useGetCompanyQuery(wizard.open || copying ? undefined : skipToken);
  const base = company?.base_currency ?? 'TRY';
  const [picked, setPicked] = useState<PickedType | null>(null);
  const rowCount = useAppSelector((s) => s.transaction.batch.rows.length);
  // An edit opens with the saved transaction's rows, read from the service.
  const editId = wizard.open && rowCount === 0 ? wizard.replaceTransactionId : null;
  const { data: edited } = useGetTransactionQuery(editId ?? skipToken);
  useEffect(() => {
    if (editId && edited?.id === editId) dispatch(transactionActions._setBatchRows(rowsFromTransaction(edited) as never));
  }, [editId, edited, dispatch]);

  // A closed wizard forgets what its picker chose.
  useEffect(() => {
    if (!wizard.open) setPicked(null);
  }, [wizard.open]);

  const copy = <CopyTransactionDialog baseCurrency={base} />;
  if (!wizard.open) return copy;
  const close = () => dispatch(transactionActions.closeWizard());
  const preselected = wizard.preselectedType
    ? { accountId: wizard.preselectedAccountId ?? '', txType: wizard.preselectedType.txType, txLabel: wizard.preselectedType.txLabel }
    : picked;
  if (editId) return copy;
  if (!preselected) {
    return (
      <>
        {copy}
        <NewTransactionPicker lockedAccountId={wizard.preselectedAccountId} baseCurrency={base} onPick={setPicked} onClose={close} />
      </>
    );
  }
  return (
    <>
      {copy}
      <TransactionEntryGrid
        accountId={preselected.accountId}
        txType={preselected.txType}
        txLabel={preselected.txLabel}
        baseCurrency={base}
        onLeave={close}
      />
    </>
  );
}
