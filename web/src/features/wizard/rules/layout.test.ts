import { describe, expect, it } from 'vitest';
import { newEntryRow, type EntryRow } from './entryRow';
import { applyEdit, columnsOf, currencyOptions, enterOrder, gridTotals, layoutOf, offeredCurrency, totalLines, type Layout } from './layout';

const row = (type: string, fields: Partial<EntryRow> = {}): EntryRow => ({ ...newEntryRow('a1', type, 'r1'), ...fields });

describe('layout of a type', () => {
  it.each<[string, Layout]>([
    ['GOLD_RECEIVED', 'goldLabour'],
    ['WORKSHOP_FIRE_RECOVERY', 'goldLabour'],
    ['INTERCOMPANY_LOSS_IN', 'goldPlain'],
    ['SPOT_SELL', 'spot'],
    ['CASH_TO_GOLD', 'cashToGold'],
    ['GOLD_TO_CASH', 'goldToCash'],
    ['FOREX_TO_GOLD', 'forexToGold'],
    ['GOLD_TO_FOREX', 'goldToForex'],
    ['CASH_GIVEN', 'cash'],
    ['FOREX_RECEIVED', 'forex'],
    ['FOREX_TO_TRY', 'forexAndCash'],
    ['BASE_TO_FOREX', 'cashAndForex'],
    ['EXPENSE_GAIN', 'expense'],
    ['OPENING_BALANCE', 'other'],
  ])('%s → %s', (type, layout) => {
    expect(layoutOf(type)).toBe(layout);
  });

  it.each<[Layout, string[]]>([
    ['goldLabour', ['productName', 'weightGrams', 'millesimal', 'quantity', 'laborValue']],
    ['spot', ['productName', 'weightGrams', 'millesimal', 'quantity', 'laborValue', 'goldRate']],
    ['cashToGold', ['productName', 'amountTl', 'goldRate', 'skipCounterLine']],
    ['goldToForex', ['productName', 'currency', 'weightGrams', 'forexRate', 'skipCounterLine']],
    ['forex', ['productName', 'currency', 'amountForex', 'forexRate']],
    ['expense', ['productName', 'weightGrams']],
    ['other', []],
  ])('Enter walks %s in the order of its columns', (layout, order) => {
    expect(enterOrder(layout)).toEqual(order);
  });

  it('heads the columns of gold against cash as the gold rows, then rate and amount', () => {
    expect(columnsOf('spot').map((c) => c.head)).toEqual([
      'transaction:product',
      'workshops:amountGrams',
      'glossary:millesimal',
      'transaction:fineGrams',
      'glossary:piece',
      'glossary:labor',
      'transaction:laborKindShort',
      'glossary:laborGrams',
      'transaction:totalFineGrams',
      'transaction:rateBaseFine',
      'transaction:amountBase',
    ]);
  });

  it.each<[Layout, string, { max?: number; decimals: number; fixed: boolean }]>([
    ['goldLabour', 'weightGrams', { max: 1_000_000, decimals: 2, fixed: true }],
    ['goldLabour', 'millesimal', { max: 1000, decimals: 2, fixed: false }],
    ['goldLabour', 'quantity', { max: 9999, decimals: 0, fixed: false }],
    ['goldToCash', 'weightGrams', { max: 999_999.99, decimals: 2, fixed: true }],
    ['cashToGold', 'amountTl', { max: 9_000_000, decimals: 2, fixed: true }],
    ['cash', 'amountTl', { max: undefined, decimals: 2, fixed: false }],
  ])('%s limits %s', (layout, field, limits) => {
    const column = columnsOf(layout).find((c) => c.kind === 'input' && c.field === field);
    const l = column?.kind === 'input' ? column.limits : undefined;
    expect({ max: l?.max, decimals: l?.decimals, fixed: l?.fixed }).toEqual(limits);
  });

  it('offers the currencies without the base one and moves a row off one not offered', () => {
    expect(currencyOptions('USD')).toEqual(['EUR', 'GBP', 'CHF', 'JPY', 'SAR', 'CAD', 'AUD']);
    expect(offeredCurrency('USD', 'USD')).toBe('EUR');
    expect(offeredCurrency('TRY', 'TRY')).toBe('USD');
    expect(offeredCurrency('GBP', 'TRY')).toBe('GBP');
  });
});

