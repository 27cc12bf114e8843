import { createSlice, type PayloadAction } from '@reduxjs/toolkit';
import {
  DEFAULT_PAGE_SIZE,
  type FilterSeed,
  type ListQuery,
  type TransactionFilter,
  buildListQuery,
  defaultTransactionFilter,
  filterFromSeed,
  normaliseFilter,
  pageQuery,
  pageSizeQuery,
} from '../../domain/transactionFilter';
import type { TransactionRecord } from '../../domain/transaction';
import { WIZARD_FORM_DEFAULTS, type WizardForm } from '../../domain/txTypes';

/** A row of the wizard's grid; its fields belong to the grid. */
export interface BatchRow {
  id: string;
  [field: string]: unknown;
}

export interface PreselectedType {
  txType: string;
  txLabel: string;
}

export interface WizardState {
  open: boolean;
  step: number;
  preselectedAccountId: string | null;
  replaceTransactionId: string | null;
  form: WizardForm;
  typeSearch: string;
  cariMode: string;
  savedDocNo: number | string | null;
  preselectedType: PreselectedType | null;
}

export interface BatchState {
  rows: BatchRow[];
  fromNotification: boolean;
  notificationId: string | null;
  weekNumber: number | null;
  weekYear: number | null;
}

export interface SortingEntry {
  id: string;
  desc: boolean;
}

export interface DeleteTarget {
  id: string;
  accountId?: string;
  linked_transaction_id?: string;
}

export interface ListState {
  detailedFilter: TransactionFilter;
  page: number;
  pageSize: number;
  sorting: SortingEntry[];
  appliedFilters: ListQuery;
  lockedAccountId: string | null;
  hideNewButton: boolean;
  deleteTarget: DeleteTarget | null;
  receiptTx: TransactionRecord | null;
  /** The transaction the copy dialog copies, while it is open. */
  copySource: TransactionRecord | null;
}

export type LastSaved = Record<string, unknown> & { nonce: number };

export interface TransactionState {
  wizard: WizardState;
  batch: BatchState;
  list: ListState;
  lastSaved: LastSaved | null;
}

export const WIZARD_LAST_STEP = 3;

function initialWizard(): WizardState {
  return {
    open: false,
    step: 1,
    preselectedAccountId: null,
    replaceTransactionId: null,
    form: { ...WIZARD_FORM_DEFAULTS },
    typeSearch: '',
    cariMode: 'cari',
    savedDocNo: null,
    preselectedType: null,
  };
}

function initialBatch(): BatchState {
  return { rows: [], fromNotification: false, notificationId: null, weekNumber: null, weekYear: null };
}

function initialList(): ListState {
  const detailedFilter = defaultTransactionFilter();
  return {
    detailedFilter,
    page: 1,
    pageSize: DEFAULT_PAGE_SIZE,
    sorting: [],
    appliedFilters: buildListQuery(detailedFilter, { pageSize: DEFAULT_PAGE_SIZE }),
    lockedAccountId: null,
    hideNewButton: false,
    deleteTarget: null,
    receiptTx: null,
    copySource: null,
  };
}

export const initialTransactionState: TransactionState = {
  wizard: initialWizard(),
  batch: initialBatch(),
  list: initialList(),
  lastSaved: null,
};

function openedWizard(accountId: string | null | undefined): WizardState {
  const wizard = initialWizard();
  wizard.open = true;
  if (accountId) {
    wizard.preselectedAccountId = accountId;
    wizard.form.accountId = accountId;
  }
  return wizard;
}

/** Filter changed in a way that re-runs the query: page 1 and the applied query rebuilt. */
function applyFilter(list: ListState, filter: TransactionFilter): void {
  list.detailedFilter = normaliseFilter(filter);
  list.page = 1;
  list.appliedFilters = buildListQuery(list.detailedFilter, {
    lockedAccountId: list.lockedAccountId,
    pageSize: list.pageSize,
  });
}

export interface OpenForEditPayload {
  accountId: string | null;
  txType: string;
  txLabel: string;
  replaceTransactionId: string;
}

export interface OpenWithTypePayload {
  accountId: string | null;
  txType: string;
  txLabel: string;
  initialRows?: BatchRow[];
  fromNotification?: boolean;
  notificationId?: string | null;
  weekNumber?: number | null;
  weekYear?: number | null;
}

export interface InitListPayload {
  accountId?: string | null;
  pageSize?: number;
  hideNewButton?: boolean;
  seed?: FilterSeed | null;
}

