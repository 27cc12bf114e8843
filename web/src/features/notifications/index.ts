// The public face of the feature: what other features and the shell may use.
export * from './api';
export { NotificationFollower } from './components/NotificationFollower';
export { useActivateNotification, useOpenNotificationTarget } from './hooks/useActivateNotification';
export { staleReasons } from './rules/staleReasons';
export { mirroredPrefill } from './rules/mirroredPrefill';
export { NotificationPanelEntry } from './components/NotificationPanel';
export { NotificationPreferencesSection } from './components/NotificationPreferencesSection';
