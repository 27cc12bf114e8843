import { skipToken } from '@reduxjs/toolkit/query';
import { useEffect, useMemo } from 'react';
import { useTranslation } from 'react-i18next';
import { receiptLanguage } from '../../../domain/labels';
import { companyTimeZone } from '../../../domain/timeZone';
import type { BalanceAfter } from '../../../domain/transaction';
import { useAppDispatch, useAppSelector } from '../../../store/hooks';
import { preferencesOf } from '../../../store/slices/preferences';
import { receiptActions } from '../../../store/slices/receipt';
import { useGetAccountBalanceQuery } from '../../accounts';
import { useGetCompanyQuery } from '../../company';
import { transactionsApi, useGetTransactionQuery } from '../../transactions';
import { useListWorkshopsQuery } from '../../workshops';
import { useReceiptPrinter } from '../hooks/useReceiptPrinter';
import { list_receipt_balances } from '../rules/balances';
import { receipt_translator, transaction_receipt_data, workshop_name_of } from '../rules/fromRecord';
import { num } from '../rules/markup';
import { composeTransactionReceipt } from '../rules/transactionReceipt';
import { ReceiptDialog } from './ReceiptDialog';

const NO_BALANCES = { prev_balance: [], next_balance: [] };

const before_page = (meta: unknown) => (meta as { balance_before_page?: BalanceAfter } | undefined)?.balance_before_page;

/** Mounted once in the layout: the receipt of the transaction asked for with `openTransactionReceipt`. */
export function ReceiptHost() {
  const { t, i18n } = useTranslation();
  const dispatch = useAppDispatch();
  const request = useAppSelector((s) => s.receipt.transactionReceipt);
  const open = request !== null;
  const { data: tx } = useGetTransactionQuery(request?.id ?? skipToken);
  const { data: company } = useGetCompanyQuery(open ? undefined : skipToken);
  const zone = companyTimeZone(useAppSelector((s) => preferencesOf(s.preferences)));
  // The list page the receipt was opened from: only a page of one account tells its balance.
  const page = useAppSelector((s) => {
    if (!request) return undefined;
    const queries = request.listQuery ? [request.listQuery] : transactionsApi.util.selectCachedArgsForQuery(s, 'listTransactions');
    for (const query of queries) {
      const found = transactionsApi.endpoints.listTransactions.select(query)(s).data;
      if (found && before_page(found.meta) && found.data.some((r) => r.id === request.id)) return found;
    }
    return undefined;
  });
  const before = before_page(page?.meta);
  const accountId = tx?.account_id ?? null;
  const { data: accountBalance } = useGetAccountBalanceQuery(accountId && before ? accountId : skipToken);
  // Inactive ones too: an old transaction still names the workshop it was made with.
  const { data: workshops } = useListWorkshopsQuery({ include_inactive: true }, { skip: !open || !tx?.workshop_id });
  const { chosen } = useReceiptPrinter(open);
  const lang = receiptLanguage(i18n.language);
  const base = company?.base_currency ?? 'TRY';

  const markup = useMemo(() => {
    if (!tx) return null;
    const index = page?.data.findIndex((r) => r.id === tx.id) ?? -1;
    const snapshots = (accountBalance?.snapshots ?? []).map((s) => ({ unit: s.unit, balance: num(s.balance) ?? 0 }));
    const balances = page && index >= 0 ? list_receipt_balances(page.data, index, before, snapshots, base) : NO_BALANCES;
    const data = transaction_receipt_data(tx, {
      companyName: company?.name ?? null,
      baseCurrency: base,
      timeZone: zone,
      lang,
      translator: receipt_translator(i18n, lang),
      balances,
      workshopName: workshop_name_of(tx, workshops),
    });
    return composeTransactionReceipt(data, chosen?.fontTemplate ?? 'B', lang);
  }, [tx, page, before, accountBalance, base, company, zone, lang, i18n, chosen, workshops]);

  useEffect(() => {
    if (open) dispatch(receiptActions.setReceiptMarkupDoc(markup));
  }, [open, markup, dispatch]);

  const docNo = tx?.document_no ?? null;
  return (
    <ReceiptDialog
      open={open}
      onOpenChange={(next) => {
        if (!next) dispatch(receiptActions.closeTransactionReceipt());
      }}
      title={t('transaction:receiptPreview')}
      printTitle={`Fiş #${docNo === null ? '-' : docNo}`}
    />
  );
}
