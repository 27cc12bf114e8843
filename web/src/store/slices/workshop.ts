import { createSlice, type PayloadAction } from '@reduxjs/toolkit';

/** The movement sheet's form; screens may add fields of their own. */
export interface MovementFormValues {
  source: string | null;
  weight: string;
  millesimal: string;
  productName: string;
  quantity: string;
  weekNumber: number | null;
  weekYear: number | null;
  fromExternal: boolean;
  externalSourceNote: string;
  isFireLoss: boolean;
  isCarryForward: boolean;
  [field: string]: unknown;
}

/** Used when the sheet form is first filled. */
export const MOVEMENT_FORM_DEFAULTS: Readonly<MovementFormValues> = Object.freeze({
  source: null,
  weight: '',
  millesimal: '916',
  productName: '',
  quantity: '',
  weekNumber: null,
  weekYear: null,
  fromExternal: false,
  externalSourceNote: '',
  isFireLoss: false,
  isCarryForward: false,
});

export interface SheetRow {
  id: string;
  [field: string]: unknown;
}

export interface SheetBulkState {
  rows: SheetRow[];
  [field: string]: unknown;
}

export type SheetMode = 'give' | 'receive' | (string & {});

export interface WorkshopDetailState {
  selectedWorkshopId: string | null;
  mode: string | null;
  selectedWeekId: string | null;
  deleteTarget: unknown;
  editingMovement: unknown;
  weeklyReceiptBalance: unknown;
  sheetFormValues: MovementFormValues | null;
  sheetBulkState: SheetBulkState | null;
  sheetOpen: boolean;
  sheetMode: SheetMode;
  sheetForcedType: string | null;
  directionFilter: string;
}

export interface WorkshopForm {
  name: string;
  type: string;
  fire_threshold_pct: string;
  createAccount: boolean;
}

export interface WorkshopListState {
  showInactive: boolean;
  dialogOpen: boolean;
  editingWorkshop: unknown;
  form: WorkshopForm;
  deactivateTarget: unknown;
}

export interface WorkshopState {
  detail: WorkshopDetailState;
  list: WorkshopListState;
}

export const WORKSHOP_FORM_DEFAULTS: Readonly<WorkshopForm> = Object.freeze({
  name: '',
  type: 'CUSTOM',
  fire_threshold_pct: '3',
  createAccount: true,
});

function initialDetail(): WorkshopDetailState {
  return {
    selectedWorkshopId: null,
    mode: null,
    selectedWeekId: null,
    deleteTarget: null,
    editingMovement: null,
    weeklyReceiptBalance: null,
    sheetFormValues: null,
    sheetBulkState: null,
    sheetOpen: false,
    sheetMode: 'give',
    sheetForcedType: null,
    directionFilter: 'all',
  };
}

function initialList(): WorkshopListState {
  return {
    showInactive: false,
    dialogOpen: false,
    editingWorkshop: null,
    form: { ...WORKSHOP_FORM_DEFAULTS },
    deactivateTarget: null,
  };
}

export const initialWorkshopState: WorkshopState = { detail: initialDetail(), list: initialList() };

function layOverForm(detail: WorkshopDetailState, values: Partial<MovementFormValues>): void {
  detail.sheetFormValues = { ...(detail.sheetFormValues ?? MOVEMENT_FORM_DEFAULTS), ...values };
}

export interface EditedWorkshop {
  name: string;
  type: string;
  fire_threshold_pct: number | string | null;
  [field: string]: unknown;
}

