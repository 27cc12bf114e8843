import { SUMMARY_LINK_EXCLUDED_ACCOUNT_TYPES } from './accounts';
import { type CalendarDate } from './calendarDate';
import { date_range_of } from './datePresets';
import { type Label, label } from './translationKeys';
import { KARAT_BANDS, type KaratBand, FINENESS_MAX, FINENESS_MIN } from './units';

export interface IncludeExclude {
  include: string[];
  exclude: string[];
}

export interface AccountTypeFilter {
  mode: 'include' | 'exclude';
  codes: string[];
}

export interface FinenessRange {
  min: number | null;
  max: number | null;
}

/** The transaction list's filter (`detailedFilter`). */
export interface TransactionFilter {
  types: IncludeExclude;
  accounts: IncludeExclude;
  accountTypes: AccountTypeFilter;
  millesimal: FinenessRange;
  hasLabor: boolean;
  withoutLabor: boolean;
  allTime: boolean;
  /** Calendar dates (year-month-day) or "". */
  fromDate: string;
  toDate: string;
}

export function defaultTransactionFilter(): TransactionFilter {
  return {
    types: { include: [], exclude: [] },
    accounts: { include: [], exclude: [] },
    accountTypes: { mode: 'include', codes: [] },
    millesimal: { min: null, max: null },
    hasLabor: false,
    withoutLabor: false,
    allTime: false,
    fromDate: '',
    toDate: '',
  };
}

function unique(list: readonly string[]): string[] {
  return [...new Set(list)];
}

function sameList(a: readonly string[], b: readonly string[]): boolean {
  return a.length === b.length && a.every((v, i) => v === b[i]);
}

function normaliseIncludeExclude(part: IncludeExclude): IncludeExclude {
  const exclude = unique(part.exclude);
  const excluded = new Set(exclude);
  const include = unique(part.include).filter((v) => !excluded.has(v));
  return sameList(include, part.include) && sameList(exclude, part.exclude) ? part : { include, exclude };
}

function normaliseAccountTypes(part: AccountTypeFilter): AccountTypeFilter {
  const codes = unique(part.codes);
  return sameList(codes, part.codes) ? part : { ...part, codes };
}

function bound(value: number | null | undefined): number | null {
  return typeof value === 'number' && Number.isFinite(value) ? value : null;
}

function clampFineness(value: number | null): number | null {
  return value === null ? null : Math.min(FINENESS_MAX, Math.max(FINENESS_MIN, value));
}

function normaliseFineness(part: FinenessRange): FinenessRange {
  let min = clampFineness(bound(part.min));
  let max = clampFineness(bound(part.max));
  if (min !== null && max !== null && min > max) [min, max] = [max, min];
  return min === part.min && max === part.max ? part : { min, max };
}

export interface NormaliseOptions {
  /** While the user edits, the fineness bounds stay as typed (an inverted range is shown invalid). */
  keepFinenessAsTyped?: boolean;
}

/** The normalised filter; every part that does not change keeps its identity. */
export function normaliseFilter(filter: TransactionFilter, options: NormaliseOptions = {}): TransactionFilter {
  const types = normaliseIncludeExclude(filter.types);
  const accounts = normaliseIncludeExclude(filter.accounts);
  const accountTypes = normaliseAccountTypes(filter.accountTypes);
  const millesimal = options.keepFinenessAsTyped ? filter.millesimal : normaliseFineness(filter.millesimal);
  const hasLabor = !!filter.hasLabor;
  const withoutLabor = !!filter.withoutLabor && !hasLabor;
  const fromDate = filter.allTime ? '' : filter.fromDate;
  const toDate = filter.allTime ? '' : filter.toDate;
  if (
    types === filter.types &&
    accounts === filter.accounts &&
    accountTypes === filter.accountTypes &&
    millesimal === filter.millesimal &&
    hasLabor === filter.hasLabor &&
    withoutLabor === filter.withoutLabor &&
    fromDate === filter.fromDate &&
    toDate === filter.toDate
  ) {
    return filter;
  }
  return { ...filter, types, accounts, accountTypes, millesimal, hasLabor, withoutLabor, fromDate, toDate };
}

export type LaborChoice = 'with' | 'without' | 'all';

