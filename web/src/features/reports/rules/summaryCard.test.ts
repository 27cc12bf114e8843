import { beforeAll, describe, expect, it } from 'vitest';
import { setup_translations, translator as t } from '../../../i18n';
import { incomeExpenseLabel, incomeShare } from './profitLoss';
import { summaryCardOf, summaryKindOf, summaryPeriodLabel } from './summaryCard';

beforeAll(() => {
  setup_translations();
});

const kinds = (report: unknown) => summaryCardOf(report, { t }).map((b) => b.kind);

describe('the summary card', () => {
  it.each([
    ['no profit and no open accounts start with the customer block', { profit: [], transaction_count: 3 }, ['customer', 'expenses']],
    [
      'every block in order',
      {
        profit: [{ unit: 'GOLD_HAS', net: 1 }],
        open_accounts: 2,
        groups: [{ key: 'workshop', label: 'Atölyeler' }],
        top_accounts: [{ account_id: 'a', account_name: 'Ayşe', balance: -3 }],
      },
      ['profit', 'positions', 'customer', 'expenses', 'group', 'topAccounts'],
    ],
    ['open accounts of 0 still show the positions', { open_accounts: 0 }, ['positions', 'customer', 'expenses']],
  ])('%s', (_what, report, order) => {
    expect(kinds(report)).toEqual(order);
  });

  it('signs the profit, the positions and the customer figures', () => {
    const [profit, positions, customer] = summaryCardOf(
      {
        profit: [
          { unit: 'GOLD_HAS', net: 0 },
          { unit: 'TRY', net: -1500 },
          { unit: 'USD', net: 2 },
        ],
        open_accounts: 4,
        net: -12.5,
        gold_in_grams: 10,
        gold_out_grams: 4,
        labor_income_grams: 1.25,
        cash_transaction_count: 2,
      },
      { t },
    );
    expect(profit?.rows.map((r) => [r.label, r.value])).toEqual([
      ['Altın', '+0,00 gr'],
      ['Nakit ₺', '−₺1.500,00'],
      ['USD', '+$2,00'],
    ]);
    expect(profit?.rows[0]?.strong).toBe(true);
    expect(positions?.rows.at(-1)).toMatchObject({ value: '12,50 gr', badge: 'Borçlu' });
    const byLabel = Object.fromEntries(customer?.rows.map((r) => [r.label, r.value]) ?? []);
    expect(byLabel).toMatchObject({
      'Nakit İşlemi': '2 işlem',
      'Altın Alınan': '−10,00 gr',
      'Altın Verilen': '+4,00 gr',
      'Net Altın': '−6,00 gr',
      'Alınan İşçilik': '+1,25 gr',
    });
    // Counts of 0 are left out.
    expect(byLabel['Döviz İşlemi']).toBeUndefined();
  });

  it('links the gold and labour rows of a range to the transaction list, excluding workshops and branches', () => {
    const [customer] = summaryCardOf({}, { t, range: { from: '2025-03-01', to: '2025-03-31', allTime: false } });
    const links = customer?.rows.filter((r) => r.link).map((r) => new URL(r.link?.to ?? '', 'http://x')) ?? [];
    expect(links).toHaveLength(4);
    for (const url of links) {
      expect(url.pathname).toBe('/transactions');
      expect(url.searchParams.get('exclude_account_types')).toBe('WORKSHOP,BRANCH,HEADQUARTERS');
      expect(url.searchParams.get('from')).toBe('2025-03-01');
      expect(url.searchParams.get('to')).toBe('2025-03-31');
    }
    expect(links[0]?.searchParams.get('types')?.split(',')).toContain('GOLD_RECEIVED');
    expect(links[1]?.searchParams.get('types')?.split(',')).toContain('GOLD_GIVEN');
    expect(links[2]?.searchParams.get('labor')).toBe('1');
    expect(customer?.rows.find((r) => r.link)?.link?.title).toBe('Altın Alınan — bu dönemin işlemlerini aç');
    // All time sends no dates; a notification's card has no links at all.
    const [allTime] = summaryCardOf({}, { t, range: { from: '1970-01-01', to: '2025-03-31', allTime: true } });
    expect(new URL(allTime?.rows.find((r) => r.link)?.link?.to ?? '', 'http://x').searchParams.has('from')).toBe(false);
    expect(summaryCardOf({}, { t })[0]?.rows.some((r) => r.link)).toBe(false);
  });

  it.each([
    ['all time', {}, { allTime: true }, 'daily', 'Tüm Zamanlar'],
    ["the service's label", { period_label: '01.03.2025 – 31.03.2025', period: 'week' }, undefined, 'daily', '01.03.2025 – 31.03.2025'],
    ['a day', { period: 'day' }, undefined, 'daily', 'Bugünün Hareketleri'],
    ['a month', { period: 'month' }, undefined, 'daily', 'Bu Ayın Hareketleri'],
    ['a weekly snapshot without a period', {}, undefined, 'weekly', 'Bu Haftanın Hareketleri'],
    ['a daily summary without a period', {}, undefined, 'daily', 'Günün Hareketleri'],
  ] as const)('the period label of %s', (_what, report, range, kind, label) => {
    expect(summaryPeriodLabel(report, t, range, kind)).toBe(label);
  });

  it.each([
    ['daily_transaction_summary', 'daily'],
    ['weekly_balance_snapshot', 'weekly'],
    ['something_else', null],
    [undefined, null],
  ])('a payload whose report is %s', (report, kind) => {
    expect(summaryKindOf({ report })).toBe(kind);
  });
});

describe('profit and loss', () => {
  it.each([
    ['6010', 'INCOME', 'Alınan İşçilik'],
    ['6010', 'EXPENSE', 'Verilen İşçilik'],
    ['7010', 'INCOME', 'Fire Kazanımı'],
    ['7010', 'EXPENSE', 'Fire Kaybı'],
    ['7020', 'INCOME', 'Gider Kazanımı'],
    ['7020', 'EXPENSE', 'Gider Kaybı'],
    ['9999', 'EXPENSE', 'Kendi adı'],
  ] as const)('%s as %s reads %s', (code, side, label) => {
    expect(incomeExpenseLabel({ accountCode: code, accountName: 'Kendi adı', accountType: side }, t)).toBe(label);
  });

  it.each([
    [0, 0, 0.5],
    [0, 5, 0],
    [3, 1, 0.75],
  ])('income %s and expense %s give a bar of %s', (income, expense, share) => {
    expect(incomeShare(income, expense)).toBe(share);
  });
});
