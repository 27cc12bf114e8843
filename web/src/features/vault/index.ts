// The public face of the feature: what the shell may use.
export { VaultPage } from './pages/VaultPage';