const workshopSlice = createSlice({
  name: 'workshop',
  initialState: initialWorkshopState,
  reducers: {
    setMode(state, action: PayloadAction<string | null>) {
      state.detail.mode = action.payload;
    },
    setSelectedWeekId(state, action: PayloadAction<string | null>) {
      state.detail.selectedWeekId = action.payload;
    },
    setSheetOpen(state, action: PayloadAction<boolean>) {
      state.detail.sheetOpen = action.payload;
    },
    setSheetMode(state, action: PayloadAction<SheetMode>) {
      state.detail.sheetMode = action.payload;
    },
    setSheetForcedType(state, action: PayloadAction<string | null>) {
      state.detail.sheetForcedType = action.payload;
    },
    setDirectionFilter(state, action: PayloadAction<string>) {
      state.detail.directionFilter = action.payload;
    },
    setDeleteTarget(state, action: PayloadAction<unknown>) {
      state.detail.deleteTarget = action.payload;
    },
    setEditingMovement(state, action: PayloadAction<unknown>) {
      state.detail.editingMovement = action.payload;
    },
    setWeeklyReceiptBalance(state, action: PayloadAction<unknown>) {
      state.detail.weeklyReceiptBalance = action.payload;
    },
    setSheetFormValues(state, action: PayloadAction<Partial<MovementFormValues> | null>) {
      if (action.payload === null) state.detail.sheetFormValues = null;
      else layOverForm(state.detail, action.payload);
    },
    patchSheetFormValues(state, action: PayloadAction<Partial<MovementFormValues>>) {
      layOverForm(state.detail, action.payload);
    },
    workshopSelected(state, action: PayloadAction<string | null>) {
      if (action.payload === state.detail.selectedWorkshopId) return;
      state.detail = { ...initialDetail(), selectedWorkshopId: action.payload };
    },
    resetDetail(state) {
      state.detail = initialDetail();
    },
    setSheetBulkState(state, action: PayloadAction<SheetBulkState | null>) {
      state.detail.sheetBulkState = action.payload;
    },
    addSheetRow(state, action: PayloadAction<SheetRow>) {
      if (state.detail.sheetBulkState) state.detail.sheetBulkState.rows.push(action.payload);
      else state.detail.sheetBulkState = { rows: [action.payload] };
    },
    updateSheetRow(state, action: PayloadAction<{ id: string; patch: Partial<SheetRow> }>) {
      const row = state.detail.sheetBulkState?.rows.find((r) => r.id === action.payload.id);
      if (row) Object.assign(row, action.payload.patch, { id: row.id });
    },
    removeSheetRow(state, action: PayloadAction<string>) {
      const bulk = state.detail.sheetBulkState;
      if (bulk) bulk.rows = bulk.rows.filter((r) => r.id !== action.payload);
    },
    resetSheetBulkState(state) {
      state.detail.sheetBulkState = null;
    },
    setShowInactive(state, action: PayloadAction<boolean>) {
      state.list.showInactive = action.payload;
    },
    setListDialogOpen(state, action: PayloadAction<boolean>) {
      state.list.dialogOpen = action.payload;
    },
    setEditingWorkshop(state, action: PayloadAction<unknown>) {
      state.list.editingWorkshop = action.payload;
    },
    setListForm(state, action: PayloadAction<Partial<WorkshopForm>>) {
      Object.assign(state.list.form, action.payload);
    },
    setDeactivateTarget(state, action: PayloadAction<unknown>) {
      state.list.deactivateTarget = action.payload;
    },
    openCreateDialog(state) {
      state.list.editingWorkshop = null;
      state.list.form = { ...WORKSHOP_FORM_DEFAULTS };
      state.list.dialogOpen = true;
    },
    openEditDialog(state, action: PayloadAction<EditedWorkshop>) {
      const w = action.payload;
      state.list.editingWorkshop = w;
      state.list.form = {
        name: w.name,
        type: w.type,
        fire_threshold_pct: w.fire_threshold_pct === null || w.fire_threshold_pct === undefined ? '' : String(w.fire_threshold_pct),
        createAccount: true,
      };
      state.list.dialogOpen = true;
    },
    resetList(state) {
      state.list = initialList();
    },
  },
});

export const workshopActions = workshopSlice.actions;
export const workshopReducer = workshopSlice.reducer;
export default workshopSlice;
