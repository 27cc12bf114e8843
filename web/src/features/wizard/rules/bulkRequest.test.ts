import { describe, expect, it } from 'vitest';
import { buildBulkTransactions, type BuildOptions } from './bulkRequest';
import { newEntryRow, type EntryRow } from './entryRow';

const row = (type: string, fields: Partial<EntryRow> = {}): EntryRow => ({ ...newEntryRow('a1', type, 'r1'), ...fields });

function options(extra: Partial<BuildOptions> = {}): BuildOptions {
  let n = 0;
  return { week: { week: 51, year: 2026 }, newId: () => `line-${++n}`, ...extra };
}

const gold = { productName: ' Bilezik ', weightGrams: '10', millesimal: '750' };

describe('buildBulkTransactions', () => {
  it('gold to cash with the cash-deal box: one cash line with the gold note', () => {
    const rows = [row('GOLD_TO_CASH', { weightGrams: '10', goldRate: '3000', amountTl: '30000', skipCounterLine: true })];
    expect(buildBulkTransactions(rows, 'GOLD_TO_CASH', 'a1', options())).toEqual([
      {
        account_id: 'a1',
        type: 'GOLD_TO_CASH',
        lines: [{ line_type: 'CASH', amount_tl: 30000, description: 'Has: 10,00 g → anında nakde çevrildi' }],
        is_instant_conversion: true,
        instant_conversion_rate: 3000,
        instant_conversion_source_amount: 10,
      },
    ]);
  });

  it('the note follows the row description; forex left out names its currency', () => {
    const rows = [
      row('FOREX_TO_BASE', { amountForex: '100', forexRate: '34.5', currency: 'EUR', description: ' kur ', skipCounterLine: true }),
    ];
    const [tx] = buildBulkTransactions(rows, 'FOREX_TO_BASE', 'a1', options());
    expect(tx!.lines).toEqual([{ line_type: 'CASH', amount_tl: 3450, description: 'kur — Döviz: €100,00 → anında nakde çevrildi' }]);
    expect(tx).toMatchObject({ instant_conversion_rate: 34.5, instant_conversion_source_amount: 100, instant_conversion_currency: 'EUR' });
  });

  it.each<[string, string, Partial<EntryRow>, object[]]>([
    [
      'forex to base without the box: forex and cash',
      'FOREX_TO_BASE',
      { amountForex: '100', forexRate: '34.5', description: 'x' },
      [
        { line_type: 'FOREX', forex_currency: 'USD', amount_forex: 100, description: 'x', forex_rate: 34.5 },
        { line_type: 'CASH', amount_tl: 3450 },
      ],
    ],
    [
      'base to forex takes its typed base amount',
      'BASE_TO_FOREX',
      { amountForex: '100', forexRate: '34.5', amountTl: '3460' },
      [
        { line_type: 'FOREX', forex_currency: 'USD', amount_forex: 100, forex_rate: 34.5 },
        { line_type: 'CASH', amount_tl: 3460 },
      ],
    ],
    [
      'cash to gold without the box: gold at 1000 and cash',
      'CASH_TO_GOLD',
      { weightGrams: '2', amountTl: '5901', goldRate: '2950.5' },
      [
        { id: 'line-1', line_type: 'GOLD', weight_grams: 2, millesimal_fineness: 1000, pure_gold_grams: 2 },
        { line_type: 'CASH', amount_tl: 5901 },
      ],
    ],
    ['cash received of an unreadable amount', 'CASH_RECEIVED', { amountTl: 'x', productName: 'Kira' }, [{ line_type: 'CASH', amount_tl: 0, product_name: 'Kira' }]],
    [
      'expense: the typed fine grams, fineness 1000, the product always',
      'EXPENSE_ENTRY',
      { weightGrams: '0.5', productName: '' },
      [{ id: 'line-1', line_type: 'GOLD', pure_gold_grams: 0.5, weight_grams: 0.5, millesimal_fineness: 1000, product_name: '' }],
    ],
    [
      'spot sell: gold with pieces, then cash',
      'SPOT_SELL',
      { ...gold, quantity: '2', amountTl: '25000', description: ' not ' },
      [
        { id: 'line-1', line_type: 'GOLD', weight_grams: 10, millesimal_fineness: 750, pure_gold_grams: 7.5, product_name: 'Bilezik', description: 'not', quantity: 2 },
        { line_type: 'CASH', amount_tl: 25000, product_name: 'Bilezik', description: 'not' },
      ],
    ],
    [
      'fine grams beyond six decimals are rounded on the wire',
      'GOLD_RECEIVED',
      { productName: 'Hurda', weightGrams: '1.234', millesimal: '916.55' },
      [{ id: 'line-1', line_type: 'GOLD', weight_grams: 1.234, millesimal_fineness: 916.55, pure_gold_grams: 1.131023, product_name: 'Hurda' }],
    ],
  ])('%s', (_what, type, fields, lines) => {
    expect(buildBulkTransactions([row(type, fields)], type, 'a1', options())[0]!.lines).toEqual(lines);
  });

  it('labour accruals name their gold line: per mille with weight and rate, per piece with count and whole rate', () => {
    const rows = [
      row('GOLD_GIVEN', { ...gold, laborMode: 'millesimal', laborValue: '25' }),
      row('GOLD_GIVEN', { ...gold, laborMode: 'cm', quantity: '5', laborValue: '12' }),
      row('GOLD_GIVEN', { ...gold, laborValue: '0' }),
    ];
    const [tx] = buildBulkTransactions(rows, 'GOLD_GIVEN', 'a1', options());
    expect(tx!.lines.map((l) => l.id)).toEqual(['line-1', 'line-2', 'line-3']);
    expect(tx!.children).toEqual([
      {
        type: 'LABOR_ACCRUAL',
        link_type: 'LABOR',
        is_accrual: true,
        parent_tx_line_id: 'line-1',
        lines: [{ line_type: 'GOLD', pure_gold_grams: 0.25, labor_type: 'mm', weight_grams: 10, labor_rate: 25 }],
      },
      {
        type: 'LABOR_ACCRUAL',
        link_type: 'LABOR',
        is_accrual: true,
        parent_tx_line_id: 'line-2',
        lines: [{ line_type: 'GOLD', pure_gold_grams: 0.6, labor_type: 'cm', quantity: 5, labor_rate: 12 }],
      },
    ]);
  });

  it('inter-company and expense entries carry no labour', () => {
    for (const type of ['INTERCOMPANY_TRANSFER_OUT', 'EXPENSE_ENTRY']) {
      const [tx] = buildBulkTransactions([row(type, { ...gold, laborValue: '25' })], type, 'a1', options());
      expect(tx!.children, type).toBeUndefined();
    }
  });

  it('workshop fire with the expense switch adds the fire transaction to the system expense account', () => {
    const rows = [
      row('WORKSHOP_FIRE_LOSS', { productName: 'Hurda', weightGrams: '10', millesimal: '900' }),
      row('WORKSHOP_FIRE_LOSS', { productName: '', weightGrams: '5', millesimal: '750' }),
    ];
    const on = options({ fireExpense: true, systemExpenseAccountId: 'gider', accountName: 'Usta Ali', forNextWeek: true });
    const built = buildBulkTransactions(rows, 'WORKSHOP_FIRE_LOSS', 'a1', on);
    expect(built).toHaveLength(2);
    expect(built[0]!.for_next_week).toBe(true);
    expect(built[1]).toEqual({
      account_id: 'gider',
      type: 'FIRE_LOSS',
      lines: [
        {
          line_type: 'GOLD',
          pure_gold_grams: 12.75,
          weight_grams: 12.75,
          millesimal_fineness: 1000,
          product_name: 'Hurda',
          description: 'Usta Ali - Fire kaybı H51/2026',
        },
      ],
      for_next_week: true,
    });
    const recovery = buildBulkTransactions(rows, 'WORKSHOP_FIRE_RECOVERY', 'a1', on)[1]!;
    expect(recovery.type).toBe('FIRE_RECOVERY');
    expect(recovery.lines[0]!.description).toBe('Usta Ali - Fire geri kazanım H51/2026');
    expect(buildBulkTransactions(rows, 'WORKSHOP_FIRE_LOSS', 'a1', options({ systemExpenseAccountId: 'gider' }))).toHaveLength(1);
    expect(buildBulkTransactions(rows, 'WORKSHOP_FIRE_LOSS', 'a1', options({ fireExpense: true }))).toHaveLength(1);
  });

  it('the vault sends no account; editing and notifications mark the transaction', () => {
    const [tx] = buildBulkTransactions([row('CASH_RECEIVED', { amountTl: '10' })], 'CASH_RECEIVED', '', options({ replaceTransactionId: 't9', fromNotification: true }));
    expect(tx).toEqual({ type: 'CASH_RECEIVED', lines: [{ line_type: 'CASH', amount_tl: 10 }], replace_transaction_id: 't9', from_notification: true });
    expect(JSON.stringify(tx)).not.toContain('account_id');
  });
});