describe('derived fields', () => {
  it.each<[string, EntryRow, Partial<EntryRow>, Partial<EntryRow>]>([
    ['cash to gold: 1000 at 2500', row('CASH_TO_GOLD', { amountTl: '1000' }), { goldRate: '2500' }, { weightGrams: '0.40', millesimal: '1000' }],
    ['cash to gold: clearing the rate keeps the weight', row('CASH_TO_GOLD', { amountTl: '1000', goldRate: '2500', weightGrams: '0.40', millesimal: '1000' }), { goldRate: '' }, { weightGrams: '0.40' }],
    ['spot: fine × rate', row('SPOT_BUY', { weightGrams: '10', millesimal: '916' }), { goldRate: '3000' }, { amountTl: '27480.00' }],
    ['spot: without fineness the amount stays', row('SPOT_BUY', { weightGrams: '10', amountTl: '5' }), { goldRate: '3000' }, { amountTl: '5' }],
    ['gold to cash: halves round up exactly', row('GOLD_TO_CASH', { weightGrams: '1.005' }), { goldRate: '1' }, { amountTl: '1.01' }],
    ['forex to gold', row('FOREX_TO_GOLD', { forexRate: '3' }), { amountForex: '10' }, { weightGrams: '3.33', millesimal: '1000' }],
    ['gold to forex', row('GOLD_TO_FOREX', { weightGrams: '2' }), { forexRate: '80,5' }, { amountForex: '161.00' }],
    ['cash and forex', row('BASE_TO_FOREX', { forexRate: '40' }), { amountTl: '1000' }, { amountForex: '25.00' }],
    ['forex and cash', row('FOREX_TO_BASE', { forexRate: '40.125' }), { amountForex: '2' }, { amountTl: '80.25' }],
    ['a rate of 0 derives nothing', row('FOREX_TO_BASE', { amountTl: '7' }), { amountForex: '2', forexRate: '0' }, { amountTl: '7' }],
    ['an edit elsewhere derives nothing', row('GOLD_TO_CASH', { weightGrams: '2', goldRate: '3', amountTl: '1' }), { description: 'x' }, { amountTl: '1' }],
  ])('%s', (_what, before, updates, expected) => {
    expect(applyEdit(before, updates).row).toMatchObject(expected);
  });

  it.each<[string, string, string, 'cm' | 'millesimal', 'toggleOn' | 'toggleOff' | null]>([
    ['0 → 3 pieces switches to per piece', '', '3', 'cm', 'toggleOn'],
    ['3 → 0 pieces switches back', '3', '0', 'millesimal', 'toggleOff'],
    ['3 → 5 keeps the mode silently', '3', '5', 'cm', null],
    ['0.5 counts no whole piece', '', '0.5', 'millesimal', null],
  ])('piece count %s', (_what, from, to, mode, sound) => {
    const before = row('GOLD_GIVEN', { quantity: from, laborMode: from === '3' ? 'cm' : 'millesimal' });
    const { row: after, sound: played } = applyEdit(before, { quantity: to });
    expect([after.laborMode, played]).toEqual([mode, sound]);
  });
});

