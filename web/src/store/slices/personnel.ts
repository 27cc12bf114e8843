import { createSlice, type PayloadAction } from '@reduxjs/toolkit';

export interface PersonnelState {
  dialogOpen: boolean;
  editId: string | null;
  deactivateTarget: unknown;
  listView: string;
  payrollModalOpen: boolean;
}

export const initialPersonnelState: PersonnelState = {
  dialogOpen: false,
  editId: null,
  deactivateTarget: null,
  listView: 'active',
  payrollModalOpen: false,
};

const personnelSlice = createSlice({
  name: 'personnel',
  initialState: initialPersonnelState,
  reducers: {
    openCreate(state) {
      state.dialogOpen = true;
      state.editId = null;
    },
    openEdit(state, action: PayloadAction<string>) {
      state.dialogOpen = true;
      state.editId = action.payload;
    },
    closeDialog(state) {
      state.dialogOpen = false;
      state.editId = null;
    },
    setDeactivateTarget(state, action: PayloadAction<unknown>) {
      state.deactivateTarget = action.payload;
    },
    setListView(state, action: PayloadAction<string>) {
      state.listView = action.payload;
    },
    openPayrollModal(state) {
      state.payrollModalOpen = true;
    },
    closePayrollModal(state) {
      state.payrollModalOpen = false;
    },
  },
});

export const personnelActions = personnelSlice.actions;
export const personnelReducer = personnelSlice.reducer;
export default personnelSlice;