export function laborChoice(filter: Pick<TransactionFilter, 'hasLabor' | 'withoutLabor'>): LaborChoice {
  return filter.hasLabor ? 'with' : filter.withoutLabor ? 'without' : 'all';
}

export function isFinenessRangeInverted(range: FinenessRange): boolean {
  return range.min !== null && range.max !== null && range.min > range.max;
}

/** The karat band whose bounds equal the range's, or null. */
export function selectedKaratBand(range: FinenessRange): KaratBand | null {
  return KARAT_BANDS.find((b) => b.min === range.min && b.max === range.max) ?? null;
}

export function finenessRangeOfBand(band: KaratBand): FinenessRange {
  return { min: band.min, max: band.max };
}

export type QueryValue = string | number | boolean | string[] | null | undefined;
export type QueryFields = Record<string, QueryValue>;

/** The query fields of a filter, each only when it has content. */
export function filterToQuery(filter: TransactionFilter): QueryFields {
  const q: QueryFields = {};
  if (filter.types.include.length) q.types = [...filter.types.include];
  if (filter.types.exclude.length) q.exclude_types = [...filter.types.exclude];
  if (filter.accounts.include.length) q.account_ids = [...filter.accounts.include];
  if (filter.accounts.exclude.length) q.exclude_account_ids = [...filter.accounts.exclude];
  if (filter.accountTypes.codes.length) {
    q[filter.accountTypes.mode === 'include' ? 'account_types' : 'exclude_account_types'] = [...filter.accountTypes.codes];
  }
  if (filter.millesimal.min !== null) q.millesimal_min = filter.millesimal.min;
  if (filter.millesimal.max !== null) q.millesimal_max = filter.millesimal.max;
  if (filter.hasLabor) q.has_labor = true;
  else if (filter.withoutLabor) q.without_labor = true;
  if (!filter.allTime) {
    if (filter.fromDate) q.from_date = filter.fromDate;
    if (filter.toDate) q.to_date = filter.toDate;
  }
  return q;
}

export const DEFAULT_PAGE_SIZE = 25;

/** The applied query of the list (`listTransactions`). */
export interface ListQuery extends QueryFields {
  limit: number;
  offset: number;
  include_children: true;
  exclude_accrual_transactions: true;
  account_id?: string;
  known_total?: number;
}

/** The list query rebuilt at page 1 from a filter. */
export function buildListQuery(
  filter: TransactionFilter,
  options: { lockedAccountId?: string | null; pageSize?: number } = {},
): ListQuery {
  const { lockedAccountId = null, pageSize = DEFAULT_PAGE_SIZE } = options;
  const fields = filterToQuery(normaliseFilter(filter));
  if (lockedAccountId) {
    delete fields.account_ids;
    delete fields.exclude_account_ids;
    fields.account_id = lockedAccountId;
  }
  return { ...fields, limit: pageSize, offset: 0, include_children: true, exclude_accrual_transactions: true };
}

/** The query of page `page`; a known total travels along when given. */
export function pageQuery(query: ListQuery, page: number, pageSize: number, knownTotal?: number): ListQuery {
  const next: ListQuery = { ...query, offset: (page - 1) * pageSize };
  if (knownTotal !== undefined) next.known_total = knownTotal;
  return next;
}

/** A new page size returns to page 1 and forgets the known total. */
export function pageSizeQuery(query: ListQuery, pageSize: number): ListQuery {
  const { known_total: _dropped, ...rest } = query;
  return { ...rest, limit: pageSize, offset: 0 };
}

/** The totals query (`getTransactionTotals`): the list query without paging. */
export function totalsQuery(query: ListQuery): QueryFields {
  const { limit: _l, offset: _o, known_total: _k, ...rest } = query;
  return rest;
}

/** The number of active filter groups; dates are not counted. */
export function activeFilterCount(filter: TransactionFilter): number {
  let n = 0;
  if (filter.types.include.length) n += 1;
  if (filter.types.exclude.length) n += 1;
  if (filter.accounts.include.length) n += 1;
  if (filter.accounts.exclude.length) n += 1;
  if (filter.accountTypes.codes.length) n += 1;
  if (filter.millesimal.min !== null || filter.millesimal.max !== null) n += 1;
  if (filter.hasLabor || filter.withoutLabor) n += 1;
  return n;
}

