// The connection family as the shell sees it: its two pages and when they are the only ones.
export { ConnectionSetupPage } from './pages/ConnectionSetupPage';
export { VaultSearchPage } from './pages/VaultSearchPage';
export { needs_connection_screens } from './rules/setupRules';
