import { describe, expect, it } from 'vitest';
import { list_receipt_balances } from './balances';
import { PRINTED_AT, receipt_data, transaction_maker } from './fixtures';

const tx = transaction_maker();
import { expect_golden } from './golden';
import { esc, type ReceiptLine } from './markup';
import { body_kind, composeTransactionReceipt, receipt_lines, type TransactionReceiptData } from './transactionReceipt';

const bracelet: ReceiptLine = {
  line_type: 'GOLD',
  direction: 'IN',
  product_name: 'Bilezik 22 ayar',
  weight_grams: 10.5,
  millesimal_fineness: 916,
  pure_gold_grams: '9.618',
  labor_mode: 'cm',
  labor_quantity: 2,
  labor_cm_per_piece: '1.5',
  labor_has_grams: 0.4,
};
const scrap: ReceiptLine = {
  line_type: 'GOLD',
  direction: 'OUT',
  product_name: 'hurda',
  weight_grams: 3,
  millesimal_fineness: 585,
  pure_gold_grams: 1.755,
  labor_mode: 'millesimal',
  labor_millesimal: 15,
};
const cashIn: ReceiptLine = { line_type: 'CASH', direction: 'IN', amount_tl: '12500.5' };
const cashOut: ReceiptLine = { line_type: 'CASH', direction: 'OUT', product_name: 'nakit ödeme', amount_tl: -0.001 };
const usdIn: ReceiptLine = { line_type: 'FOREX', direction: 'IN', forex_currency: 'USD', amount_forex: 500, forex_rate: '34.25' };
const eurOut: ReceiptLine = { line_type: 'FOREX', direction: 'OUT', forex_currency: 'EUR', amount_forex: 120 };
const balances = {
  prev_balance: [
    { unit: 'GOLD_HAS', balance: 12.5 },
    { unit: 'TRY', balance: -1500 },
    { unit: 'GBP', balance: 10 },
    { unit: 'USD', balance: 0.0004 },
  ],
  next_balance: [
    { unit: 'GOLD_HAS', balance: 20.363 },
    { unit: 'TRY', balance: -1500 },
    { unit: 'GBP', balance: 10 },
  ],
};

// One golden markup file per body rule and template; reviewed once by reading the text rendering.
const CASES: Array<{ name: string; data: Partial<TransactionReceiptData>; template?: 'A' | 'B'; lang?: 'tr' | 'en' }> = [
  { name: 'items-b', data: { lines: [bracelet, scrap], ...balances } },
  { name: 'items-a', data: { lines: [bracelet, scrap], ...balances }, template: 'A' },
  { name: 'items-en', data: { lines: [bracelet, scrap], ...balances, transaction_type_label: 'Gold received' }, lang: 'en' },
  {
    name: 'gold-conversion-cash-b',
    data: { tx_type: 'GOLD_TO_CASH', transaction_type_label: 'Altın → Nakit', lines: [{ ...scrap, labor_mode: 'direct' }, cashIn] },
  },
  {
    name: 'gold-conversion-forex-a',
    data: { tx_type: 'FOREX_TO_GOLD', lines: [{ ...bracelet, direction: 'OUT' }, usdIn] },
    template: 'A',
  },
  {
    name: 'instant-cash-to-gold-b',
    data: {
      tx_type: 'CASH_TO_GOLD',
      instant_conversion_rate: 3000,
      instant_conversion_source_amount: '4.25',
      lines: [{ ...cashIn, amount_tl: 12750 }],
    },
  },
  {
    name: 'forex-cash-b',
    data: { tx_type: 'TRY_TO_FOREX', lines: [{ ...usdIn, direction: 'IN' }, { ...cashIn, direction: 'OUT', amount_tl: 17125 }] },
  },
  { name: 'forex-cash-a', data: { tx_type: 'FOREX_TO_TRY', lines: [{ ...usdIn, direction: 'OUT' }, { ...cashIn, amount_tl: 17125 }] }, template: 'A' },
  { name: 'cash-b', data: { tx_type: 'CASH_RECEIVED', lines: [cashIn, cashOut], base_currency: 'USD' } },
  { name: 'forex-a', data: { tx_type: 'FOREX_RECEIVED', lines: [usdIn, eurOut], workshop_name: 'Kapalıçarşı\nAtölye 3' }, template: 'A' },
  {
    name: 'fine-under-threshold-b',
    data: { document_no: null, lines: [{ ...bracelet, pure_gold_grams: 0.004, labor_has_grams: 0.004, labor_mode: undefined }] },
  },
  {
    name: 'escaped-b',
    data: {
      company_name: 'A\\B|C{D}E"F`G^H_I~J',
      account_name: 'Ali\r\nVeli\t===',
      lines: [{ ...bracelet, product_name: 'yüzük | "22" {x} ^_^ ~\\`' }],
      date_label: '18.12.2026\n===',
    },
  },
];

describe('transaction receipt markup', () => {
  it.each(CASES)('$name', ({ name, data, template, lang }) => {
    expect_golden(`tx-${name}.receipt`, composeTransactionReceipt(receipt_data(data), template, lang, PRINTED_AT));
  });
});

