import { createSlice, type PayloadAction } from '@reduxjs/toolkit';

/** Receipts are drawn from receipt markup by default. */
export const RECEIPT_MARKUP_MODE = 'receipt-markup';

export interface ReceiptState {
  renderMode: string;
  receiptMarkupDoc: string | null;
}

export const initialReceiptState: ReceiptState = { renderMode: RECEIPT_MARKUP_MODE, receiptMarkupDoc: null };

const receiptSlice = createSlice({
  name: 'receipt',
  initialState: initialReceiptState,
  reducers: {
    setRenderMode(state, action: PayloadAction<string>) {
      state.renderMode = action.payload;
    },
    setReceiptMarkupDoc(state, action: PayloadAction<string | null>) {
      state.receiptMarkupDoc = action.payload;
    },
    clearReceiptData(state) {
      state.receiptMarkupDoc = null;
    },
  },
});

export const receiptActions = receiptSlice.actions;
export const receiptReducer = receiptSlice.reducer;
export default receiptSlice;
