// What the account screens take from the transaction feature, handed in by the shell: that
// feature already reads this one's endpoints, so reading it back from here would close a loop.
import { type ComponentType, type ReactNode, createContext, useContext } from 'react';
import type { Lookups } from '../../domain/records';
import type { TransactionRecord } from '../../domain/transaction';

export interface LockedLedgerProps {
  accountId: string;
  hideFilters: boolean;
  hideNewButton: boolean;
  disableSorting: boolean;
  onSelectionChange: (ids: readonly string[]) => void;
  onSelectionRefused: () => void;
}

export interface LoadedTransactions {
  /** The records of the page the locked list shows. */
  records: readonly TransactionRecord[];
  /** How many transactions the list has in all. */
  total: number;
}

export interface ReceiptPreviewProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title: string;
  printTitle: string;
  accountName?: string | null;
}

export interface BalanceReceiptFacts {
  company_name: string | null;
  account_name: string;
  account_code: string | null;
  account_type_label: string | null;
  printed_at: Date;
  gold_balance: number;
  base_balance: number;
  other_balances: readonly { unit: string; balance: number }[];
  base_currency: string;
}

export interface TransactionsReceiptFacts {
  company_name: string | null;
  account_name: string;
  transactions: readonly TransactionRecord[];
  current_balances: readonly { unit: string; balance: number }[];
  base_currency: string;
}

/** A row of the wizard's grid as this feature fills it. */
export interface WizardRow {
  id: string;
  accountId: string;
  txType: string;
  direction: 'IN' | 'OUT';
  productName: string;
  millesimal: string;
  weightGrams: string;
  quantity: string;
  laborMode: string;
  laborValue: string;
  amountTl: string;
  currency: string;
  amountForex: string;
  description: string;
}

/** A workshop notice as the wizard's rows are built from it. */
export type WorkshopRowsOf = (accountId: string, type: string, notice: Record<string, unknown>) => WizardRow[];

/** A partner's transaction mirrored onto this side's account. */
export interface MirroredEntryLike {
  txType: string;
  sourceCompany: string | null;
  rows: ReadonlyArray<Record<string, unknown>>;
}

export interface AccountScreenParts {
  LockedLedger: ComponentType<LockedLedgerProps>;
  ReceiptPreview: ComponentType<ReceiptPreviewProps>;
  composeBalanceReceipt: (facts: BalanceReceiptFacts) => string;
  composeTransactionsReceipt: (facts: TransactionsReceiptFacts) => string;
  rowsFromWorkshopNotice: WorkshopRowsOf;
  newWizardRow: (accountId: string, txType: string) => WizardRow;
  mirroredPrefill: (payload: Record<string, unknown>, accountId: string, t: (key: string, values?: Record<string, string>) => string) => MirroredEntryLike | null;
  useLookups: () => { data?: Lookups | undefined };
  useLoadedTransactions: () => LoadedTransactions;
}

const PartsContext = createContext<AccountScreenParts | null>(null);

export function AccountScreenPartsProvider({ parts, children }: { parts: AccountScreenParts; children: ReactNode }) {
  return <PartsContext.Provider value={parts}>{children}</PartsContext.Provider>;
}

const NO_LOOKUPS = () => ({ data: undefined });
const NO_TRANSACTIONS: LoadedTransactions = { records: [], total: 0 };
const FALLBACK: AccountScreenParts = {
  LockedLedger: () => null,
  ReceiptPreview: () => null,
  composeBalanceReceipt: () => '',
  composeTransactionsReceipt: () => '',
  rowsFromWorkshopNotice: () => [],
  newWizardRow: (accountId, txType) => ({
    id: '',
    accountId,
    txType,
    direction: 'IN',
    productName: '',
    millesimal: '',
    weightGrams: '',
    quantity: '',
    laborMode: '',
    laborValue: '',
    amountTl: '',
    currency: '',
    amountForex: '',
    description: '',
  }),
  mirroredPrefill: () => null,
  useLookups: NO_LOOKUPS,
  useLoadedTransactions: () => NO_TRANSACTIONS,
};

export function useAccountScreenParts(): AccountScreenParts {
  return useContext(PartsContext) ?? FALLBACK;
}
