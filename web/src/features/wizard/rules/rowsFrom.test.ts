import { describe, expect, it } from 'vitest';
import type { TransactionLine, TransactionRecord } from '../../../domain/transaction';
import { buildBulkTransactions } from './bulkRequest';
import { newEntryRow, type EntryRow } from './entryRow';
import { rowsFromCopiedTransaction, rowsFromTransaction, rowsFromWorkshopNotice } from './rowsFrom';

const tx = (type: string, lines: Array<Partial<TransactionLine>>, extra: Partial<TransactionRecord> = {}): TransactionRecord => ({
  id: 't1',
  type,
  account_id: 'a1',
  document_no: 42,
  created_at: '2026-12-17T22:30:00.000000Z',
  lines: lines.map((l, i) => ({ id: `l${i + 1}`, line_type: 'GOLD', direction: 'OUT', ...l }) as TransactionLine),
  children: [],
  ...extra,
});

const accrual = (parent: string, line: Partial<TransactionLine>): TransactionRecord =>
  tx('LABOR_ACCRUAL', [{ line_type: 'GOLD', ...line }], { id: `c-${parent}`, parent_tx_line_id: parent });

// The parts of a row the rules fill; ids are fresh each time.
const view = (rows: EntryRow[]) => rows.map(({ id: _id, ...rest }) => rest);

describe('rowsFromTransaction', () => {
  it('a spot buy with two gold lines and one cash line: two rows, the first with the cash', () => {
    const rows = rowsFromTransaction(
      tx('SPOT_BUY', [
        { product_name: 'Bilezik', millesimal_fineness: 916, weight_grams: '10.50', quantity: 2, direction: 'IN' },
        { product_name: 'Künye', weight_grams: 3 },
        { line_type: 'CASH', amount_tl: 30000 },
      ]),
    );
    expect(rows.map((r) => [r.productName, r.millesimal, r.weightGrams, r.quantity, r.amountTl, r.direction])).toEqual([
      ['Bilezik', '916', '10.5', '2', '30000', 'IN'],
      ['Künye', '916', '3', '', '', 'OUT'],
    ]);
  });

  it.each<[string, Partial<TransactionLine>, Pick<EntryRow, 'laborMode' | 'laborValue'>]>([
    ['per mille', { pure_gold_grams: 0.25, labor_type: 'mm', labor_rate: 25 }, { laborMode: 'millesimal', laborValue: '25' }],
    ['per piece', { pure_gold_grams: 0.6, labor_type: 'cm', labor_rate: 12, quantity: 5 }, { laborMode: 'cm', laborValue: '12' }],
    ['an accrual of no labour is not read', { pure_gold_grams: 0, labor_type: 'cm', labor_rate: 12 }, { laborMode: 'millesimal', laborValue: '' }],
  ])('labour from the accrual of the line: %s', (_what, line, labour) => {
    const saved = tx('GOLD_GIVEN', [{ product_name: 'Yüzük', millesimal_fineness: 585, weight_grams: 10 }]);
    const [r] = rowsFromTransaction(saved, [accrual('l1', line), accrual('other', { pure_gold_grams: 1, labor_type: 'mm', labor_rate: 99 })]);
    expect(r).toMatchObject(labour);
  });

  it('a forex-to-base conversion rebuilds its rate from the two sides', () => {
    const [r] = rowsFromTransaction(
      tx('FOREX_TO_BASE', [
        { line_type: 'FOREX', forex_currency: 'EUR', amount_forex: 100 },
        { line_type: 'CASH', amount_tl: 3456.78 },
      ]),
    );
    expect(r).toMatchObject({ millesimal: '1000', amountForex: '100.00', amountTl: '3456.78', forexRate: '34.57', currency: 'EUR', skipCounterLine: false });
  });

  it('an instant conversion comes back with its box ticked and without the note, so saving it again writes the note once', () => {
    const typed = { ...newEntryRow('a1', 'GOLD_TO_CASH', 'r'), weightGrams: '10', goldRate: '3000', amountTl: '30000', description: 'peşin', skipCounterLine: true };
    const [sent] = buildBulkTransactions([typed], 'GOLD_TO_CASH', 'a1', { week: { week: 1, year: 2026 } });
    const saved = tx('GOLD_TO_CASH', sent!.lines.map((l) => ({ ...l, direction: 'IN' }) as Partial<TransactionLine>), {
      is_instant_conversion: true,
      instant_conversion_rate: 3000,
      instant_conversion_source_amount: 10,
    });
    const [back] = rowsFromTransaction(saved);
    expect(back).toMatchObject({ weightGrams: '10.00', goldRate: '3000', amountTl: '30000.00', description: 'peşin', skipCounterLine: true });
    expect(buildBulkTransactions([back!], 'GOLD_TO_CASH', 'a1', { week: { week: 1, year: 2026 } })).toEqual([sent]);
  });

  it.each<[string, TransactionRecord, Partial<EntryRow>[]]>([
    ['forex lines', tx('FOREX_GIVEN', [{ line_type: 'FOREX', amount_forex: 5, forex_rate: 36 }]), [{ currency: 'USD', amountForex: '5', forexRate: '36' }]],
    ['cash lines', tx('CASH_GIVEN', [{ line_type: 'CASH', amount_tl: '12.50', product_name: 'Kira' }]), [{ amountTl: '12.5', productName: 'Kira' }]],
    ['no lines: one blank row', tx('SETTLEMENT', []), [{ productName: '', amountTl: '', txType: 'SETTLEMENT' }]],
  ])('%s', (_what, saved, rows) => {
    const got = rowsFromTransaction(saved);
    expect(got).toHaveLength(rows.length);
    rows.forEach((r, i) => expect(got[i]).toMatchObject(r));
  });
});

