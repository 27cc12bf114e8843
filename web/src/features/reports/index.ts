// The public face of the feature: what other features and the shell may use.
export * from './api';
export { ReportsPage } from './pages/ReportsPage';
export { SummaryCard } from './components/SummaryCard';
export { summaryKindOf } from './rules/summaryCard';
