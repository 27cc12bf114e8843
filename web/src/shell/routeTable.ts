// Which screens exist for whom. The role gate is the table itself: a craftsman has no routes but
// the workshops and the tools, so every other path lands on /workshops.
import type { Role } from '../store/slices/auth';

export type Screen =
  | 'connection-setup'
  | 'setup'
  | 'login'
  | 'forgot-password'
  | 'reset-password'
  | 'dashboard'
  | 'accounts'
  | 'account-detail'
  | 'transactions'
  | 'vault'
  | 'reports'
  | 'personnel'
  | 'personnel-detail'
  | 'settings'
  | 'workshops'
  | 'workshop-detail'
  | 'tools';

export interface ScreenRoute {
  path: string;
  screen: Screen;
}

/** Shown whether signed in or not. */
export const OPEN_ROUTES: readonly ScreenRoute[] = [{ path: '/connection-setup', screen: 'connection-setup' }];

/** Shown only while signed out; a signed-in user is sent to /. */
export const SIGNED_OUT_ROUTES: readonly ScreenRoute[] = [
  { path: '/setup', screen: 'setup' },
  { path: '/login', screen: 'login' },
  { path: '/forgot-password', screen: 'forgot-password' },
  { path: '/reset-password', screen: 'reset-password' },
];

const NOT_FOR_CRAFTSMAN: readonly ScreenRoute[] = [
  { path: '/', screen: 'dashboard' },
  { path: '/accounts', screen: 'accounts' },
  { path: '/accounts/:id', screen: 'account-detail' },
  { path: '/transactions', screen: 'transactions' },
  { path: '/vault', screen: 'vault' },
  { path: '/reports', screen: 'reports' },
  { path: '/personnel', screen: 'personnel' },
  { path: '/personnel/:id', screen: 'personnel-detail' },
  { path: '/settings', screen: 'settings' },
];

const FOR_ALL: readonly ScreenRoute[] = [
  { path: '/workshops', screen: 'workshops' },
  { path: '/workshops/:id', screen: 'workshop-detail' },
  { path: '/tools', screen: 'tools' },
];

/** The signed-in screens of a role; any other path goes to /workshops. */
export function signed_in_routes(role: Role | null): readonly ScreenRoute[] {
  return role === 'CRAFTSMAN' ? FOR_ALL : [...NOT_FOR_CRAFTSMAN, ...FOR_ALL];
}

export const SIGNED_IN_FALLBACK = '/workshops';
export const SIGNED_OUT_FALLBACK = '/login';
