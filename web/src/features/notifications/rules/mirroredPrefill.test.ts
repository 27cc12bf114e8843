import { describe, expect, it } from 'vitest';
import { setup_translations } from '../../../i18n';
import { mirroredPrefill } from './mirroredPrefill';

const tr = setup_translations().getFixedT('tr');

describe('mirrored partner entry', () => {
  it.each([
    ['GOLD_GIVEN', 'GOLD_RECEIVED'],
    ['INTERCOMPANY_LOSS_IN', 'INTERCOMPANY_LOSS_OUT'],
    ['FOREX_RECEIVED', 'FOREX_GIVEN'],
    ['SPOT_BUY', 'SPOT_BUY'],
  ])('%s mirrors to %s', (source, mirrored) => {
    expect(mirroredPrefill({ source_transaction_type: source }, 'acc', tr)?.txType).toBe(mirrored);
  });

  it('without a type there is nothing to fill', () => {
    expect(mirroredPrefill({ source_transaction_type: ' ' }, 'acc', tr)).toBeNull();
    expect(mirroredPrefill(null, 'acc', tr)).toBeNull();
  });

  it('one row per line, with the note; zero figures become empty', () => {
    const entry = mirroredPrefill(
      {
        source_transaction_type: 'GOLD_GIVEN',
        source_company_name: '  Yıldız Kuyum ',
        lines: [
          { line_type: 'GOLD', product_name: 'Bilezik', description: ' 22 ayar ', weight_grams: 12.5, millesimal_fineness: 916, quantity: 0, labor_type: 'cm', labor_rate: 1.5 },
          { line_type: 'GOLD', weight_grams: '3', labor_type: 'mm', labor_rate: 2 },
          { line_type: 'CASH', amount_tl: 1500 },
          { line_type: 'FOREX', forex_currency: 'EUR', amount_forex: 200 },
          'not a line',
        ],
      },
      'acc',
      tr,
    )!;
    expect(entry.note).toBe('Yıldız Kuyum bildirimi');
    expect(entry.rows).toEqual([
      { direction: 'IN', currency: 'USD', line_type: 'GOLD', product_name: 'Bilezik', description: '22 ayar — Yıldız Kuyum bildirimi', weight_grams: 12.5, millesimal_fineness: 916, quantity: '', labor_mode: 'cm', labor_rate: 1.5 },
      { direction: 'IN', currency: 'USD', line_type: 'GOLD', product_name: '', description: 'Yıldız Kuyum bildirimi', weight_grams: 3, millesimal_fineness: '', quantity: '', labor_mode: 'millesimal', labor_rate: 2 },
      { direction: 'IN', currency: 'USD', line_type: 'CASH', product_name: '', description: 'Yıldız Kuyum bildirimi', amount: 1500 },
      { direction: 'IN', currency: 'USD', line_type: 'FOREX', product_name: '', description: 'Yıldız Kuyum bildirimi', forex_currency: 'EUR', amount: 200 },
    ]);
  });

  it.each([
    ['tr', ' Yıldız Kuyum ', 'Yıldız Kuyum bildirimi'],
    ['en', 'Yıldız Kuyum', 'Notice from Yıldız Kuyum'],
    ['az', 'Yıldız Kuyum', 'Yıldız Kuyum bildirişi'],
    ['en', '  ', 'Connection notice'],
    ['az', undefined, 'Bağlantı bildirişi'],
  ])('the note in %s for the source %j', (language, source, note) => {
    expect(mirroredPrefill({ source_transaction_type: 'CASH_GIVEN', source_company_name: source }, 'acc', setup_translations().getFixedT(language))!.note).toBe(note);
  });

  it('without lines, one row with the connection notice', () => {
    expect(mirroredPrefill({ source_transaction_type: 'CASH_GIVEN' }, 'acc', tr)!.rows).toEqual([
      { direction: 'IN', currency: 'USD', product_name: '', description: 'Bağlantı bildirimi' },
    ]);
  });
});
