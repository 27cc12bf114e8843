import { createSlice, type PayloadAction } from '@reduxjs/toolkit';

/** A version the update feed offers. */
export interface UpdateInfo {
  version: string;
  body: string | null;
  date: string | null;
}

export interface UpdateState {
  available: boolean;
  info: UpdateInfo | null;
  dialogOpen: boolean;
}

export const initialUpdateState: UpdateState = { available: false, info: null, dialogOpen: false };

const updateSlice = createSlice({
  name: 'update',
  initialState: initialUpdateState,
  reducers: {
    updateDetected(state, action: PayloadAction<UpdateInfo>) {
      state.available = true;
      state.info = action.payload;
    },
    openUpdateDialog(state) {
      if (state.available) state.dialogOpen = true;
    },
    dismissUpdateDialog(state) {
      state.dialogOpen = false;
    },
  },
});

export const updateActions = updateSlice.actions;
export const updateReducer = updateSlice.reducer;
export default updateSlice;
