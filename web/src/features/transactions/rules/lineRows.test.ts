import { describe, expect, it } from 'vitest';
import type { TransactionLine, TransactionRecord } from '../../../domain/transaction';
import { lineSections } from './lineRows';

let n = 0;
const line = (l: Partial<TransactionLine> & Pick<TransactionLine, 'line_type' | 'direction'>): TransactionLine => ({ id: `l${++n}`, ...l });
const tx = (type: string, lines: TransactionLine[], extra: Partial<TransactionRecord> = {}): TransactionRecord => ({
  id: `t${++n}`, type, account_id: 'a', document_no: 1, created_at: '2026-12-17T07:00:00Z', lines, ...extra,
});
const view = (record: TransactionRecord) =>
  lineSections(record, { base: 'TRY' }).map((s) => ({ layout: s.layout, rows: s.rows, footer: s.footer.map((f) => f.cells) }));

describe('lines of an expanded record', () => {
  const bilezik = line({ line_type: 'GOLD', direction: 'OUT', weight_grams: 10, millesimal_fineness: 750, quantity: 2, product_name: 'Bilezik' });
  const accrual = tx('LABOR_ACCRUAL', [line({ line_type: 'GOLD', direction: 'OUT', pure_gold_grams: 0.5, labor_type: 'cm', labor_rate: 12 })], { parent_tx_line_id: bilezik.id });

  it.each([
    ['gold with labour from its accrual, the Σ row and the cash row',
      tx('GOLD_GIVEN', [bilezik, line({ line_type: 'CASH', direction: 'IN', amount_tl: 250 }), line({ line_type: 'CASH', direction: 'IN', amount_tl: '50.5' })], { children: [accrual] }),
      [{ layout: 'gold',
        rows: [['Bilezik', '10,00', '750,00‰', '7,50', '2,00', '12,00 CM', '0,50', '8,00', '—']],
        footer: [['10,00', '', '7,50', '2,00', '', '0,50', '8,00', ''], ['₺300,50']] }]],
    ['cash only', tx('CASH_RECEIVED', [line({ line_type: 'CASH', direction: 'IN', amount_tl: 1234.5, description: 'peşin' })]),
      [{ layout: 'cash', rows: [['—', '₺1.234,50', 'peşin']], footer: [] }]],
    ['forex of a record that is no conversion', tx('FOREX_RECEIVED', [line({ line_type: 'FOREX', direction: 'IN', amount_forex: 100, forex_currency: 'USD' })]),
      [{ layout: 'forex', rows: [['—', 'USD', '100,00', '—', '—']], footer: [] }]],
    ['cash to gold: the cash on the first row, the fine grams last, the rate implied',
      tx('CASH_TO_GOLD', [line({ line_type: 'GOLD', direction: 'IN', pure_gold_grams: 2 }), line({ line_type: 'CASH', direction: 'OUT', amount_tl: 6000 })]),
      [{ layout: 'cashGold', rows: [['—', '₺', '₺6.000,00', '3.000,00', '2,00 has', '—']], footer: [] }]],
    ['gold to forex, a gold line going out', tx('GOLD_TO_FOREX', [line({ line_type: 'GOLD', direction: 'OUT', pure_gold_grams: 1 }), line({ line_type: 'FOREX', direction: 'IN', amount_forex: 80, forex_currency: 'USD' })]),
      [{ layout: 'forexGold', rows: [['—', 'Gr', '1,00', '80,00', '80,00 USD', '—']], footer: [] }]],
    ['forex to gold, a gold line coming in', tx('FOREX_TO_GOLD', [line({ line_type: 'GOLD', direction: 'IN', pure_gold_grams: 1 }), line({ line_type: 'FOREX', direction: 'OUT', amount_forex: 80, forex_currency: 'EUR' })]),
      [{ layout: 'forexGold', rows: [['—', 'EUR', '80,00', '80,00', '1,00 has', '—']], footer: [] }]],
    ['selling forex for the base: forex amount, then the base amount', tx('FOREX_TO_BASE', [line({ line_type: 'FOREX', direction: 'OUT', amount_forex: 10, forex_currency: 'USD', forex_rate: 35 }), line({ line_type: 'CASH', direction: 'IN', amount_tl: 350 })]),
      [{ layout: 'exchange', rows: [['—', 'USD', '10,00', '35,00', '₺350,00', '—']], footer: [] }]],
    ['an instant exchange without its cash line takes the left-out side from the rate', tx('BASE_TO_FOREX', [line({ line_type: 'FOREX', direction: 'IN', amount_forex: 10, forex_currency: 'USD', forex_rate: 35 })], { is_instant_conversion: true }),
      [{ layout: 'exchange', rows: [['—', 'USD', '₺350,00', '35,00', '10,00 USD', '—']], footer: [] }]],
  ])('%s', (_name, record, expected) => {
    expect(view(record)).toEqual(expected);
  });
});
