import { describe, expect, it } from 'vitest';
import type { Account } from '../../../domain/records';
import {
  accountFigures,
  appendPage,
  blockingTransactionCount,
  companyBadge,
  debtThreshold,
  deleteFailure,
  archiveFailureKey,
  filtersNarrow,
  isDeletable,
  mergeFirstPage,
  overdueStatus,
  summaryLines,
  toggleDirection,
  typeBarTypes,
} from './listRules';

const account = (over: Partial<Account> = {}): Account => ({
  id: 'a',
  name: 'Ali',
  type: 'CUSTOMER',
  code: null,
  phone: null,
  address: null,
  region_code: null,
  notes: null,
  linked_partner_company_id: null,
  linked_company_id: null,
  notifications_muted: false,
  risk_exempt: false,
  risk_term_days: null,
  is_archived: false,
  is_system: false,
  ...over,
});

describe('overdue status', () => {
  it.each([
    ['25 days at threshold 10 is tier 2', 'CUSTOMER', 'receivable', 25, 10, { kind: 'receivable', days: 25, tier: 2 }],
    ['the threshold itself is tier 1', 'CUSTOMER', 'payable', 10, 10, { kind: 'payable', days: 10, tier: 1 }],
    ['three times the threshold is tier 3', 'CUSTOMER', 'payable', 30, 10, { kind: 'payable', days: 30, tier: 3 }],
    ['9 days is nothing', 'CUSTOMER', 'receivable', 9, 10, null],
    ['a workshop never', 'WORKSHOP', 'receivable', 400, 10, null],
    ['a settled customer never', 'CUSTOMER', 'none', 400, 10, null],
    ['unknown days never', 'CUSTOMER', 'payable', null, 10, null],
    ['threshold 0 counts as 10', 'CUSTOMER', 'payable', 9, 0, null],
    ['threshold 0 counts as 10 (tier 2 at 20)', 'CUSTOMER', 'payable', 20, 0, { kind: 'payable', days: 20, tier: 2 }],
  ] as const)('%s', (_name, type, dir, days, threshold, expected) => {
    expect(overdueStatus(type, dir, days, threshold)).toEqual(expected);
  });

  it('takes the preference only when it is above 0', () => {
    expect([debtThreshold(7), debtThreshold(0), debtThreshold(-3), debtThreshold(undefined), debtThreshold('15')]).toEqual([7, 10, 10, 10, 10]);
  });
});

describe('deleting an account', () => {
  it.each([
    ['archived and never used', {}, true],
    ['not archived', { is_archived: false }, false],
    ['a system account', { is_system: true }, false],
    ['with activity', { last_activity_at: '2026-01-01T00:00:00Z' }, false],
    ['linked to a partner', { linked_partner_company_id: 'c' }, false],
  ] as const)('%s', (_name, over, expected) => {
    expect(isDeletable(account({ is_archived: true, last_activity_at: null, ...over }))).toBe(expected);
  });

  const failure = (code: string, details?: unknown, message?: string) => ({ status: 409, data: { error: { code, message, details } } });

  it('reads the transaction count from the detail named "count", else 0', () => {
    expect(blockingTransactionCount(failure('ACCOUNT_HAS_TRANSACTIONS', [{ field: 'id', message: '9' }, { field: 'count', message: '3' }]))).toBe(3);
    expect(blockingTransactionCount(failure('ACCOUNT_HAS_TRANSACTIONS', [{ field: 'count', message: 'üç' }]))).toBe(0);
    expect(blockingTransactionCount(failure('ACCOUNT_HAS_TRANSACTIONS', [{ field: 'count', message: '2.5' }]))).toBe(0);
    expect(blockingTransactionCount(failure('ACCOUNT_HAS_TRANSACTIONS'))).toBe(0);
    expect(blockingTransactionCount({ status: 'FETCH_ERROR', error: 'down' })).toBe(0);
  });

  it('tells each refusal by its code, else the service message, else the fixed text', () => {
    expect(deleteFailure(failure('ACCOUNT_HAS_TRANSACTIONS', [{ field: 'count', message: '3' }]))).toEqual({
      key: 'accounts:deleteBlockedHasTransactions',
      count: 3,
    });
    expect(deleteFailure(failure('ACCOUNT_NOT_ARCHIVED'))).toEqual({ key: 'accounts:deleteBlockedNotArchived' });
    expect(deleteFailure(failure('ACCOUNT_LINKED'))).toEqual({ key: 'accounts:deleteBlockedLinked' });
    expect(deleteFailure(failure('NOT_FOUND', undefined, 'Cari bulunamadı.'))).toEqual({ message: 'Cari bulunamadı.' });
    expect(deleteFailure({ status: 'FETCH_ERROR' })).toEqual({ key: 'errors:actionFailed' });
    expect(archiveFailureKey(failure('ACCOUNT_HAS_BALANCE'))).toBe('accounts:archiveBlockedByBalance');
    expect(archiveFailureKey(failure('FORBIDDEN'))).toBe('errors:actionFailed');
  });
});

