import { createSlice, type PayloadAction } from '@reduxjs/toolkit';

export interface AccountFilters {
  type: string;
  hasBalance: boolean | null;
  isArchived: boolean;
  directions: string[];
  search: string;
  sortBy: string;
}

export interface AccountListState {
  createDialogOpen: boolean;
  editingAccount: unknown;
  archiveTarget: unknown;
  deleteTarget: unknown;
  postEditBack: string;
  viewMode: string;
}

export interface AccountDetailState {
  balanceReceiptOpen: boolean;
  editOpen: boolean;
}

export interface AccountState {
  selectedAccountId: string | null;
  balancesVisibleOverride: boolean | null;
  filters: AccountFilters;
  list: AccountListState;
  detail: AccountDetailState;
}

function initialFilters(): AccountFilters {
  return { type: 'CUSTOMER', hasBalance: null, isArchived: false, directions: [], search: '', sortBy: 'last_activity' };
}

function initialList(): AccountListState {
  return {
    createDialogOpen: false,
    editingAccount: null,
    archiveTarget: null,
    deleteTarget: null,
    postEditBack: '',
    viewMode: 'grid',
  };
}

function initialDetail(): AccountDetailState {
  return { balanceReceiptOpen: false, editOpen: false };
}

export const initialAccountState: AccountState = {
  selectedAccountId: null,
  balancesVisibleOverride: null,
  filters: initialFilters(),
  list: initialList(),
  detail: initialDetail(),
};

/** The session's action that switches the viewed company (name of the `auth` slice's action). */
export const SET_ACTIVE_COMPANY = 'auth/setActiveCompany';

const accountSlice = createSlice({
  name: 'account',
  initialState: initialAccountState,
  reducers: {
    accountSelected(state, action: PayloadAction<string>) {
      state.selectedAccountId = action.payload;
    },
    accountDeselected(state) {
      state.selectedAccountId = null;
    },
    filterChanged(state, action: PayloadAction<Partial<AccountFilters>>) {
      Object.assign(state.filters, action.payload);
    },
    filtersReset(state) {
      state.filters = initialFilters();
    },
    setCreateDialogOpen(state, action: PayloadAction<boolean>) {
      state.list.createDialogOpen = action.payload;
    },
    setEditingAccount(state, action: PayloadAction<unknown>) {
      state.list.editingAccount = action.payload;
    },
    setArchiveTarget(state, action: PayloadAction<unknown>) {
      state.list.archiveTarget = action.payload;
    },
    setDeleteTarget(state, action: PayloadAction<unknown>) {
      state.list.deleteTarget = action.payload;
    },
    setPostEditBack(state, action: PayloadAction<string>) {
      state.list.postEditBack = action.payload;
    },
    resetList(state) {
      state.list = { ...initialList(), viewMode: state.list.viewMode };
    },
    setViewMode(state, action: PayloadAction<string>) {
      state.list.viewMode = action.payload;
    },
    setBalanceReceiptOpen(state, action: PayloadAction<boolean>) {
      state.detail.balanceReceiptOpen = action.payload;
    },
    setEditOpen(state, action: PayloadAction<boolean>) {
      state.detail.editOpen = action.payload;
    },
    resetDetail(state) {
      state.detail = initialDetail();
    },
    setBalancesVisibleOverride(state, action: PayloadAction<boolean | null>) {
      state.balancesVisibleOverride = action.payload;
    },
  },
  extraReducers: (builder) => {
    builder.addMatcher(
      (action) => action.type === SET_ACTIVE_COMPANY,
      (state) => {
        state.balancesVisibleOverride = null;
      },
    );
  },
});

export const accountActions = accountSlice.actions;
export const accountReducer = accountSlice.reducer;
export default accountSlice;
