import { describe, expect, it } from 'vitest';
import type { TransactionLine } from './transaction';
import { DOMAIN_TRANSLATION_KEYS } from './translationKeys';
import {
  conversionRateField,
  conversionTargetWord,
  deriveLeftOutSide,
  headlineAmount,
  isConversionType,
  isCurrencyExchangeType,
  isForexBuyType,
  isForexSellType,
  isGoldBearingType,
  isGoldGivenType,
  isGoldReceivedType,
  isGoldWeightType,
  isIntercompanyType,
  isNotEnteredByHand,
  isRetiredType,
  leftOutWizardField,
  pickerTypes,
  rebuildConversion,
  sideLeftOut,
} from './txTypes';

describe('type families', () => {
  it('SETTLEMENT is both a gold-received and a gold-given type', () => {
    expect(isGoldReceivedType('SETTLEMENT')).toBe(true);
    expect(isGoldGivenType('SETTLEMENT')).toBe(true);
  });

  it.each([
    ['INTERCOMPANY_LOSS_IN', { goldWeight: true, intercompany: true, goldBearing: true, conversion: false }],
    ['FOREX_TO_GOLD', { goldWeight: false, intercompany: false, goldBearing: true, conversion: true }],
    ['SPOT_SELL', { goldWeight: false, intercompany: false, goldBearing: true, conversion: false }],
    ['CASH_RECEIVED', { goldWeight: false, intercompany: false, goldBearing: false, conversion: false }],
    ['WORKSHOP_FIRE_RECOVERY', { goldWeight: true, intercompany: false, goldBearing: true, conversion: false }],
    ['TRY_TO_FOREX', { goldWeight: false, intercompany: false, goldBearing: false, conversion: true }],
  ])('%s', (type, f) => {
    expect({
      goldWeight: isGoldWeightType(type),
      intercompany: isIntercompanyType(type),
      goldBearing: isGoldBearingType(type),
      conversion: isConversionType(type),
    }).toEqual(f);
  });

  it('a missing type belongs to no family', () => {
    for (const test of [isGoldReceivedType, isConversionType, isRetiredType, isGoldBearingType]) {
      expect(test(null)).toBe(false);
      expect(test(undefined)).toBe(false);
      expect(test('')).toBe(false);
    }
  });

  it('tells the two directions of a currency exchange apart', () => {
    expect(['FOREX_TO_BASE', 'FOREX_TO_TRY'].every(isForexSellType)).toBe(true);
    expect(['BASE_TO_FOREX', 'TRY_TO_FOREX'].every(isForexBuyType)).toBe(true);
    expect(isForexSellType('BASE_TO_FOREX')).toBe(false);
    expect(isCurrencyExchangeType('FOREX_TO_GOLD')).toBe(false);
  });
});

describe('type picker', () => {
  const active = ['GOLD_RECEIVED', 'GOLD_GIVEN', 'TRY_TO_FOREX', 'BASE_TO_FOREX', 'SETTLEMENT', 'EXPENSE_ENTRY', 'CASH_RECEIVED'];
  const map = [
    { account_type_code: 'EXPENSE', transaction_type_code: 'EXPENSE_ENTRY', priority: 1 },
    { account_type_code: 'CUSTOMER', transaction_type_code: 'CASH_RECEIVED', priority: 3 },
    { account_type_code: 'CUSTOMER', transaction_type_code: 'GOLD_RECEIVED', priority: 1 },
    { account_type_code: 'CUSTOMER', transaction_type_code: 'TRY_TO_FOREX', priority: 2 },
    { account_type_code: 'CUSTOMER', transaction_type_code: 'SETTLEMENT', priority: 4 },
    { account_type_code: 'CUSTOMER', transaction_type_code: 'FOREX_GIVEN', priority: 0 },
  ];

  it('without an account type offers active types less retired and not-by-hand ones', () => {
    expect(pickerTypes(active)).toEqual(['GOLD_RECEIVED', 'GOLD_GIVEN', 'BASE_TO_FOREX', 'CASH_RECEIVED']);
  });

  it('with an account type offers its allowed active types by priority, less retired ones', () => {
    expect(pickerTypes(active, 'CUSTOMER', map)).toEqual(['GOLD_RECEIVED', 'CASH_RECEIVED', 'SETTLEMENT']);
    expect(pickerTypes(active, 'EXPENSE', map)).toEqual(['EXPENSE_ENTRY']);
    expect(pickerTypes(active, 'BANK', map)).toEqual([]);
  });

  it('never offers TRY_TO_FOREX', () => {
    expect(isRetiredType('TRY_TO_FOREX')).toBe(true);
    expect(isNotEnteredByHand('TRY_TO_FOREX')).toBe(false);
  });
});

describe('conversion sides', () => {
  it.each([
    ['CASH_TO_GOLD', 'cash', 'has altına', 'goldRate'],
    ['GOLD_TO_CASH', 'gold', 'nakde', 'goldRate'],
    ['FOREX_TO_GOLD', 'forex', 'has altına', 'forexRate'],
    ['GOLD_TO_FOREX', 'gold', 'dövize', 'forexRate'],
    ['TRY_TO_FOREX', 'cash', 'dövize', 'forexRate'],
    ['FOREX_TO_TRY', 'forex', 'nakde', 'forexRate'],
    ['BASE_TO_FOREX', 'cash', 'dövize', 'forexRate'],
    ['FOREX_TO_BASE', 'forex', 'nakde', 'forexRate'],
  ])('%s leaves out %s ("%s"), rate in %s', (type, side, word, rateField) => {
    expect(sideLeftOut(type, true)).toBe(side);
    expect(sideLeftOut(type, false)).toBeNull();
    expect(DOMAIN_TRANSLATION_KEYS[conversionTargetWord(type)!]).toBe(word);
    expect(conversionRateField(type)).toBe(rateField);
  });

  it('no side is left out of a type that is no conversion', () => {
    expect(sideLeftOut('GOLD_RECEIVED', true)).toBeNull();
    expect(conversionTargetWord('GOLD_RECEIVED')).toBeNull();
  });

  it('names the wizard field of each left-out side', () => {
    expect(['gold', 'cash', 'forex'].map((s) => leftOutWizardField(s as never))).toEqual(['weightGrams', 'amountTl', 'amountForex']);
  });
});

