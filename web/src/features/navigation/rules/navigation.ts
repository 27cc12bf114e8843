// Who sees which entries of the side navigation, and how the user panel names the user.
import type { Role } from '../../../store/slices/auth';

export interface NavEntry {
  route: string;
  labelKey: string;
}

const ALL_ENTRIES: readonly NavEntry[] = [
  { route: '/', labelKey: 'glossary:home' },
  { route: '/workshops', labelKey: 'common:production' },
  { route: '/accounts', labelKey: 'dashboard:currentAccounts' },
  { route: '/transactions', labelKey: 'glossary:transactions' },
  { route: '/vault', labelKey: 'glossary:vault' },
  { route: '/reports', labelKey: 'glossary:reports' },
  { route: '/personnel', labelKey: 'glossary:roleStaff' },
  { route: '/tools', labelKey: 'common:tools' },
];

/** At the foot of the navigation, not for a craftsman. */
export const SETTINGS_ENTRY: NavEntry = { route: '/settings', labelKey: 'glossary:settings' };

const CRAFTSMAN_ROUTES = new Set(['/workshops', '/tools']);

export function nav_entries(role: Role | null): readonly NavEntry[] {
  return role === 'CRAFTSMAN' ? ALL_ENTRIES.filter((e) => CRAFTSMAN_ROUTES.has(e.route)) : ALL_ENTRIES;
}

/** `/` only when exactly there; any other entry also for its sub-paths. */
export function is_entry_active(route: string, pathname: string): boolean {
  if (route === '/') return pathname === '/';
  return pathname === route || pathname.startsWith(`${route}/`);
}

/** Settings, the palette's quick actions and its account and staff groups are not for a craftsman. */
export function sees_business(role: Role | null): boolean {
  return role !== 'CRAFTSMAN';
}

const ROLE_LABELS: Readonly<Record<string, string>> = {
  OWNER: 'glossary:owner',
  CRAFTSMAN: 'glossary:roleCraftsman',
  VIEWER: 'glossary:roleViewer',
};

const ROLE_INITIALS: Readonly<Record<string, { text: string } | { key: string }>> = {
  OWNER: { text: 'SA' },
  CRAFTSMAN: { key: 'settings:initialsCraftsman' },
  VIEWER: { key: 'settings:initialsViewer' },
};

/** A text to show as it is, or a translation key. */
export type Shown = { text: string } | { key: string };

/** The user's name; else the role's label (the code for an unknown role); else "Kullanıcı". */
export function panel_name(name: string | null, role: Role | null): Shown {
  if (name && name.trim() !== '') return { text: name };
  if (role) return ROLE_LABELS[role] ? { key: ROLE_LABELS[role] } : { text: role };
  return { key: 'common:user' };
}

/** The first two characters of the name in capitals; else the role's initials; else "?". */
export function panel_initials(name: string | null, role: Role | null): Shown {
  if (name && name.trim() !== '') return { text: Array.from(name.trim()).slice(0, 2).join('').toLocaleUpperCase('tr-TR') };
  return (role && ROLE_INITIALS[role]) || { text: '?' };
}

export function access_key(role: Role | null): string {
  if (role === 'OWNER') return 'common:fullAccess';
  if (role === 'CRAFTSMAN') return 'common:workshopAccess';
  return 'common:readOnly';
}

/** On these screens F2 belongs to the page (new account, workshop, staff member) or opens nothing. */
const OWN_F2 = ['/transactions', '/accounts', '/workshops', '/personnel'];

export function global_new_transaction_enabled(pathname: string): boolean {
  return !OWN_F2.some((route) => is_entry_active(route, pathname));
}
