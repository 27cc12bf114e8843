import { describe, expect, it } from 'vitest';
import { isRowBlank, isRowValid, newEntryRow, rowFineGrams, rowLaborGrams, type EntryRow } from './entryRow';

const row = (type: string, fields: Partial<EntryRow> = {}): EntryRow => ({ ...newEntryRow('a1', type, 'r1'), ...fields });

describe('row figures', () => {
  it.each([
    ['10 g at 750', { weightGrams: '10', millesimal: '750' }, '7.5'],
    ['fineness typed with a comma', { weightGrams: '2', millesimal: '916,5' }, '1.833'],
    ['Turkish thousands', { weightGrams: '1.234,5', millesimal: '1000' }, '1234.5'],
    ['no fineness', { weightGrams: '10', millesimal: '' }, '0'],
    ['unreadable weight', { weightGrams: 'abc', millesimal: '750' }, '0'],
  ])('fine grams: %s', (_what, fields, fine) => {
    expect(rowFineGrams(row('GOLD_GIVEN', fields)).toFixed()).toBe(fine);
  });

  it.each([
    ['cm: 5 pieces at 12', { laborMode: 'cm', quantity: '5', laborValue: '12' }, '0.6'],
    ['cm without pieces', { laborMode: 'cm', quantity: '', laborValue: '12' }, '0'],
    ['cm with 2.9 pieces counts 2', { laborMode: 'cm', quantity: '2.9', laborValue: '10' }, '0.2'],
    ['millesimal: 10 g at 25', { laborMode: 'millesimal', weightGrams: '10', laborValue: '25' }, '0.25'],
    ['millesimal without weight', { laborMode: 'millesimal', weightGrams: '', laborValue: '25' }, '0'],
    ['rate 0', { laborMode: 'millesimal', weightGrams: '10', laborValue: '0' }, '0'],
  ] as const)('labour fine grams: %s', (_what, fields, fine) => {
    expect(rowLaborGrams(row('GOLD_GIVEN', fields)).toFixed()).toBe(fine);
  });
});

describe('isRowValid', () => {
  const gold = { productName: 'Bilezik', weightGrams: '10', millesimal: '750' };
  it.each<[string, EntryRow, boolean]>([
    ['gold with product, weight and fineness', row('GOLD_GIVEN', gold), true],
    ['gold without product', row('GOLD_GIVEN', { ...gold, productName: '  ' }), false],
    ['workshop fire needs no product', row('WORKSHOP_FIRE_LOSS', { ...gold, productName: '' }), true],
    ['gold without fineness', row('GOLD_RECEIVED', { ...gold, millesimal: '' }), false],
    ['cm without pieces', row('GOLD_GIVEN', { ...gold, laborMode: 'cm', quantity: '0' }), false],
    ['cm with pieces', row('GOLD_GIVEN', { ...gold, laborMode: 'cm', quantity: '3' }), true],
    ['spot buy without cash', row('SPOT_BUY', gold), false],
    ['spot buy with cash', row('SPOT_BUY', { ...gold, amountTl: '30000' }), true],
    ['cash received of 0', row('CASH_RECEIVED', { amountTl: '0' }), false],
    ['cash received', row('CASH_RECEIVED', { amountTl: '150' }), true],
    ['forex given', row('FOREX_GIVEN', { amountForex: '10' }), true],
    ['forex to base without rate', row('FOREX_TO_BASE', { amountForex: '100' }), false],
    ['base to forex', row('BASE_TO_FOREX', { amountForex: '100', forexRate: '34.5' }), true],
    ['cash to gold', row('CASH_TO_GOLD', { amountTl: '5901', goldRate: '2950.5' }), true],
    ['cash to gold without rate', row('CASH_TO_GOLD', { amountTl: '5901' }), false],
    ['gold to cash', row('GOLD_TO_CASH', { weightGrams: '10', goldRate: '3000' }), true],
    ['forex to gold', row('FOREX_TO_GOLD', { amountForex: '100', forexRate: '0.02' }), true],
    ['gold to forex without weight', row('GOLD_TO_FOREX', { forexRate: '50' }), false],
    // An amount alone would send a transaction without lines.
    ['expense with only an amount', row('EXPENSE_ENTRY', { amountTl: '250' }), false],
    ['expense with fine grams', row('EXPENSE_GAIN', { weightGrams: '0.5' }), true],
    ['settlement sends no lines', row('SETTLEMENT'), true],
    ['free-form', row('FREEFORM'), true],
    ['labour accrual by hand', row('LABOR_ACCRUAL', gold), false],
    ['no type', row('', gold), false],
  ])('%s', (_what, r, valid) => {
    expect(isRowValid(r)).toBe(valid);
  });
});

describe('isRowBlank', () => {
  it.each<[string, Partial<EntryRow>, boolean]>([
    ['new row', {}, true],
    ['fineness and currency alone', { millesimal: '750', currency: 'EUR' }, true],
    ['a zero weight', { weightGrams: '0' }, true],
    ['a description', { description: 'not' }, false],
    ['a forex rate', { forexRate: '34' }, false],
  ])('%s', (_what, fields, blank) => {
    expect(isRowBlank(row('GOLD_GIVEN', fields))).toBe(blank);
  });
});