const transactionSlice = createSlice({
  name: 'transaction',
  initialState: initialTransactionState,
  reducers: {
    openWizard(state, action: PayloadAction<string | null | undefined>) {
      state.wizard = openedWizard(action.payload);
      state.batch = initialBatch();
    },
    openWizardForEdit(state, action: PayloadAction<OpenForEditPayload>) {
      const { accountId, txType, txLabel, replaceTransactionId } = action.payload;
      state.wizard = openedWizard(accountId);
      state.wizard.replaceTransactionId = replaceTransactionId;
      state.wizard.preselectedType = { txType, txLabel };
      state.batch = initialBatch();
    },
    openWizardWithType(state, action: PayloadAction<OpenWithTypePayload>) {
      const p = action.payload;
      state.wizard = openedWizard(p.accountId);
      state.wizard.preselectedType = { txType: p.txType, txLabel: p.txLabel };
      state.batch = {
        rows: p.initialRows?.length ? p.initialRows : [],
        fromNotification: !!p.fromNotification,
        notificationId: p.notificationId ?? null,
        weekNumber: p.weekNumber ?? null,
        weekYear: p.weekYear ?? null,
      };
    },
    closeWizard(state) {
      state.wizard = initialWizard();
      state.batch = initialBatch();
    },
    nextStep(state) {
      state.wizard.step = Math.min(WIZARD_LAST_STEP, state.wizard.step + 1);
    },
    prevStep(state) {
      state.wizard.step = Math.max(1, state.wizard.step - 1);
    },
    resetStep(state) {
      state.wizard.step = 1;
    },
    setWizardForm(state, action: PayloadAction<WizardForm>) {
      state.wizard.form = action.payload;
    },
    updateWizardForm(state, action: PayloadAction<Partial<WizardForm>>) {
      Object.assign(state.wizard.form, action.payload);
    },
    setWizardTypeSearch(state, action: PayloadAction<string>) {
      state.wizard.typeSearch = action.payload;
    },
    setWizardCariMode(state, action: PayloadAction<string>) {
      state.wizard.cariMode = action.payload;
    },
    setWizardSavedDocNo(state, action: PayloadAction<number | string | null>) {
      state.wizard.savedDocNo = action.payload;
    },
    _setBatchRows(state, action: PayloadAction<BatchRow[]>) {
      state.batch.rows = action.payload;
    },
    _updateBatchRow(state, action: PayloadAction<{ id: string; updates: Partial<BatchRow> }>) {
      const row = state.batch.rows.find((r) => r.id === action.payload.id);
      if (row) Object.assign(row, action.payload.updates, { id: row.id });
    },
    addBatchRow(state, action: PayloadAction<BatchRow>) {
      state.batch.rows.push(action.payload);
    },
    _deleteBatchRow(state, action: PayloadAction<string | { id: string; fallback?: BatchRow }>) {
      const { id, fallback } = typeof action.payload === 'string' ? { id: action.payload, fallback: undefined } : action.payload;
      state.batch.rows = state.batch.rows.filter((r) => r.id !== id);
      if (state.batch.rows.length === 0 && fallback) state.batch.rows = [fallback];
    },
    resetBatch(state) {
      state.batch = initialBatch();
    },
    setListFilters(state, action: PayloadAction<TransactionFilter>) {
      state.list.detailedFilter = normaliseFilter(action.payload);
    },
    setDetailedFilter(state, action: PayloadAction<TransactionFilter>) {
      state.list.detailedFilter = normaliseFilter(action.payload, { keepFinenessAsTyped: true });
    },
    setListPage(state, action: PayloadAction<number | { page: number; knownTotal?: number }>) {
      const { page, knownTotal } = typeof action.payload === 'number' ? { page: action.payload, knownTotal: undefined } : action.payload;
      state.list.page = page;
      state.list.appliedFilters = pageQuery(state.list.appliedFilters, page, state.list.pageSize, knownTotal);
    },
    setListPageSize(state, action: PayloadAction<number>) {
      state.list.pageSize = action.payload;
      state.list.page = 1;
      state.list.appliedFilters = pageSizeQuery(state.list.appliedFilters, action.payload);
    },
    setListSorting(state, action: PayloadAction<SortingEntry[]>) {
      state.list.sorting = action.payload;
    },
    applyListFilters(state, action: PayloadAction<TransactionFilter | undefined>) {
      applyFilter(state.list, action.payload ?? state.list.detailedFilter);
    },
    clearListFilters(state) {
      applyFilter(state.list, defaultTransactionFilter());
    },
    setListQuickDate(state, action: PayloadAction<{ from: string; to: string }>) {
      applyFilter(state.list, {
        ...state.list.detailedFilter,
        fromDate: action.payload.from,
        toDate: action.payload.to,
        allTime: false,
      });
    },
    setListAllTime(state) {
      applyFilter(state.list, { ...state.list.detailedFilter, allTime: true, fromDate: '', toDate: '' });
    },
    initList(state, action: PayloadAction<InitListPayload>) {
      const { accountId = null, pageSize = DEFAULT_PAGE_SIZE, hideNewButton = false, seed = null } = action.payload;
      const list = state.list;
      list.lockedAccountId = accountId;
      list.pageSize = pageSize;
      list.hideNewButton = hideNewButton;
      list.sorting = [];
      list.deleteTarget = null;
      list.receiptTx = null;
      applyFilter(list, filterFromSeed(seed));
    },
    resetList(state) {
      state.list = initialList();
    },
    setListDeleteTarget(state, action: PayloadAction<DeleteTarget | null>) {
      state.list.deleteTarget = action.payload;
    },
    setListCopySource(state, action: PayloadAction<TransactionRecord | null>) {
      state.list.copySource = action.payload;
    },
    setListReceiptTx(state, action: PayloadAction<TransactionRecord | null>) {
      state.list.receiptTx = action.payload;
    },
    recordTransactionSaved(state, action: PayloadAction<Record<string, unknown>>) {
      state.lastSaved = { ...action.payload, nonce: (state.lastSaved?.nonce ?? 0) + 1 };
    },
  },
});

export const transactionActions = transactionSlice.actions;
export const transactionReducer = transactionSlice.reducer;
export default transactionSlice;
