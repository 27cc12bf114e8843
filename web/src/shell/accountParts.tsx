// The transaction, receipt, wizard and notification pieces the account screens show, handed to
// them here: those features read the accounts' endpoints, so they cannot be read back from there.
import type { AccountScreenParts, LockedLedgerProps, ReceiptPreviewProps } from '../features/accounts';
import { mirroredPrefill } from '../features/notifications';
import { ReceiptDialog, composeAccountBalanceReceipt, composeAccountTransactionsReceipt } from '../features/receipts';
import { TransactionList, useGetLookupsQuery, useListTransactionsQuery } from '../features/transactions';
import { newEntryRow, rowsFromWorkshopNotice, type WorkshopNotice } from '../features/wizard';
import { useAppSelector } from '../store/hooks';

function LockedLedger(props: LockedLedgerProps) {
  return <TransactionList {...props} />;
}

function ReceiptPreview(props: ReceiptPreviewProps) {
  return <ReceiptDialog {...props} />;
}

/** The page the locked list shows, read from the same cached answer. */
function useLoadedTransactions() {
  const query = useAppSelector((s) => s.transaction.list.appliedFilters);
  const locked = useAppSelector((s) => s.transaction.list.lockedAccountId);
  const { data } = useListTransactionsQuery(query, { skip: !locked });
  return { records: data?.data ?? [], total: data?.meta?.total ?? data?.data?.length ?? 0 };
}

export const ACCOUNT_SCREEN_PARTS: AccountScreenParts = {
  LockedLedger,
  ReceiptPreview,
  useLookups: () => useGetLookupsQuery(),
  useLoadedTransactions,
  composeBalanceReceipt: (facts) => composeAccountBalanceReceipt(facts),
  composeTransactionsReceipt: (facts) => composeAccountTransactionsReceipt(facts),
  rowsFromWorkshopNotice: (accountId, type, notice) => rowsFromWorkshopNotice(accountId, type, notice as WorkshopNotice),
  newWizardRow: (accountId, txType) => newEntryRow(accountId, txType),
  mirroredPrefill: (payload, accountId, t) => {
    const entry = mirroredPrefill(payload, accountId, (key, values) => t(key, values));
    return entry ? { txType: entry.txType, sourceCompany: entry.sourceCompany, rows: entry.rows.map((r) => ({ ...r })) } : null;
  },
};
