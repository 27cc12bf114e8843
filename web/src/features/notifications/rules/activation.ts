/** What opening a notification does, decided from the notification alone. */
import { secureLink } from '../../../domain/serviceErrors';
import type { StaleReason } from './staleReasons';

export interface ActivationInput {
  type: string;
  payload?: Record<string, unknown> | null;
  processed_at?: unknown;
}

export const SUMMARY_REPORTS = new Set(['daily_transaction_summary', 'weekly_balance_snapshot']);

export type ActivationStep =
  | { kind: 'external'; url: string }
  | { kind: 'report' }
  | { kind: 'confirmProcessed' }
  /** Opens the target; a stale notification opens with an empty type (no pre-fill). */
  | { kind: 'open'; type: string }
  | { kind: 'none' };

export function activationStep(n: ActivationInput, stale: StaleReason | null): ActivationStep {
  const payload = n.payload ?? {};
  const url = secureLink(payload.url);
  if (url) return { kind: 'external', url };
  if (!stale && typeof payload.report === 'string' && SUMMARY_REPORTS.has(payload.report)) return { kind: 'report' };
  if (payload.navigate_to !== undefined && payload.navigate_to !== null && payload.navigate_to !== '') {
    if (!stale && typeof n.processed_at === 'string' && n.processed_at !== '') return { kind: 'confirmProcessed' };
    return { kind: 'open', type: stale ? '' : n.type };
  }
  return { kind: 'none' };
}

/** The account or workshop an interface path names (/accounts/:id, /workshops/:id). */
export function pathTarget(path: string): { accountId: string | null; workshopId: string | null } {
  const m = /^\/(accounts|workshops)\/([^/?#]+)\/?$/.exec(path);
  if (!m) return { accountId: null, workshopId: null };
  let id: string;
  try {
    id = decodeURIComponent(m[2] ?? '');
  } catch {
    return { accountId: null, workshopId: null };
  }
  return m[1] === 'accounts' ? { accountId: id, workshopId: null } : { accountId: null, workshopId: id };
}
