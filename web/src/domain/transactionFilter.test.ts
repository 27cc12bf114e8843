import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { parseDateText } from './calendarDate';
import {
  type FilterContext,
  type TransactionFilter,
  activeFilterCount,
  buildFilterContext,
  buildListQuery,
  defaultTransactionFilter,
  emptyResultLabel,
  emptyResultReason,
  filterFromSeed,
  filterToQuery,
  isFinenessRangeInverted,
  laborChoice,
  normaliseFilter,
  pageQuery,
  pageSizeQuery,
  seedFromAddress,
  selectedKaratBand,
  summaryCardLink,
  totalsQuery,
} from './transactionFilter';

type Patch = Partial<Omit<TransactionFilter, 'types' | 'accounts' | 'accountTypes' | 'millesimal'>> & {
  types?: Partial<TransactionFilter['types']>;
  accounts?: Partial<TransactionFilter['accounts']>;
  accountTypes?: Partial<TransactionFilter['accountTypes']>;
  millesimal?: Partial<TransactionFilter['millesimal']>;
};

function filter(patch: Patch = {}): TransactionFilter {
  const d = defaultTransactionFilter();
  return {
    ...d,
    ...patch,
    types: { ...d.types, ...patch.types },
    accounts: { ...d.accounts, ...patch.accounts },
    accountTypes: { ...d.accountTypes, ...patch.accountTypes },
    millesimal: { ...d.millesimal, ...patch.millesimal },
  };
}

describe('normaliseFilter', () => {
  it('a type both included and excluded ends up only excluded; duplicates go', () => {
    const f = normaliseFilter(filter({ types: { include: ['A', 'B', 'A', 'C'], exclude: ['B', 'D', 'D'] } }));
    expect(f.types).toEqual({ include: ['A', 'C'], exclude: ['B', 'D'] });
  });

  it.each([
    [{ min: 1200, max: 500 }, { min: 500, max: 1000 }],
    [{ min: 0, max: null }, { min: 1, max: null }],
    [{ min: null, max: 2000 }, { min: null, max: 1000 }],
    [{ min: 900, max: 800 }, { min: 800, max: 900 }],
    [{ min: Number.NaN, max: 750 }, { min: null, max: 750 }],
  ])('fineness %j normalises to %j', (range, expected) => {
    expect(normaliseFilter(filter({ millesimal: range })).millesimal).toEqual(expected);
  });

  it('keeps the typed fineness while editing', () => {
    const f = normaliseFilter(filter({ millesimal: { min: 900, max: 800 }, types: { include: ['A', 'A'] } }), { keepFinenessAsTyped: true });
    expect(f.millesimal).toEqual({ min: 900, max: 800 });
    expect(f.types.include).toEqual(['A']);
    expect(isFinenessRangeInverted(f.millesimal)).toBe(true);
  });

  it('keeps only hasLabor when both labour flags are on', () => {
    const f = normaliseFilter(filter({ hasLabor: true, withoutLabor: true }));
    expect([f.hasLabor, f.withoutLabor, laborChoice(f), activeFilterCount(f)]).toEqual([true, false, 'with', 1]);
  });

  it('empties the dates when all time is on', () => {
    const f = normaliseFilter(filter({ allTime: true, fromDate: '2025-01-01', toDate: '2025-01-31' }));
    expect([f.fromDate, f.toDate]).toEqual(['', '']);
    const q = filterToQuery(filter({ allTime: true, fromDate: '2025-01-01', toDate: '2025-01-31' }));
    expect(q).not.toHaveProperty('from_date');
    expect(q).not.toHaveProperty('to_date');
  });

  it('returns the same object, part for part, when nothing changes', () => {
    const f = filter({ types: { include: ['A'], exclude: ['B'] }, millesimal: { min: 585, max: 585 } });
    expect(normaliseFilter(f)).toBe(f);
    const changed = normaliseFilter({ ...f, accounts: { include: ['x', 'x'], exclude: [] } });
    expect(changed).not.toBe(f);
    expect(changed.types).toBe(f.types);
    expect(changed.millesimal).toBe(f.millesimal);
    expect(changed.accountTypes).toBe(f.accountTypes);
  });

  const arbFilter = fc.record({
    types: fc.record({ include: fc.array(fc.constantFrom('A', 'B', 'C')), exclude: fc.array(fc.constantFrom('A', 'B', 'C')) }),
    accounts: fc.record({ include: fc.array(fc.constantFrom('x', 'y')), exclude: fc.array(fc.constantFrom('x', 'y')) }),
    accountTypes: fc.record({ mode: fc.constantFrom('include' as const, 'exclude' as const), codes: fc.array(fc.constantFrom('CUSTOMER', 'BANK')) }),
    millesimal: fc.record({ min: fc.option(fc.double({ min: -500, max: 2000, noNaN: true })), max: fc.option(fc.double({ min: -500, max: 2000, noNaN: true })) }),
    hasLabor: fc.boolean(),
    withoutLabor: fc.boolean(),
    allTime: fc.boolean(),
    fromDate: fc.constantFrom('', '2025-01-01'),
    toDate: fc.constantFrom('', '2025-01-31'),
  });

  it('is idempotent and leaves a consistent filter', () => {
    fc.assert(
      fc.property(arbFilter, (raw) => {
        const once = normaliseFilter(raw);
        expect(normaliseFilter(once)).toBe(once);
        expect(once.types.include.some((t) => once.types.exclude.includes(t))).toBe(false);
        expect(isFinenessRangeInverted(once.millesimal)).toBe(false);
        for (const b of [once.millesimal.min, once.millesimal.max]) if (b !== null) expect(b >= 1 && b <= 1000).toBe(true);
        expect(once.hasLabor && once.withoutLabor).toBe(false);
      }),
    );
  });
});