describe('deriveLeftOutSide', () => {
  it.each([
    ['GOLD_TO_CASH at 3000 with cash 30000', 'GOLD_TO_CASH', 3000, { amountTl: 30000 }, { side: 'gold', amount: 10 }],
    ['GOLD_TO_CASH at rate 0', 'GOLD_TO_CASH', 0, { amountTl: 30000 }, null],
    ['CASH_TO_GOLD at 2950.5 with gold 2', 'CASH_TO_GOLD', 2950.5, { pureGrams: 2 }, { side: 'cash', amount: 5901 }],
    ['FOREX_TO_BASE at 34.57 with cash 1000', 'FOREX_TO_BASE', 34.57, { amountTl: 1000 }, { side: 'forex', amount: 28.93 }],
    ['BASE_TO_FOREX at 34.5 with forex 100', 'BASE_TO_FOREX', '34.5', { amountForex: '100' }, { side: 'cash', amount: 3450 }],
    ['grams rounded to two decimals', 'GOLD_TO_FOREX', 3, { amountForex: 10 }, { side: 'gold', amount: 3.33 }],
    ['halves round up exactly', 'CASH_TO_GOLD', 1.005, { pureGrams: 1 }, { side: 'cash', amount: 1.01 }],
    ['left-out side already has an amount', 'GOLD_TO_CASH', 3000, { amountTl: 30000, pureGrams: 9 }, null],
    ['other side missing', 'GOLD_TO_CASH', 3000, { amountTl: '' }, null],
    ['no rate', 'GOLD_TO_CASH', undefined, { amountTl: 30000 }, null],
    ['no conversion', 'GOLD_RECEIVED', 3000, { amountTl: 30000 }, null],
  ])('%s', (_name, type, rate, amounts, expected) => {
    expect(deriveLeftOutSide(type, rate, amounts)).toEqual(expected);
  });
});

describe('rebuildConversion', () => {
  it('rebuilds the implied rate of a saved FOREX_TO_BASE', () => {
    expect(rebuildConversion('FOREX_TO_BASE', false, null, { amountForex: 100, amountTl: 3456.78 }, null, null)).toEqual({
      pureGrams: null,
      amountTl: 3456.78,
      amountForex: 100,
      rate: 34.57,
      leftOutSide: null,
      skipCounterLine: false,
    });
  });

  it('prefers the line rate, then the implied rate, then the default', () => {
    const amounts = { amountForex: 100, amountTl: 3456.78 };
    expect(rebuildConversion('FOREX_TO_BASE', false, 30, amounts, 35, null).rate).toBe(35);
    expect(rebuildConversion('FOREX_TO_BASE', false, 30, amounts, null, null).rate).toBe(34.57);
    expect(rebuildConversion('FOREX_TO_BASE', false, 30, { amountTl: 3456.78 }, null, null).rate).toBe(30);
    expect(rebuildConversion('FOREX_TO_BASE', false, null, { amountTl: 3456.78 }, null, null).rate).toBeNull();
  });

  it('an instant conversion takes the stored left-out amount, else derives it', () => {
    expect(rebuildConversion('GOLD_TO_CASH', true, 3000, { amountTl: 30000 }, null, 10.5)).toMatchObject({
      pureGrams: 10.5,
      rate: 3000,
      leftOutSide: 'gold',
      skipCounterLine: true,
    });
    expect(rebuildConversion('GOLD_TO_CASH', true, 3000, { amountTl: 30000 }, null, null)).toMatchObject({
      pureGrams: 10,
      leftOutSide: 'gold',
    });
  });

  it('returns a type that is no conversion unchanged', () => {
    expect(rebuildConversion('GOLD_RECEIVED', true, 3000, { pureGrams: 2 }, 5, 7)).toEqual({
      pureGrams: 2,
      amountTl: null,
      amountForex: null,
      rate: null,
      leftOutSide: null,
      skipCounterLine: false,
    });
  });
});

describe('headlineAmount', () => {
  const gold = (weight: number | null, fine: number | null): TransactionLine => ({
    id: 'g',
    line_type: 'GOLD',
    direction: 'IN',
    weight_grams: weight,
    pure_gold_grams: fine,
  });
  const cash = (amount: number): TransactionLine => ({ id: 'c', line_type: 'CASH', direction: 'IN', amount_tl: amount });

  it.each([
    ['fine grams of the gold lines', [gold(10, 7.5), gold(2, '1.83' as never)], { kind: 'fine', amount: 9.33 }],
    ['gross grams when no fine grams', [gold(12.5, null), cash(100)], { kind: 'gross', amount: 12.5 }],
    ['cash when the gold lines weigh nothing', [gold(0, 0), cash(100), cash(0.1)], { kind: 'cash', amount: 100.1 }],
    ['cash of a cash-only transaction', [cash(250)], { kind: 'cash', amount: 250 }],
    ['none for forex only', [{ id: 'f', line_type: 'FOREX', direction: 'IN', amount_forex: 5 } as TransactionLine], null],
    ['none without lines', [], null],
  ])('%s', (_name, lines, expected) => {
    expect(headlineAmount(lines)).toEqual(expected);
  });
});

