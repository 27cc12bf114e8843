// The connection family as the shell sees it: its two screens and when they are the only ones.
export { ConnectionSetupScreen } from './ConnectionSetupScreen';
export { VaultSearchScreen } from './VaultSearchScreen';
export { needs_connection_screens } from './setupRules';