describe('queries', () => {
  it('an empty filter gives limit 25, offset 0 and the two fixed flags only', () => {
    expect(buildListQuery(defaultTransactionFilter())).toEqual({
      limit: 25,
      offset: 0,
      include_children: true,
      exclude_accrual_transactions: true,
    });
  });

  it('writes every part of a full filter', () => {
    const f = filter({
      types: { include: ['GOLD_GIVEN'], exclude: ['CASH_GIVEN'] },
      accounts: { include: ['a1'], exclude: ['a2'] },
      accountTypes: { mode: 'exclude', codes: ['WORKSHOP'] },
      millesimal: { min: 585, max: 750 },
      withoutLabor: true,
      fromDate: '2025-03-03',
      toDate: '2025-03-09',
    });
    expect(filterToQuery(f)).toEqual({
      types: ['GOLD_GIVEN'],
      exclude_types: ['CASH_GIVEN'],
      account_ids: ['a1'],
      exclude_account_ids: ['a2'],
      exclude_account_types: ['WORKSHOP'],
      millesimal_min: 585,
      millesimal_max: 750,
      without_labor: true,
      from_date: '2025-03-03',
      to_date: '2025-03-09',
    });
    expect(activeFilterCount(f)).toBe(7);
    expect(filterToQuery({ ...f, accountTypes: { mode: 'include', codes: ['BANK'] } })).toMatchObject({ account_types: ['BANK'] });
  });

  it('a list locked to one account sends account_id instead of the account lists', () => {
    const q = buildListQuery(filter({ accounts: { include: ['a1'], exclude: ['a2'] } }), { lockedAccountId: 'acc', pageSize: 50 });
    expect(q).toEqual({ account_id: 'acc', limit: 50, offset: 0, include_children: true, exclude_accrual_transactions: true });
  });

  it('pages move the offset and a new page size starts over', () => {
    const q = buildListQuery(defaultTransactionFilter());
    const page3 = pageQuery(q, 3, 25, 140);
    expect([page3.offset, page3.known_total]).toEqual([50, 140]);
    const resized = pageSizeQuery(page3, 100);
    expect(resized).toEqual({ limit: 100, offset: 0, include_children: true, exclude_accrual_transactions: true });
    expect(totalsQuery({ ...page3, types: ['A'] })).toEqual({ types: ['A'], include_children: true, exclude_accrual_transactions: true });
  });
});

describe('karat band of a range', () => {
  it.each([
    [{ min: 750, max: 750 }, '18A'],
    [{ min: 995, max: null }, 'HAS'],
    [{ min: 995, max: 1000 }, null],
    [{ min: 700, max: 800 }, null],
    [{ min: null, max: null }, null],
  ])('%j shows band %s', (range, key) => {
    expect(selectedKaratBand(range)?.key ?? null).toBe(key);
  });
});