describe('body rule', () => {
  const g = { line_type: 'GOLD' } as const;
  const c = { line_type: 'CASH' } as const;
  const f = { line_type: 'FOREX' } as const;
  it.each([
    ['GOLD_TO_FOREX', [g], 'goldConversion'],
    ['CASH_TO_GOLD', [c], 'goldConversion'],
    ['FREEFORM', [g, f], 'goldConversion'],
    ['FREEFORM', [g, c], 'goldConversion'],
    ['TRY_TO_FOREX', [f], 'forexCash'],
    ['FREEFORM', [c, f], 'forexCash'],
    ['FOREX_TO_BASE', [g, c], 'items'],
    ['CASH_GIVEN', [c, c], 'cash'],
    ['FOREX_GIVEN', [f], 'forex'],
    ['GOLD_GIVEN', [g], 'items'],
    ['GOLD_GIVEN', [], 'items'],
  ] as const)('%s with %j prints %s', (type, lines, kind) => {
    expect(body_kind(type, lines)).toBe(kind);
  });
});

describe('escaping', () => {
  it('puts a backslash before each of the nine markup characters and folds line breaks', () => {
    expect(esc('\\|{}"`^_~')).toBe('\\\\\\|\\{\\}\\"\\`\\^\\_\\~');
    expect(esc('a\r\nb\tc\n===')).toBe('a  b c ===');
    expect(esc(null)).toBe('');
  });
});

describe('receipt lines', () => {
  it('takes each gold line’s labour from the accrual child that names it', () => {
    const record = tx(
      'GOLD_GIVEN',
      [
        { id: 'l1', line_type: 'GOLD', direction: 'OUT', weight_grams: 5, millesimal_fineness: 916, pure_gold_grams: 4.58 },
        { id: 'l2', line_type: 'GOLD', direction: 'OUT', weight_grams: 2, millesimal_fineness: 585, pure_gold_grams: 1.17 },
        { id: 'l3', line_type: 'CASH', direction: 'IN', amount_tl: 100 },
      ],
      {
        children: [
          tx('LABOR_ACCRUAL', [{ id: 'c1', line_type: 'GOLD', direction: 'OUT', pure_gold_grams: 0.3, labor_type: 'mm', labor_rate: 60 }], {
            parent_tx_line_id: 'l2',
          }),
          tx('LABOR_ACCRUAL', [{ id: 'c2', line_type: 'GOLD', direction: 'OUT', pure_gold_grams: 0.5, labor_type: 'cm', quantity: 4, labor_rate: 2 }], {
            parent_tx_line_id: 'l1',
          }),
        ],
      },
    );
    const lines = receipt_lines(record);
    expect(lines.map((l) => [l.labor_mode, l.labor_has_grams, l.labor_quantity, l.labor_cm_per_piece, l.labor_millesimal])).toEqual([
      ['cm', 0.5, 4, 2, undefined],
      ['millesimal', 0.3, undefined, undefined, 60],
      [undefined, undefined, undefined, undefined, undefined],
    ]);
  });
});

describe('balances of a receipt opened from an account’s list', () => {
  // Newest first, as the list shows them; the service's figure is the balance after the top row.
  const page = [
    tx('CASH_RECEIVED', [{ id: 'a', line_type: 'CASH', direction: 'IN', amount_tl: 1000 }]),
    tx('FIRE_RECOVERY', [{ id: 'b', line_type: 'GOLD', direction: 'IN', pure_gold_grams: 2 }]),
    tx('GOLD_GIVEN', [{ id: 'c', line_type: 'GOLD', direction: 'OUT', weight_grams: 10, millesimal_fineness: 750 }], {
      children: [tx('LABOR_ACCRUAL', [{ id: 'd', line_type: 'GOLD', direction: 'IN', pure_gold_grams: 0.5 }])],
    }),
    tx('FOREX_RECEIVED', [{ id: 'e', line_type: 'FOREX', direction: 'IN', forex_currency: 'USD', amount_forex: 50 }]),
  ];
  const start = { gold_grams: 91, cash_tl: 800, cash_usd: 50, cash_eur: 0, cash_by_forex: { USD: 50, GBP: 7 } };
  const snapshots = [{ unit: 'EUR', balance: 3 }];
  const at = (i: number) => {
    const b = list_receipt_balances(page, i, start, snapshots, 'TRY');
    return Object.fromEntries(b.prev_balance.map((p, k) => [p.unit, [p.balance, b.next_balance[k]!.balance]]));
  };

  it('walks the page’s effects, gains counted the other way round and children under their own type', () => {
    expect(at(3)).toEqual({ GOLD_HAS: [100, 100], TRY: [-200, -200], USD: [0, 50], GBP: [7, 7], EUR: [3, 3] });
    // 7.5 fine given, 0.5 labour received back.
    expect(at(2)).toEqual({ GOLD_HAS: [100, 93], TRY: [-200, -200], USD: [50, 50], GBP: [7, 7], EUR: [3, 3] });
    // A recovery's IN line lowers the balance.
    expect(at(1)).toEqual({ GOLD_HAS: [93, 91], TRY: [-200, -200], USD: [50, 50], GBP: [7, 7], EUR: [3, 3] });
    expect(at(0)).toEqual({ GOLD_HAS: [91, 91], TRY: [-200, 800], USD: [50, 50], GBP: [7, 7], EUR: [3, 3] });
  });

  it('prints no balances without the service’s figure or outside the page', () => {
    expect(list_receipt_balances(page, 0, undefined, snapshots, 'TRY')).toEqual({ prev_balance: [], next_balance: [] });
    expect(list_receipt_balances(page, 9, start, snapshots, 'TRY')).toEqual({ prev_balance: [], next_balance: [] });
  });

  it('prints the walked balances on the receipt, lower units left out', () => {
    const b = list_receipt_balances(page, 1, start, [], 'TRY');
    const markup = composeTransactionReceipt(receipt_data({ tx_type: 'FIRE_RECOVERY', lines: receipt_lines(page[1]!), ...b }), 'B', 'tr', PRINTED_AT);
    expect_golden('tx-walk-back-b.receipt', markup);
  });
});
