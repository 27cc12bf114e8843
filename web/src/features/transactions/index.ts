// The public face of the feature: what other features and the shell may use.
export * from './api';
export { TransactionList, type TransactionListProps } from './components/TransactionList';
export { TransactionsPage } from './pages/TransactionsPage';