describe('empty-result warnings', () => {
  const ctx: FilterContext = buildFilterContext(
    {
      transaction_types: [
        { code: 'GOLD_RECEIVED', category: 'GOLD' },
        { code: 'GOLD_GIVEN', category: 'GOLD' },
        { code: 'CASH_RECEIVED', category: 'CASH' },
        { code: 'FOREX_GIVEN', category: 'FOREX' },
        { code: 'OLD_TYPE', category: 'CASH', is_active: false },
      ],
      account_types: [{ code: 'CUSTOMER' }, { code: 'WORKSHOP' }, { code: 'BANK' }],
      account_type_tx_map: [
        { account_type_code: 'CUSTOMER', transaction_type_code: 'GOLD_RECEIVED' },
        { account_type_code: 'CUSTOMER', transaction_type_code: 'CASH_RECEIVED' },
        { account_type_code: 'BANK', transaction_type_code: 'CASH_RECEIVED' },
        { account_type_code: 'BANK', transaction_type_code: 'FOREX_GIVEN' },
      ],
    },
    ['c1'],
    new Map([['c1', 'CUSTOMER']]),
  );

  it('builds its context from the lookups', () => {
    expect(ctx.activeTypes).toEqual(['GOLD_RECEIVED', 'GOLD_GIVEN', 'CASH_RECEIVED', 'FOREX_GIVEN']);
    expect([...ctx.goldlessTypes]).toEqual(['CASH_RECEIVED', 'FOREX_GIVEN']);
    expect(ctx.selectedAccountTypes).toEqual(['CUSTOMER']);
  });

  it.each([
    ['nothing for the empty filter', filter(), null],
    [
      'every active type excluded, even when other warnings hold',
      filter({
        types: { exclude: ['GOLD_RECEIVED', 'GOLD_GIVEN', 'CASH_RECEIVED', 'FOREX_GIVEN'] },
        accountTypes: { mode: 'exclude', codes: ['CUSTOMER', 'WORKSHOP', 'BANK'] },
      }),
      'ALL_TYPES_EXCLUDED',
    ],
    ['every account type excluded', filter({ accountTypes: { mode: 'exclude', codes: ['CUSTOMER', 'WORKSHOP', 'BANK'] } }), 'ALL_ACCOUNT_TYPES_EXCLUDED'],
    ['some account types excluded', filter({ accountTypes: { mode: 'exclude', codes: ['CUSTOMER', 'BANK'] } }), null],
    [
      'selected customer outside the included account types',
      filter({ accounts: { include: ['c1'] }, accountTypes: { mode: 'include', codes: ['BANK'] } }),
      'ACCOUNTS_OUTSIDE_ACCOUNT_TYPES',
    ],
    [
      'selected customer inside the excluded account types',
      filter({ accounts: { include: ['c1'] }, accountTypes: { mode: 'exclude', codes: ['CUSTOMER'] } }),
      'ACCOUNTS_OUTSIDE_ACCOUNT_TYPES',
    ],
    ['type not used by the selected customer', filter({ accounts: { include: ['c1'] }, types: { include: ['FOREX_GIVEN'] } }), 'TYPE_NOT_ALLOWED_FOR_ACCOUNTS'],
    ['type used by the selected customer', filter({ accounts: { include: ['c1'] }, types: { include: ['FOREX_GIVEN', 'CASH_RECEIVED'] } }), null],
    ['type not used by the included account types', filter({ accountTypes: { codes: ['CUSTOMER'] }, types: { include: ['GOLD_GIVEN'] } }), 'TYPE_NOT_ALLOWED_FOR_ACCOUNTS'],
    ['an account type without map entries says nothing', filter({ accountTypes: { codes: ['CUSTOMER', 'WORKSHOP'] }, types: { include: ['GOLD_GIVEN'] } }), null],
    ['excluded account types are not in force', filter({ accountTypes: { mode: 'exclude', codes: ['BANK'] }, types: { include: ['GOLD_GIVEN'] } }), null],
    ['fineness on cash and forex types', filter({ millesimal: { min: 585 }, types: { include: ['CASH_RECEIVED', 'FOREX_GIVEN'] } }), 'MILLESIMAL_ON_GOLDLESS_TYPES'],
    ['fineness with one gold type', filter({ millesimal: { max: 750 }, types: { include: ['CASH_RECEIVED', 'GOLD_GIVEN'] } }), null],
  ])('%s', (_name, f, reason) => {
    expect(emptyResultReason(f, ctx)).toBe(reason);
  });

  it('an account the screen does not know yet disables the two account-type warnings', () => {
    const unknown = buildFilterContext(
      { account_types: [{ code: 'CUSTOMER' }], account_type_tx_map: [{ account_type_code: 'CUSTOMER', transaction_type_code: 'GOLD_RECEIVED' }] },
      ['c1', 'c2'],
      new Map([['c1', 'CUSTOMER']]),
    );
    expect(unknown.selectedAccountTypes).toEqual([]);
    const f = filter({ accounts: { include: ['c1', 'c2'] }, accountTypes: { codes: ['BANK'] }, types: { include: ['FOREX_GIVEN'] } });
    expect(emptyResultReason(f, unknown)).toBeNull();
  });

  it('lookups not loaded give no warning', () => {
    const empty = buildFilterContext(null, [], new Map());
    expect(emptyResultReason(filter({ accountTypes: { mode: 'exclude', codes: ['CUSTOMER'] }, types: { exclude: ['A'] } }), empty)).toBeNull();
  });

  it('has the Turkish text of each reason', () => {
    expect(emptyResultLabel('ALL_TYPES_EXCLUDED')).toEqual({
      key: 'transaction:emptyResultAllTypesExcluded',
      tr: 'Tüm işlem tipleri hariç tutuldu; hiçbir işlem tipi kalmadığı için liste boş gelecek.',
    });
  });
});

