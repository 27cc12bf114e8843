import { createSlice, type PayloadAction } from '@reduxjs/toolkit';
import type { QueryFields } from '../../domain/transactionFilter';

/** Receipts are drawn from receipt markup by default. */
export const RECEIPT_MARKUP_MODE = 'receipt-markup';

/**
 * A transaction whose receipt the receipt host shows; `listQuery`, when given, is the query of the
 * list page it was opened from (else any cached page of one account that holds it).
 */
export interface TransactionReceiptRequest {
  id: string;
  listQuery?: QueryFields | null;
}

export interface ReceiptState {
  renderMode: string;
  receiptMarkupDoc: string | null;
  transactionReceipt: TransactionReceiptRequest | null;
}

export const initialReceiptState: ReceiptState = { renderMode: RECEIPT_MARKUP_MODE, receiptMarkupDoc: null, transactionReceipt: null };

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
    openTransactionReceipt(state, action: PayloadAction<TransactionReceiptRequest>) {
      state.transactionReceipt = action.payload;
    },
    closeTransactionReceipt(state) {
      state.transactionReceipt = null;
      state.receiptMarkupDoc = null;
    },
  },
});

export const receiptActions = receiptSlice.actions;
export const receiptReducer = receiptSlice.reducer;
export default receiptSlice;