export type EmptyResultReason =
  | 'ALL_TYPES_EXCLUDED'
  | 'ALL_ACCOUNT_TYPES_EXCLUDED'
  | 'ACCOUNTS_OUTSIDE_ACCOUNT_TYPES'
  | 'TYPE_NOT_ALLOWED_FOR_ACCOUNTS'
  | 'MILLESIMAL_ON_GOLDLESS_TYPES';

const EMPTY_RESULT_LABELS: Readonly<Record<EmptyResultReason, Label>> = {
  ALL_TYPES_EXCLUDED: label('transaction:emptyResultAllTypesExcluded'),
  ALL_ACCOUNT_TYPES_EXCLUDED: label('transaction:emptyResultAllAccountTypesExcluded'),
  ACCOUNTS_OUTSIDE_ACCOUNT_TYPES: label('transaction:emptyResultAccountsOutsideAccountTypes'),
  TYPE_NOT_ALLOWED_FOR_ACCOUNTS: label('transaction:emptyResultTypeNotAllowed'),
  MILLESIMAL_ON_GOLDLESS_TYPES: label('transaction:emptyResultMillesimalOnGoldlessTypes'),
};

export function emptyResultLabel(reason: EmptyResultReason): Label {
  return EMPTY_RESULT_LABELS[reason];
}

/** What the warnings know besides the filter. */
export interface FilterContext {
  activeTypes: readonly string[];
  /** The account types of the lookups. */
  accountTypeCodes: readonly string[];
  /** The types of the selected accounts; empty as soon as one selected account is unknown. */
  selectedAccountTypes: readonly string[];
  /** Account type → the transaction types it may use. */
  allowedTypes: ReadonlyMap<string, ReadonlySet<string>>;
  /** Active types without gold lines (category "CASH" or "FOREX"). */
  goldlessTypes: ReadonlySet<string>;
}

export interface LookupsForFilter {
  transaction_types?: readonly { code: string; is_active?: boolean; category?: string | null }[];
  account_types?: readonly { code: string }[];
  account_type_tx_map?: readonly { account_type_code: string; transaction_type_code: string }[];
}

/** Builds the warnings' context from the lookups and the accounts the screen knows. */
export function buildFilterContext(
  lookups: LookupsForFilter | null | undefined,
  selectedAccountIds: readonly string[],
  knownAccountTypes: ReadonlyMap<string, string>,
): FilterContext {
  const active = (lookups?.transaction_types ?? []).filter((t) => t.is_active !== false);
  const allowed = new Map<string, Set<string>>();
  for (const e of lookups?.account_type_tx_map ?? []) {
    let set = allowed.get(e.account_type_code);
    if (!set) allowed.set(e.account_type_code, (set = new Set()));
    set.add(e.transaction_type_code);
  }
  const selected: string[] = [];
  let allKnown = true;
  for (const id of selectedAccountIds) {
    const type = knownAccountTypes.get(id);
    if (type === undefined) {
      allKnown = false;
      break;
    }
    selected.push(type);
  }
  return {
    activeTypes: active.map((t) => t.code),
    accountTypeCodes: (lookups?.account_types ?? []).map((t) => t.code),
    selectedAccountTypes: allKnown ? unique(selected) : [],
    allowedTypes: allowed,
    goldlessTypes: new Set(active.filter((t) => t.category === 'CASH' || t.category === 'FOREX').map((t) => t.code)),
  };
}