describe('filters from links', () => {
  const wednesday = parseDateText('2025-03-05')!;

  it.each([
    ['', { fromDate: '2025-03-03', toDate: '2025-03-09' }],
    ['?labor=1', { hasLabor: true }],
    ['?labor=0', {}],
    ['?types=GOLD_GIVEN,%20GOLD_GIVEN_SCRAP,,&labor=1', { types: ['GOLD_GIVEN', 'GOLD_GIVEN_SCRAP'], hasLabor: true }],
    ['?type=CASH_GIVEN&from=2025-01-01&to=2025-01-31', { type: 'CASH_GIVEN', fromDate: '2025-01-01', toDate: '2025-01-31' }],
    ['?exclude_account_types=WORKSHOP,BRANCH', { excludeAccountTypes: ['WORKSHOP', 'BRANCH'] }],
    ['?unrelated=1', { fromDate: '2025-03-03', toDate: '2025-03-09' }],
  ])('address %j seeds %j', (search, seed) => {
    expect(seedFromAddress(new URLSearchParams(search), wednesday)).toEqual(seed);
  });

  it('builds the filter from a seed: types then type, account types excluded', () => {
    const f = filterFromSeed({ types: ['A', 'B'], type: 'C', excludeAccountTypes: ['WORKSHOP'], hasLabor: true, fromDate: '2025-01-01' });
    expect(f).toEqual(
      filter({
        types: { include: ['A', 'B', 'C'] },
        accountTypes: { mode: 'exclude', codes: ['WORKSHOP'] },
        hasLabor: true,
        fromDate: '2025-01-01',
      }),
    );
    expect(filterFromSeed(null)).toEqual(defaultTransactionFilter());
  });

  it('the summary card links to its types with labour, leaving out workshops and branches', () => {
    expect(summaryCardLink({ types: ['GOLD_GIVEN'], labor: true, from: '2025-03-03', to: '2025-03-09', allTime: false })).toBe(
      '/transactions?types=GOLD_GIVEN&labor=1&exclude_account_types=WORKSHOP%2CBRANCH%2CHEADQUARTERS&from=2025-03-03&to=2025-03-09',
    );
    const allTime = summaryCardLink({ types: ['A', 'B'], labor: false, from: '2025-03-03', allTime: true });
    expect(allTime).toBe('/transactions?types=A%2CB&exclude_account_types=WORKSHOP%2CBRANCH%2CHEADQUARTERS');
    expect(seedFromAddress(new URL(allTime, 'http://x').searchParams, wednesday)).toEqual({
      types: ['A', 'B'],
      excludeAccountTypes: ['WORKSHOP', 'BRANCH', 'HEADQUARTERS'],
    });
  });
});