describe('rowsFromWorkshopNotice', () => {
  it('one row per movement, the week in the description, 750 for a missing fineness', () => {
    const rows = rowsFromWorkshopNotice('w1', 'GOLD_RECEIVED', {
      weekNumber: 51,
      weekYear: 2026,
      movements: [
        { product_name: 'Bilezik', weight_grams: 12.5, millesimal_fineness: 916, quantity: 3 },
        { product_name: 'Hurda', weight_grams: 0, millesimal_fineness: null },
      ],
    });
    expect(view(rows).map((r) => [r.productName, r.weightGrams, r.millesimal, r.quantity, r.description, r.accountId])).toEqual([
      ['Bilezik', '12.5', '916', '3', 'Atölye bildirimi H51/2026', 'w1'],
      ['Hurda', '', '750', '', 'Atölye bildirimi H51/2026', 'w1'],
    ]);
  });

  it('without movements one row from the single values, without a week the plain note', () => {
    const [r] = rowsFromWorkshopNotice('w1', 'GOLD_GIVEN', { productName: 'Tel', weightGrams: '4', millesimal: null });
    expect(r).toMatchObject({ productName: 'Tel', weightGrams: '4', millesimal: '750', description: 'Atölye bildirimi', txType: 'GOLD_GIVEN' });
  });
});

describe('rowsFromCopiedTransaction', () => {
  const source = tx(
    'GOLD_GIVEN',
    [
      { product_name: 'Yüzük', weight_grams: 4, quantity: 2, description: 'ön' },
      { line_type: 'CASH', amount_tl: 100, direction: 'IN' },
      { line_type: 'FOREX', amount_forex: 10, forex_rate: 35 },
    ],
    { document_no: null, children: [accrual('l1', { pure_gold_grams: 0.2, labor_type: 'cm', labor_rate: 10 })] },
  );

  it('gold, cash and forex rows in that order, each noting its source; no document reads "Belgesiz"', () => {
    const rows = rowsFromCopiedTransaction(source, 'b2', 'GOLD_GIVEN', 'Ayşe', 'Europe/Istanbul');
    const note = 'Kaynak: Ayşe - Belgesiz - 18.12.2026';
    expect(rows.map((r) => [r.accountId, r.millesimal, r.weightGrams, r.laborMode, r.laborValue, r.amountTl, r.amountForex, r.description])).toEqual([
      ['b2', '750', '4', 'cm', '10', '', '', `ön | ${note}`],
      ['b2', '', '', 'millesimal', '', '100', '', note],
      ['b2', '', '', 'millesimal', '', '', '10', note],
    ]);
  });

  it('a document number is noted, and no lines give one row with the note', () => {
    const rows = rowsFromCopiedTransaction(tx('SETTLEMENT', [], { document_no: 7 }), 'b2', 'SETTLEMENT', 'Ali', 'UTC');
    expect(view(rows)).toEqual([{ ...newEntryRow('b2', 'SETTLEMENT', 'x'), id: undefined, description: 'Kaynak: Ali - #7 - 17.12.2026' }].map(({ id: _id, ...r }) => r));
  });
});
