/** Which notifications a later one replaced or cancelled. */
import { PARTNER_TRANSACTION_TYPES } from '../../../domain/notificationPrefill';

export type StaleReason = 'DELETED' | 'UPDATED';

export interface StaleInput {
  id: string | number;
  type: string;
  payload?: Record<string, unknown> | null;
}

const DELETING = new Set(['CROSS_COMPANY_TRANSACTION_DELETED', 'WORKSHOP_MOVEMENT_DELETED']);

function reasonOf(type: string): StaleReason {
  return DELETING.has(type) ? 'DELETED' : 'UPDATED';
}

function versionOf(n: StaleInput): number {
  const v = n.payload?.version;
  return typeof v === 'number' && Number.isFinite(v) ? v : 0;
}

/** The stale reason of each notification that has one, by id (as text). */
export function staleReasons(list: readonly StaleInput[]): Map<string, StaleReason> {
  const reasons = new Map<string, StaleReason>();
  const mark = (id: unknown, reason: StaleReason) => {
    if (typeof id !== 'string' && typeof id !== 'number') return;
    const key = String(id);
    // Once cancelled, always cancelled.
    if (reasons.get(key) === 'DELETED') return;
    reasons.set(key, reason);
  };
  for (const n of list) {
    const superseded = n.payload?.supersedes_notification_id;
    if (superseded !== undefined && superseded !== null && superseded !== '') mark(superseded, reasonOf(n.type));
  }
  const groups = new Map<string, StaleInput[]>();
  for (const n of list) {
    if (!PARTNER_TRANSACTION_TYPES.has(n.type)) continue;
    const source = n.payload?.source_transaction_id;
    const key = typeof source === 'string' ? source.trim() : typeof source === 'number' ? String(source) : '';
    if (key === '') continue;
    groups.set(key, [...(groups.get(key) ?? []), n]);
  }
  for (const group of groups.values()) {
    let standing = group[0];
    if (group.length < 2 || !standing) continue;
    for (const n of group) if (versionOf(n) > versionOf(standing)) standing = n;
    for (const n of group) if (n !== standing) mark(n.id, reasonOf(standing.type));
  }
  return reasons;
}