/** The first reason why the filter can only give an empty list, or null. */
export function emptyResultReason(filter: TransactionFilter, ctx: FilterContext): EmptyResultReason | null {
  const excludedTypes = new Set(filter.types.exclude);
  if (ctx.activeTypes.length > 0 && ctx.activeTypes.every((t) => excludedTypes.has(t))) return 'ALL_TYPES_EXCLUDED';

  const codes = new Set(filter.accountTypes.codes);
  const excludeMode = filter.accountTypes.mode === 'exclude';
  // Without the lookups' account types every list would count as "all excluded".
  if (excludeMode && codes.size > 0 && ctx.accountTypeCodes.length > 0 && ctx.accountTypeCodes.every((c) => codes.has(c))) {
    return 'ALL_ACCOUNT_TYPES_EXCLUDED';
  }

  const accountsIncluded = filter.accounts.include.length > 0;
  const selected = ctx.selectedAccountTypes;
  if (accountsIncluded && codes.size > 0 && selected.length > 0) {
    if (excludeMode ? selected.every((t) => codes.has(t)) : !selected.some((t) => codes.has(t))) {
      return 'ACCOUNTS_OUTSIDE_ACCOUNT_TYPES';
    }
  }

  const included = filter.types.include;
  if (included.length > 0) {
    const inForce = accountsIncluded ? selected : !excludeMode ? [...codes] : [];
    if (
      inForce.length > 0 &&
      inForce.every((t) => ctx.allowedTypes.has(t)) &&
      !included.some((type) => inForce.some((t) => ctx.allowedTypes.get(t)!.has(type)))
    ) {
      return 'TYPE_NOT_ALLOWED_FOR_ACCOUNTS';
    }
  }

  const boundSet = filter.millesimal.min !== null || filter.millesimal.max !== null;
  if (boundSet && included.length > 0 && included.every((t) => ctx.goldlessTypes.has(t))) {
    return 'MILLESIMAL_ON_GOLDLESS_TYPES';
  }
  return null;
}

/** A filter carried by a link (or the list's seed). */
export interface FilterSeed {
  types?: readonly string[];
  type?: string | null;
  excludeAccountTypes?: readonly string[];
  hasLabor?: boolean;
  fromDate?: string;
  toDate?: string;
}

/** Default filter with the seed's types included, account types excluded, labour and dates; normalised. */
export function filterFromSeed(seed: FilterSeed | null | undefined): TransactionFilter {
  const filter = defaultTransactionFilter();
  if (!seed) return filter;
  filter.types.include = [...(seed.types ?? []), ...(seed.type ? [seed.type] : [])];
  if (seed.excludeAccountTypes) filter.accountTypes = { mode: 'exclude', codes: [...seed.excludeAccountTypes] };
  filter.hasLabor = !!seed.hasLabor;
  filter.fromDate = seed.fromDate ?? '';
  filter.toDate = seed.toDate ?? '';
  return normaliseFilter(filter);
}

function commaList(text: string): string[] {
  return text
    .split(',')
    .map((s) => s.trim())
    .filter((s) => s !== '');
}

/**
 * The seed read from the page address (`from`, `to`, `types`, `exclude_account_types`, `type`,
 * `labor` = "1"). Without any of them the list shows the current week.
 */
export function seedFromAddress(params: URLSearchParams, today: CalendarDate): FilterSeed {
  const names = ['from', 'to', 'type', 'types', 'labor', 'exclude_account_types'];
  if (!names.some((n) => params.has(n))) {
    const week = date_range_of('thisWeek', today);
    return { fromDate: week.from, toDate: week.to };
  }
  const seed: FilterSeed = {};
  const from = params.get('from');
  const to = params.get('to');
  const types = params.get('types');
  const excluded = params.get('exclude_account_types');
  const type = params.get('type');
  if (from) seed.fromDate = from;
  if (to) seed.toDate = to;
  if (types !== null) seed.types = commaList(types);
  if (excluded !== null) seed.excludeAccountTypes = commaList(excluded);
  if (type) seed.type = type;
  if (params.get('labor') === '1') seed.hasLabor = true;
  return seed;
}

/** The summary card's link to the transaction list page, in the names `seedFromAddress` reads. */
export function summaryCardLink(options: {
  types: readonly string[];
  labor: boolean;
  from?: string;
  to?: string;
  allTime: boolean;
}): string {
  const params = new URLSearchParams();
  if (options.types.length > 0) params.set('types', options.types.join(','));
  if (options.labor) params.set('labor', '1');
  params.set('exclude_account_types', SUMMARY_LINK_EXCLUDED_ACCOUNT_TYPES.join(','));
  if (!options.allTime) {
    if (options.from) params.set('from', options.from);
    if (options.to) params.set('to', options.to);
  }
  return `/transactions?${params.toString()}`;
}
