// Pure rules of the account list: the overdue status, which accounts may be deleted, how pages of
// accounts come together, the filter buttons, the figures of a card and the summary bar.
import { changeSign, formatNumber } from '../../../domain/numberFormat';
import type { Account, AccountsSummary, BalanceSnapshot } from '../../../domain/records';

/** A key of the translation tables (namespace, colon, key). */
export type TextKey = `${string}:${string}`;

export const PAGE_SIZE = 20;
export const SEARCH_DELAY_MS = 350;
/** A further page is asked for when the marker under the list comes this close to view. */
export const MORE_MARGIN_PX = 360;
export const DEFAULT_DEBT_THRESHOLD_DAYS = 10;
export const HIDDEN_FIGURE = '••••';

export type OverdueKind = 'payable' | 'receivable';
export interface OverdueStatus {
  kind: OverdueKind;
  days: number;
  tier: 1 | 2 | 3;
}

/** The user's warning threshold: the preference when it is above 0, else 10 days. */
export function debtThreshold(preference: unknown): number {
  return typeof preference === 'number' && Number.isFinite(preference) && preference > 0 ? preference : DEFAULT_DEBT_THRESHOLD_DAYS;
}

/** Customers only: a known direction, known days, and at least the threshold of them. */
export function overdueStatus(
  type: string,
  direction: string | null | undefined,
  days: number | null | undefined,
  threshold: number,
): OverdueStatus | null {
  if (type !== 'CUSTOMER') return null;
  if (direction !== 'payable' && direction !== 'receivable') return null;
  if (typeof days !== 'number' || !Number.isFinite(days)) return null;
  const limit = threshold > 0 ? threshold : DEFAULT_DEBT_THRESHOLD_DAYS;
  if (days < limit) return null;
  const tier = days >= limit * 3 ? 3 : days >= limit * 2 ? 2 : 1;
  return { kind: direction, days, tier };
}

/** Whole days from an instant to now; null when the instant is unknown. */
export function daysSince(instant: string | null | undefined, now: number): number | null {
  if (!instant) return null;
  const at = Date.parse(instant);
  if (!Number.isFinite(at)) return null;
  return Math.floor((now - at) / 86_400_000);
}

type Deletable = Pick<Account, 'is_archived' | 'is_system' | 'last_activity_at' | 'linked_partner_company_id'>;

/** Only an archived, never-used, unlinked account of the user's own may go for good. */
export function isDeletable(a: Deletable): boolean {
  return a.is_archived && !a.is_system && !a.last_activity_at && !a.linked_partner_company_id;
}

export function isIntercompany(type: string): boolean {
  return type === 'BRANCH' || type === 'HEADQUARTERS';
}

/** Inter-company accounts are kept by the system and are not edited by hand. */
export function mayEdit(type: string): boolean {
  return !isIntercompany(type);
}

interface ServiceErrorShape {
  code?: string;
  message?: string;
  details?: { field?: string; message?: string }[];
}

/** The error body of a failed request, wherever the query layer put it. */
export function serviceErrorOf(error: unknown): ServiceErrorShape {
  const data = (error as { data?: unknown } | null)?.data;
  if (!data || typeof data !== 'object') return {};
  const body = data as { error?: ServiceErrorShape } & ServiceErrorShape;
  return body.error && typeof body.error === 'object' ? body.error : body;
}

/** How many transactions keep the account: the detail named "count", read as a whole number. */
export function blockingTransactionCount(error: unknown): number {
  const detail = serviceErrorOf(error).details?.find((d) => d?.field === 'count');
  const text = typeof detail?.message === 'string' ? detail.message.trim() : '';
  return /^\d+$/.test(text) ? Number(text) : 0;
}

export type DeleteFailure =
  | { key: 'accounts:deleteBlockedHasTransactions'; count: number }
  | { key: 'accounts:deleteBlockedNotArchived' | 'accounts:deleteBlockedLinked' }
  | { message: string }
  | { key: 'errors:actionFailed' };

export function deleteFailure(error: unknown): DeleteFailure {
  const e = serviceErrorOf(error);
  switch (e.code) {
    case 'ACCOUNT_HAS_TRANSACTIONS':
      return { key: 'accounts:deleteBlockedHasTransactions', count: blockingTransactionCount(error) };
    case 'ACCOUNT_NOT_ARCHIVED':
      return { key: 'accounts:deleteBlockedNotArchived' };
    case 'ACCOUNT_LINKED':
      return { key: 'accounts:deleteBlockedLinked' };
  }
  return e.message ? { message: e.message } : { key: 'errors:actionFailed' };
}