describe('pages of accounts', () => {
  const a1 = account({ id: '1' });
  const a2 = account({ id: '2' });
  const a3 = account({ id: '3' });

  it('keeps the loaded list itself when page 1 comes back unchanged', () => {
    const loaded = [a1, a2];
    expect(mergeFirstPage(loaded, [{ ...a1 }, { ...a2 }])).toBe(loaded);
  });

  it('keeps unchanged rows and takes changed ones when the ids keep their order', () => {
    const changed = { ...a2, notifications_muted: true };
    const merged = mergeFirstPage([a1, a2, a3], [{ ...a1 }, changed]);
    expect(merged).toHaveLength(2);
    expect(merged[0]).toBe(a1);
    expect(merged[1]).toBe(changed);
  });

  it('takes the page as it is when the order changed', () => {
    const page = [{ ...a2 }, { ...a1 }];
    const merged = mergeFirstPage([a1, a2], page);
    expect(merged).toBe(page);
  });

  it('appends only accounts not loaded yet', () => {
    const loaded = [a1, a2];
    expect(appendPage(loaded, [a2, a3]).map((a) => a.id)).toEqual(['1', '2', '3']);
    expect(appendPage(loaded, [a1])).toBe(loaded);
  });
});

describe('filter buttons and the type bar', () => {
  it('one direction at a time; the same one again clears it', () => {
    let d = toggleDirection([], 'receivable');
    d = toggleDirection(d, 'payable');
    expect(d).toEqual(['payable']);
    expect(toggleDirection(d, 'payable')).toEqual([]);
  });

  it('suggests clearing filters only when one narrows the list', () => {
    const base = { type: 'CUSTOMER', hasBalance: null, isArchived: false, directions: [], search: '  ' };
    expect(filtersNarrow(base)).toBe(false);
    expect(filtersNarrow({ ...base, type: 'ALL' })).toBe(false);
    expect(filtersNarrow({ ...base, type: 'BANK' })).toBe(true);
    expect(filtersNarrow({ ...base, hasBalance: true })).toBe(true);
    expect(filtersNarrow({ ...base, directions: ['payable'] })).toBe(true);
    expect(filtersNarrow({ ...base, isArchived: true })).toBe(true);
    expect(filtersNarrow({ ...base, search: 'x' })).toBe(true);
  });

  const types = ['CUSTOMER', 'EMPLOYEE', 'EXPENSE', 'BRANCH', 'HEADQUARTERS'];
  it.each([
    ['main company with branches, itself', { online: true, isMain: true, viewingOther: false, hasSubCompanies: true }, ['CUSTOMER', 'EXPENSE', 'BRANCH']],
    ['main company still unknown', { online: true, isMain: undefined, viewingOther: false, hasSubCompanies: true }, ['CUSTOMER', 'EXPENSE', 'BRANCH']],
    ['main company without branches', { online: true, isMain: true, viewingOther: false, hasSubCompanies: false }, ['CUSTOMER', 'EXPENSE']],
    ['main company viewing a branch', { online: true, isMain: true, viewingOther: true, hasSubCompanies: true }, ['CUSTOMER', 'EXPENSE', 'HEADQUARTERS']],
    ['a branch', { online: true, isMain: false, viewingOther: false, hasSubCompanies: false }, ['CUSTOMER', 'EXPENSE', 'HEADQUARTERS']],
    ['another edition', { online: false, isMain: false, viewingOther: true, hasSubCompanies: true }, ['CUSTOMER', 'EXPENSE']],
  ] as const)('%s', (_name, ctx, expected) => {
    expect(typeBarTypes(types, ctx)).toEqual(expected);
  });

  it('badges a linked system account by "(merkez)" in its name', () => {
    const sys = { is_system: true, linked_company_id: 'c' };
    expect(companyBadge({ ...sys, name: 'Kuyumcu (MERKEZ)' })).toBe('headquarters');
    expect(companyBadge({ ...sys, name: 'Kuyumcu ( Merkez )' })).toBe('headquarters');
    expect(companyBadge({ ...sys, name: 'Merkez Kuyumcu' })).toBe('branch');
    expect(companyBadge({ is_system: false, linked_company_id: 'c', name: 'x (merkez)' })).toBeNull();
    expect(companyBadge({ is_system: true, linked_company_id: null, name: 'x (merkez)' })).toBeNull();
  });
});

