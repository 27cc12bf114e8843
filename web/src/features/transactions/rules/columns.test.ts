import { describe, expect, it } from 'vitest';
import type { TransactionLine, TransactionRecord } from '../../../domain/transaction';
import { amountCell, balanceCell, compareDocumentNo, fineCell, laborCell, rowDirection, sortPage, totalFineCell } from './columns';

let n = 0;
const line = (l: Partial<TransactionLine> & Pick<TransactionLine, 'line_type' | 'direction'>): TransactionLine => ({ id: `l${++n}`, ...l });
const gold = (direction: 'IN' | 'OUT', weight: number | string | null, fineness?: number | null, pure?: number | string | null) =>
  line({ line_type: 'GOLD', direction, weight_grams: weight, millesimal_fineness: fineness ?? null, pure_gold_grams: pure ?? null });
const cash = (direction: 'IN' | 'OUT', amount: number | string) => line({ line_type: 'CASH', direction, amount_tl: amount });
const forex = (direction: 'IN' | 'OUT', amount: number, currency = 'USD') => line({ line_type: 'FOREX', direction, amount_forex: amount, forex_currency: currency });
const tx = (t: Partial<TransactionRecord> = {}): TransactionRecord => ({
  id: `t${++n}`, type: 'GOLD_GIVEN', account_id: 'a', document_no: 1, created_at: '2026-12-17T07:00:00Z', lines: [], ...t,
});
const accrual = (parentLine: string, grams: number | string, extra: Partial<TransactionRecord> = {}) =>
  tx({ type: 'LABOR_ACCRUAL', parent_tx_line_id: parentLine, lines: [line({ line_type: 'GOLD', direction: 'OUT', pure_gold_grams: grams })], ...extra });

describe('column values', () => {
  const g1 = gold('OUT', 10, 750);
  const g2 = gold('OUT', '5.5', null, '5.5');
  const withLabor = tx({ lines: [g1, g2], children: [accrual(g1.id, '0.25'), accrual(g2.id, 0.5), tx({ type: 'EXPENSE_ENTRY', lines: [gold('OUT', 99)] })] });
  it.each([
    // [name, record, amount, fine, labour, total fine]
    ['gold lines: weights summed, fine from fineness or its own figure, labour from accrual children only', withLabor,
      { kind: 'grams', value: 15.5 }, 13, 0.75, 13.75],
    ['a gold line without weight counts its fine grams as amount', tx({ lines: [gold('IN', null, null, 2)] }), { kind: 'grams', value: 2 }, 2, null, 2],
    ['a gold line with weight only counts the weight as fine', tx({ lines: [gold('IN', 3)] }), { kind: 'grams', value: 3 }, 3, null, 3],
    ['a child record shows no labour', tx({ parent_id: 'p', lines: [g1], children: [accrual(g1.id, 1)] }), { kind: 'grams', value: 10 }, 7.5, null, 7.5],
    ['forex: the first forex line in its currency', tx({ type: 'FOREX_RECEIVED', lines: [forex('IN', 100, 'EUR'), forex('IN', 5)] }),
      { kind: 'forex', value: 100, currency: 'EUR' }, null, null, null],
    ['cash: the sum of the cash lines', tx({ type: 'CASH_RECEIVED', lines: [cash('IN', '100.10'), cash('IN', 0.2)] }), { kind: 'cash', value: 100.3 }, null, null, null],
    ['no lines: dashes', tx({ lines: [] }), null, null, null, null],
    ['a total fine not above 0.0005 is a dash', tx({ lines: [gold('IN', null, null, '0.0005')] }), { kind: 'grams', value: 0.0005 }, 0.0005, null, null],
  ])('%s', (_name, record, amount, fine, labor, total) => {
    expect([amountCell(record), fineCell(record), laborCell(record), totalFineCell(record)]).toEqual([amount, fine, labor, total]);
  });

  it.each([
    // stored from the company's side: the account owing 12.345 g is shown as +12.35
    [-12.345, { value: 12.35, tone: 'positive' }],
    [4.2, { value: -4.2, tone: 'negative' }],
    ['0.0009', { value: 0, tone: 'positive' }],
    [-0.001, { value: 0, tone: 'positive' }],
    [null, { value: 0, tone: 'positive' }],
  ])('balance of %s', (goldGrams, cell) => {
    expect(balanceCell(tx({ balance_after: { gold_grams: goldGrams } }))).toEqual(cell);
  });
});