export function archiveFailureKey(error: unknown): TextKey {
  return serviceErrorOf(error).code === 'ACCOUNT_HAS_BALANCE' ? 'accounts:archiveBlockedByBalance' : 'errors:actionFailed';
}

/**
 * The first page replaces what is loaded; when the same ids come back in the same order the old
 * rows are kept as they are, so nothing on screen is drawn again for an unchanged list.
 */
export function mergeFirstPage<T extends { id: string }>(loaded: readonly T[], page: readonly T[]): readonly T[] {
  if (!page.every((a, i) => loaded[i]?.id === a.id)) return page;
  const kept = page.map((a, i) => (sameRecord(loaded[i]!, a) ? loaded[i]! : a));
  return kept.length === loaded.length && kept.every((a, i) => a === loaded[i]) ? loaded : kept;
}

function sameRecord(a: unknown, b: unknown): boolean {
  return a === b || JSON.stringify(a) === JSON.stringify(b);
}

/** A further page adds only the accounts not loaded yet. */
export function appendPage<T extends { id: string }>(loaded: readonly T[], page: readonly T[]): readonly T[] {
  const known = new Set(loaded.map((a) => a.id));
  const fresh = page.filter((a) => !known.has(a.id));
  return fresh.length === 0 ? loaded : [...loaded, ...fresh];
}

/** Choosing one direction replaces the other; choosing it again clears it. */
export function toggleDirection(current: readonly string[], picked: OverdueKind): string[] {
  return current.length === 1 && current[0] === picked ? [] : [picked];
}

export interface ListFilters {
  type: string;
  hasBalance: boolean | null;
  isArchived: boolean;
  directions: readonly string[];
  search: string;
}

/** Whether the empty list should suggest clearing filters rather than adding an account. */
export function filtersNarrow(f: ListFilters): boolean {
  return f.search.trim() !== '' || f.hasBalance !== null || f.isArchived || f.directions.length > 0 || (f.type !== 'CUSTOMER' && f.type !== 'ALL');
}

export interface TypeBarContext {
  online: boolean;
  /** `getMe` → `is_main`; taken as true until known. */
  isMain: boolean | undefined;
  viewingOther: boolean;
  hasSubCompanies: boolean;
}

/** The types offered in the type bar: every lookup type but employees, inter-company ones by rule. */
export function typeBarTypes(lookupTypes: readonly string[], ctx: TypeBarContext): string[] {
  const main = ctx.isMain ?? true;
  return lookupTypes.filter((code) => {
    if (code === 'EMPLOYEE') return false;
    if (code === 'BRANCH') return ctx.online && main && !ctx.viewingOther && ctx.hasSubCompanies;
    if (code === 'HEADQUARTERS') return ctx.online && (!main || ctx.viewingOther);
    return true;
  });
}

/** A system account tied to another company is headquarters when its name says "(merkez)". */
export function companyBadge(a: Pick<Account, 'is_system' | 'linked_company_id' | 'name'>): 'headquarters' | 'branch' | null {
  if (!a.is_system || !a.linked_company_id) return null;
  return /\(\s*merkez\s*\)/iu.test(a.name.toLocaleLowerCase('tr')) ? 'headquarters' : 'branch';
}

// --- figures -----------------------------------------------------------------------------------

export type Tone = 'positive' | 'negative' | 'neutral';

export interface Figure {
  /** TRY, USD, EUR, GOLD_HAS or LABOR. */
  unit: string;
  text: string;
  tone: Tone;
}

const toNumber = (v: unknown): number | null => {
  const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : NaN;
  return Number.isFinite(n) ? n : null;
};

const toneOf = (n: number): Tone => (n < 0 ? 'negative' : n > 0 ? 'positive' : 'neutral');

function snapshotOf(snapshots: readonly BalanceSnapshot[] | undefined, unit: string): number | null {
  const s = snapshots?.find((x) => x.unit === unit);
  return s ? toNumber(s.balance) : null;
}