describe('figures of a card or row', () => {
  const snapshots = [
    { unit: 'GOLD_HAS', balance: '-12.5', direction: 'receivable' },
    { unit: 'TRY', balance: '0.004', direction: 'none' },
    { unit: 'USD', balance: '100', direction: 'payable' },
  ];
  const texts = (figures: { text: string; tone: string }[]) => figures.map((f) => [f.text, f.tone]);

  it('negates balances, signs gold and labour, and dashes missing units', () => {
    const a = account({ snapshots, labor_has_net: '-0.75' });
    expect(texts(accountFigures(a, { hidden: false, row: false }))).toEqual([
      ['+12,50', 'positive'],
      ['−0,75', 'negative'],
      ['0,00', 'negative'],
      ['-100,00', 'negative'],
      ['—', 'neutral'],
    ]);
  });

  it('rows show figures within ±0.005 as 0', () => {
    const a = account({ snapshots, labor_has_net: '0.003' });
    expect(texts(accountFigures(a, { hidden: false, row: true })).slice(1, 3)).toEqual([
      ['0,00', 'neutral'],
      ['0,00', 'neutral'],
    ]);
  });

  it('an inter-company account shows its net in a neutral colour', () => {
    const a = account({ type: 'BRANCH', intercompany_net: '-4.2', snapshots });
    expect(accountFigures(a, { hidden: false, row: false })[0]).toEqual({ unit: 'GOLD_HAS', text: '-4,20', tone: 'neutral' });
  });

  it('hidden balances read as the mask everywhere', () => {
    expect(accountFigures(account({ snapshots }), { hidden: true, row: false }).map((f) => f.text)).toEqual(Array(5).fill('••••'));
  });
});

describe('summary bar', () => {
  const summary = {
    total_receivable_gold: '120.5',
    total_payable_gold: '-30',
    net_gold: '90.5',
    net_expense_gold: '10',
    total_expense_gold: '12',
    total_recovery_gold: '2',
    total_receivable_gold_ex_labor: '100',
    total_payable_gold_ex_labor: '-25',
    net_gold_ex_labor: '75',
    intercompany: { transfer_out: '50', transfer_in: '20', profit: '3', net: '-27' },
  };
  const view = (lines: { label: string; text: string; tone: string }[][]) => lines.map((l) => l.map((f) => `${f.label}=${f.text}/${f.tone}`));

  it.each([
    [
      'one ordinary type',
      'CUSTOMER',
      [['notifications:totalReceivable=+120,50/positive', 'notifications:totalPayable=−30,00/negative', 'accounts:totalNet=+80,50/positive']],
      true,
    ],
    [
      'every type adds the expense line',
      'ALL',
      [
        ['notifications:totalReceivable=+120,50/positive', 'notifications:totalPayable=−30,00/negative'],
        ['accounts:totalExpenseShort=−12,00/negative', 'accounts:totalGainShort=+2,00/positive', 'accounts:netExpense=−10,00/negative', 'accounts:totalNet=+80,50/positive'],
      ],
      true,
    ],
    [
      'expense accounts',
      'EXPENSE',
      [['accounts:totalExpenseShort=−120,50/negative', 'accounts:totalGainShort=−30,00/negative', 'accounts:netExpense=−90,50/negative']],
      false,
    ],
    [
      'branches',
      'BRANCH',
      [['accounts:totalGiven=50,00/amber', 'accounts:totalReceived=20,00/positive', 'accounts:totalProfitReceived=3,00/positive', 'accounts:totalNet=−27,00/negative']],
      false,
    ],
    [
      'headquarters',
      'HEADQUARTERS',
      [['accounts:totalGiven=50,00/amber', 'accounts:totalReceived=20,00/positive', 'accounts:totalProfitTransferred=3,00/positive', 'accounts:totalNet=−27,00/negative']],
      false,
    ],
  ] as const)('%s', (_name, type, lines, toggle) => {
    const s = summaryLines(type, summary);
    expect(view(s.lines)).toEqual(lines);
    expect(s.exLaborToggle).toBe(toggle);
  });

  it('reads missing figures as 0 and shows no sign within 0.004', () => {
    const s = summaryLines('CUSTOMER', { total_receivable_gold: '0.004' });
    expect(view(s.lines)).toEqual([['notifications:totalReceivable=0,00/neutral', 'notifications:totalPayable=0,00/neutral', 'accounts:totalNet=0,00/neutral']]);
    expect(view([s.exLabor])).toEqual([['accounts:receivableExLabor=0,00/neutral', 'accounts:payableExLabor=0,00/neutral', 'accounts:netExLabor=0,00/neutral']]);
  });
});
