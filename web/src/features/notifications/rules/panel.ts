// The notification panel's rules: categories and tabs, the unread badge, row badges, and the
// preference editors' ranges.
import type { StaleReason } from './staleReasons';

export type NotificationCategory = 'account' | 'workshop' | 'system';
export type PanelTab = 'all' | NotificationCategory;

const WORKSHOP_TYPES = new Set([
  'WORKSHOP_GOLD_GIVEN',
  'WORKSHOP_GOLD_RECEIVED',
  'WORKSHOP_WEEK_CLOSING',
  'WORKSHOP_BULK_MOVEMENTS',
  'WORKSHOP_MOVEMENT_DELETED',
  'FIRE_THRESHOLD_EXCEEDED',
]);
const SYSTEM_TYPES = new Set([
  'SYSTEM_INFO',
  'WEEKLY_BALANCE_SNAPSHOT',
  'DAILY_TRANSACTION_SUMMARY',
  'WEEKLY_PERSONNEL_PAYROLL',
  'BACKUP_OVERDUE',
  'ANNOUNCEMENT',
  'ACTIVATION_REMINDER',
]);

export function notificationCategory(type: string): NotificationCategory {
  if (WORKSHOP_TYPES.has(type)) return 'workshop';
  if (SYSTEM_TYPES.has(type)) return 'system';
  return 'account';
}

/** The tabs a role sees: a craftsman only all and workshop. */
export function panelTabs(role: string | null | undefined): PanelTab[] {
  return role === 'CRAFTSMAN' ? ['all', 'workshop'] : ['all', 'account', 'workshop', 'system'];
}

interface Listed {
  type: string;
  is_read: boolean;
}

/** What the role may see of the list: a craftsman only workshop notifications. */
export function visibleNotifications<N extends Listed>(list: readonly N[], role: string | null | undefined): N[] {
  return role === 'CRAFTSMAN' ? list.filter((n) => notificationCategory(n.type) === 'workshop') : [...list];
}

export function inTab<N extends Listed>(list: readonly N[], tab: PanelTab): N[] {
  return tab === 'all' ? [...list] : list.filter((n) => notificationCategory(n.type) === tab);
}

export function unreadByTab(list: readonly Listed[], tabs: readonly PanelTab[]): Record<PanelTab, number> {
  const counts: Record<PanelTab, number> = { all: 0, account: 0, workshop: 0, system: 0 };
  for (const tab of tabs) counts[tab] = inTab(list, tab).filter((n) => !n.is_read).length;
  return counts;
}

/** The bell's badge: nothing at 0, "99+" above 99. */
export function unreadBadge(count: number | null | undefined): string | null {
  if (!count || count <= 0) return null;
  return count > 99 ? '99+' : String(count);
}

export type RowBadge =
  | { kind: 'stale'; reason: StaleReason }
  | { kind: 'processed'; ref: string | null }
  | { kind: 'critical' }
  | null;

/** The stale reason first, then the processed mark, then "critical". */
export function rowBadge(n: { processed_at?: unknown; processed_ref?: string | null; severity?: string }, stale: StaleReason | undefined): RowBadge {
  if (stale) return { kind: 'stale', reason: stale };
  if (n.processed_at) return { kind: 'processed', ref: n.processed_ref ? n.processed_ref : null };
  if (n.severity === 'critical') return { kind: 'critical' };
  return null;
}

// ---- preferences ----

export type ThresholdKey = 'threshold_days' | 'min_grams' | 'overdue_days';

export const THRESHOLDS: Readonly<Record<ThresholdKey, { fallback: number; min: number; max: number }>> = {
  threshold_days: { fallback: 7, min: 1, max: 365 },
  min_grams: { fallback: 1000, min: 1, max: 10_000 },
  overdue_days: { fallback: 7, min: 1, max: 90 },
};

/** What the editor keeps of a typed text: its digits only. */
export function thresholdDigits(typed: string): string {
  return typed.replace(/\D/g, '');
}

/** The value to save: a number in range that differs from the current one; else null. */
export function thresholdToSave(key: ThresholdKey, typed: string, current: number | undefined): number | null {
  if (!/^\d+$/.test(typed)) return null;
  const value = Number(typed);
  const { min, max, fallback } = THRESHOLDS[key];
  if (value < min || value > max) return null;
  return value === (current ?? fallback) ? null : value;
}

export type PreferenceGroup = 'account' | 'workshop' | 'system' | 'subcompany' | 'other';

export const PREFERENCE_GROUPS: readonly PreferenceGroup[] = ['account', 'workshop', 'system', 'subcompany'];

export function preferenceGroup(group: unknown): PreferenceGroup {
  return group === 'account' || group === 'workshop' || group === 'system' || group === 'subcompany' ? group : 'other';
}