describe('grid totals', () => {
  it('sums gold rows, valid or not, with labour', () => {
    const t = gridTotals(
      [
        row('GOLD_GIVEN', { weightGrams: '10', millesimal: '750', laborMode: 'cm', quantity: '2', laborValue: '10' }),
        row('GOLD_GIVEN', { weightGrams: '5', millesimal: '' }),
      ],
      'goldLabour',
    );
    expect([t.weight.toFixed(), t.fine.toFixed(), t.labour.toFixed()]).toEqual(['15', '7.5', '0.2']);
  });

  it('keeps currencies in the order the rows first name them, base sums by the rate', () => {
    const t = gridTotals(
      [
        row('FOREX_RECEIVED', { currency: 'EUR', amountForex: '10', forexRate: '40' }),
        row('FOREX_RECEIVED', { currency: 'USD', amountForex: '5', forexRate: '' }),
        row('FOREX_RECEIVED', { currency: 'EUR', amountForex: '1', forexRate: '41' }),
      ],
      'forex',
    );
    expect(t.currencies.map((c) => [c.currency, c.forex.toFixed(), c.base.toFixed()])).toEqual([
      ['EUR', '11', '441'],
      ['USD', '5', '0'],
    ]);
  });

  it('takes the base amount of cash-and-forex rows as their base value', () => {
    const t = gridTotals([row('BASE_TO_FOREX', { currency: 'USD', amountTl: '1000', amountForex: '25.00', forexRate: '40' })], 'cashAndForex');
    expect(t.currencies.map((c) => [c.currency, c.forex.toFixed(), c.base.toFixed()])).toEqual([['USD', '25', '1000']]);
  });

  it('sums the fine weight of the gold conversions', () => {
    const t = gridTotals([row('CASH_TO_GOLD', { amountTl: '1000', weightGrams: '0.40' }), row('CASH_TO_GOLD', { amountTl: '500', weightGrams: '0.20' })], 'cashToGold');
    expect([t.amount.toFixed(), t.fine.toFixed()]).toEqual(['1500', '0.6']);
  });
});

describe('the footer’s lines under their columns', () => {
  // Each line as "head=figure" for the columns that carry one.
  const shown = (rows: ReturnType<typeof row>[], layout: Layout) => {
    const heads = columnsOf(layout).map((c) => (c.kind === 'input' ? c.field : c.shown));
    return totalLines(gridTotals(rows, layout), layout).map((line) =>
      [...line.entries()].map(([i, cell]) => `${heads[i]}=${cell.kind === 'code' ? cell.currency : cell.kind === 'forex' ? `${cell.value.toFixed()} ${cell.currency}` : cell.value.toFixed()}`),
    );
  };
  it.each<[string, Layout, ReturnType<typeof row>[], string[][]]>([
    [
      'forex: one line per currency in first-seen order, forex under the amount, base under the value',
      'forex',
      [
        row('FOREX_RECEIVED', { currency: 'EUR', amountForex: '10', forexRate: '40' }),
        row('FOREX_RECEIVED', { currency: 'USD', amountForex: '5', forexRate: '30' }),
        row('FOREX_RECEIVED', { currency: 'EUR', amountForex: '1', forexRate: '40' }),
      ],
      [
        ['currency=EUR', 'amountForex=11 EUR', 'value=440'],
        ['currency=USD', 'amountForex=5 USD', 'value=150'],
      ],
    ],
    [
      'cash and forex: base under the base amount, forex under the total',
      'cashAndForex',
      [row('BASE_TO_FOREX', { currency: 'USD', amountTl: '1000', amountForex: '25', forexRate: '40' })],
      [['currency=USD', 'amountTl=1000', 'value=25 USD']],
    ],
    [
      'gold to forex: the fine total on the first line only',
      'goldToForex',
      [row('GOLD_TO_FOREX', { currency: 'USD', weightGrams: '2', amountForex: '200' }), row('GOLD_TO_FOREX', { currency: 'EUR', weightGrams: '1', amountForex: '90' })],
      [
        ['currency=USD', 'weightGrams=3', 'value=200 USD'],
        ['currency=EUR', 'value=90 EUR'],
      ],
    ],
    [
      'gold with labour: weight, fine, labour and their sum',
      'goldLabour',
      [row('GOLD_GIVEN', { weightGrams: '10', millesimal: '750', laborMode: 'cm', quantity: '2', laborValue: '10' })],
      [['weightGrams=10', 'fine=7.5', 'laborFine=0.2', 'totalFine=7.7']],
    ],
  ])('%s', (_name, layout, rows, expected) => {
    expect(shown(rows, layout)).toEqual(expected);
  });
});