describe('row direction', () => {
  it.each([
    ['a conversion has none even with gold lines', tx({ type: 'CASH_TO_GOLD', lines: [gold('IN', 1, 1000)] }), null],
    ['a spot trade has none', tx({ type: 'SPOT_SELL', lines: [gold('OUT', 1, 1000)] }), null],
    ['fire recovery counts as in whatever its lines', tx({ type: 'FIRE_RECOVERY', lines: [gold('OUT', 5, 1000)] }), 'in'],
    ['expense gain counts as in', tx({ type: 'EXPENSE_GAIN', lines: [] }), 'in'],
    ['gold decides by fine grams, not weight', tx({ lines: [gold('IN', 10, 333), gold('OUT', 5, 1000)] }), 'out'],
    ['an even gold balance reads as in', tx({ lines: [gold('IN', 2, 1000), gold('OUT', 2, 1000)] }), 'in'],
    ['gold before cash', tx({ lines: [gold('OUT', 1, 1000), cash('IN', 5000)] }), 'out'],
    ['forex before cash', tx({ type: 'FOREX_GIVEN', lines: [forex('OUT', 10), cash('IN', 500)] }), 'out'],
    ['cash alone', tx({ type: 'CASH_RECEIVED', lines: [cash('IN', 5)] }), 'in'],
    ['no lines: none', tx({ lines: [] }), null],
    ['forex to gold is not among the undirected types', tx({ type: 'FOREX_TO_GOLD', lines: [gold('IN', 1, 1000), forex('OUT', 80)] }), 'in'],
  ])('%s', (_name, record, expected) => {
    expect(rowDirection(record)).toBe(expected);
  });
});

describe('sorting the loaded page', () => {
  const rows = [
    tx({ id: 'none', document_no: null, type: 'GOLD_GIVEN', created_at: '2026-12-17T09:00:00Z' }),
    tx({ id: 'ten', document_no: 10, type: 'CASH_RECEIVED', created_at: '2026-12-17T08:00:00Z' }),
    tx({ id: 'two', document_no: 2, type: 'GOLD_RECEIVED', created_at: '2026-12-17T10:00:00Z' }),
  ];
  const label = (code: string) => ({ GOLD_GIVEN: 'Çıkış', CASH_RECEIVED: 'Ödeme', GOLD_RECEIVED: 'Cari' })[code] ?? code;
  const ids = (sorting: { id: string; desc: boolean }[]) => sortPage(rows, sorting, label).map((r) => r.id);
  it.each([
    ['no sorting keeps the service order', [], ['none', 'ten', 'two']],
    ['document number ascending: a record without one comes last', [{ id: 'documentNo', desc: false }], ['two', 'ten', 'none']],
    ['document number descending: it counts as larger than any', [{ id: 'documentNo', desc: true }], ['none', 'ten', 'two']],
    ['time', [{ id: 'dateTime', desc: false }], ['ten', 'none', 'two']],
    // Turkish collation puts Ç after C and before D
    ['type label in Turkish order', [{ id: 'type', desc: false }], ['two', 'none', 'ten']],
  ])('%s', (_name, sorting, expected) => {
    expect(ids(sorting)).toEqual(expected);
  });

  it('compares numbers as numbers, not as texts', () => {
    expect(compareDocumentNo({ document_no: 9 }, { document_no: 10 })).toBeLessThan(0);
  });
});
