// The public face of the feature: what other features and the shell may use.
export * from './api';
export { PersonnelListPage } from './pages/PersonnelListPage';
export { PersonnelDetailPage } from './pages/PersonnelDetailPage';
