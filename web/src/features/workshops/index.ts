// The public face of the feature: what other features and the shell may use.
export * from './api';
export { WorkshopsPage } from './pages/WorkshopsPage';
export { WorkshopDetailPage } from './pages/WorkshopDetailPage';
export { defaultBalance, weekRange } from './rules/workshopRules';
