// Receipts: their markup, their printer bytes, the preview dialog and the host in the layout. A
// screen opens a transaction's receipt with the store's receiptActions.openTransactionReceipt({ id })
// (features/transactions cannot import this feature, which reads its endpoints).
export { ReceiptDialog, type ReceiptDialogProps } from './components/ReceiptDialog';
export { ReceiptHost } from './components/ReceiptHost';
export { composeTransactionReceipt } from './rules/transactionReceipt';
export { composeAccountBalanceReceipt, composeAccountTransactionsReceipt, composeStaffReceipt } from './rules/accountReceipts';
export { renderEscPos } from './rules/escpos';
