/** Where opening a notification leads, decided from its type and payload. */
import { PARTNER_TRANSACTION_TYPES } from '../../../domain/notificationPrefill';
import { pathTarget } from './activation';

export type TargetPlan =
  /** Switch to the branch, when it is still one of the company's, and go to `path`. */
  | { kind: 'branch'; subCompanyId: string; path: string }
  /**
   * The partner's transaction on this side's account: the named account, else the one linked
   * to `sourceCompanyId` (searched for); with neither there is no account to open.
   */
  | { kind: 'partner'; accountId: string | null; sourceCompanyId: string | null }
  | { kind: 'path'; path: string; accountId: string | null; workshopId: string | null }
  | { kind: 'none' };

const idText = (v: unknown): string => (typeof v === 'string' ? v.trim() : typeof v === 'number' && Number.isFinite(v) ? String(v) : '');

export function targetPlan(type: string, payload: Record<string, unknown> | null | undefined): TargetPlan {
  const p = payload ?? {};
  const subCompanyId = typeof p.sub_company_id === 'string' ? p.sub_company_id.trim() : '';
  if (type === 'SUB_COMPANY_TRANSACTION' && subCompanyId !== '') {
    const accountId = idText(p.account_id);
    return { kind: 'branch', subCompanyId, path: accountId ? `/accounts/${encodeURIComponent(accountId)}` : '/accounts' };
  }
  if (PARTNER_TRANSACTION_TYPES.has(type)) {
    const accountId = idText(p.target_account_id);
    return { kind: 'partner', accountId: accountId || null, sourceCompanyId: accountId ? null : idText(p.source_company_id) || null };
  }
  if (typeof p.navigate_to === 'string' && p.navigate_to !== '') return { kind: 'path', path: p.navigate_to, ...pathTarget(p.navigate_to) };
  return { kind: 'none' };
}

export const PARTNER_SEARCH_PAGE = 500;

export interface LinkableAccount {
  id: string | number;
  linked_partner_company_id?: unknown;
}

/**
 * The account linked to the partner company, read page by page (sorted by name) until it turns
 * up or a page is short; null when none is linked, an error when a page could not be read.
 */
export async function findLinkedAccount(
  readPage: (offset: number, limit: number) => Promise<readonly LinkableAccount[]>,
  sourceCompanyId: string,
): Promise<string | null> {
  for (let offset = 0; ; offset += PARTNER_SEARCH_PAGE) {
    const page = await readPage(offset, PARTNER_SEARCH_PAGE);
    const found = page.find((a) => idText(a.linked_partner_company_id) === sourceCompanyId);
    if (found) return String(found.id);
    if (page.length < PARTNER_SEARCH_PAGE) return null;
  }
}