/** The figures strip of a card or row. Rows show figures within ±0.005 as 0. */
export function accountFigures(a: Account, opts: { hidden: boolean; row: boolean }): Figure[] {
  const hidden = (unit: string): Figure => ({ unit, text: HIDDEN_FIGURE, tone: 'neutral' });
  if (opts.hidden) return ['GOLD_HAS', 'LABOR', 'TRY', 'USD', 'EUR'].map(hidden);
  const settle = (n: number) => (opts.row && Math.abs(n) <= 0.005 ? 0 : n);
  const out: Figure[] = [];
  if (isIntercompany(a.type)) {
    const n = settle(toNumber(a.intercompany_net) ?? 0);
    out.push({ unit: 'GOLD_HAS', text: formatNumber(n, 2), tone: 'neutral' });
  } else {
    const raw = snapshotOf(a.snapshots, 'GOLD_HAS');
    const n = raw === null ? null : settle(-raw);
    out.push(
      n === null
        ? { unit: 'GOLD_HAS', text: '—', tone: 'neutral' }
        : { unit: 'GOLD_HAS', text: (n > 0.001 ? '+' : '') + formatNumber(n, 2), tone: toneOf(n) },
    );
  }
  const labor = toNumber(a.labor_has_net);
  if (labor === null) out.push({ unit: 'LABOR', text: '—', tone: 'neutral' });
  else {
    const n = settle(labor);
    out.push({ unit: 'LABOR', text: changeSign(n) + formatNumber(Math.abs(n), 2), tone: toneOf(n) });
  }
  for (const unit of ['TRY', 'USD', 'EUR']) {
    const raw = snapshotOf(a.snapshots, unit);
    if (raw === null) out.push({ unit, text: '—', tone: 'neutral' });
    else {
      const n = settle(-raw);
      out.push({ unit, text: formatNumber(n, 2), tone: toneOf(n) });
    }
  }
  return out;
}

export type SummaryTone = 'positive' | 'negative' | 'amber' | 'neutral';

export interface SummaryFigure {
  label: TextKey;
  text: string;
  tone: SummaryTone;
  net: boolean;
}

const num0 = (v: unknown) => toNumber(v) ?? 0;

/** "+" or "−" by the sign rule, then the absolute value with two decimals. */
export function signedText(n: number): string {
  return changeSign(n) + formatNumber(Math.abs(n), 2);
}

function signed(label: TextKey, n: number, net = false): SummaryFigure {
  const sign = changeSign(n);
  return { label, text: signedText(n), tone: sign === '+' ? 'positive' : sign === '' ? 'neutral' : 'negative', net };
}

export interface SummaryLines {
  lines: SummaryFigure[][];
  /** Whether the ex-labour toggle is offered. */
  exLaborToggle: boolean;
  exLabor: SummaryFigure[];
}

/** The summary bar for the chosen type; missing figures count as 0. */
export function summaryLines(type: string, s: AccountsSummary | undefined): SummaryLines {
  const v = s ?? {};
  if (isIntercompany(type)) {
    const ic = v.intercompany ?? {};
    const plain = (label: TextKey, n: number, tone: SummaryTone): SummaryFigure => ({
      label,
      text: formatNumber(Math.abs(n), 2),
      tone,
      net: false,
    });
    return {
      lines: [
        [
          plain('accounts:totalGiven', num0(ic.transfer_out), 'amber'),
          plain('accounts:totalReceived', num0(ic.transfer_in), 'positive'),
          plain(type === 'HEADQUARTERS' ? 'accounts:totalProfitTransferred' : 'accounts:totalProfitReceived', num0(ic.profit), 'positive'),
          signed('accounts:totalNet', num0(ic.net), true),
        ],
      ],
      exLaborToggle: false,
      exLabor: [],
    };
  }
  if (type === 'EXPENSE') {
    return {
      lines: [
        [
          signed('accounts:totalExpenseShort', -num0(v.total_receivable_gold)),
          signed('accounts:totalGainShort', num0(v.total_payable_gold)),
          signed('accounts:netExpense', -num0(v.net_gold), true),
        ],
      ],
      exLaborToggle: false,
      exLabor: [],
    };
  }
  const first: SummaryFigure[] = [
    signed('notifications:totalReceivable', num0(v.total_receivable_gold)),
    signed('notifications:totalPayable', num0(v.total_payable_gold)),
  ];
  const total = num0(v.net_gold) - num0(v.net_expense_gold);
  const lines = [first];
  if (type === 'ALL') {
    lines.push([
      signed('accounts:totalExpenseShort', -num0(v.total_expense_gold)),
      signed('accounts:totalGainShort', num0(v.total_recovery_gold)),
      signed('accounts:netExpense', -num0(v.net_expense_gold), true),
      signed('accounts:totalNet', total, true),
    ]);
  } else {
    first.push(signed('accounts:totalNet', total, true));
  }
  return {
    lines,
    exLaborToggle: true,
    exLabor: [
      signed('accounts:receivableExLabor', num0(v.total_receivable_gold_ex_labor)),
      signed('accounts:payableExLabor', num0(v.total_payable_gold_ex_labor)),
      signed('accounts:netExLabor', num0(v.net_gold_ex_labor), true),
    ],
  };
}
