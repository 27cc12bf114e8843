import { describe, expect, it } from 'vitest';
import { currencyRateChips, goldRateChips, rateCellText, spotPrice, type BuySell } from './rateChips';

const live = { gramTry: 3000, gramTryBuying: 2990, gramTrySelling: 3010, gramUsd: 100, eurTry: 40 };

describe('gold-rate chips per fine gram', () => {
  it.each<[string, string, Partial<typeof live>, BuySell | null, BuySell | null]>([
    ['TRY takes the gram sides', 'TRY', {}, null, { buying: 2990, selling: 3010 }],
    ['TRY without sides takes the gram price', 'TRY', { gramTryBuying: null as never, gramTrySelling: null as never }, null, { buying: 3000, selling: 3000 }],
    ['USD divides crosswise by USD/TRY', 'USD', {}, { buying: 29.9, selling: 30.1 }, { buying: 2990 / 30.1, selling: 3010 / 29.9 }],
    ['USD/TRY unknown falls back to the gram prices’ ratio', 'USD', {}, null, { buying: 99.666_666_666_666_67, selling: 100.333_333_333_333_33 }],
    ['no dollar gram price and no USD/TRY: no chip', 'USD', { gramUsd: null as never }, null, null],
    ['another currency with its rates', 'GBP', {}, { buying: 38, selling: 40 }, { buying: 2990 / 40, selling: 3010 / 38 }],
    ['another currency without rates: no chip', 'GBP', {}, null, null],
    ['no live gold: no chip', 'TRY', { gramTry: null as never }, null, null],
  ])('%s', (_name, currency, over, rate, expected) => {
    const got = goldRateChips(currency, { ...live, ...over }, rate);
    if (expected === null) expect(got).toBeNull();
    else {
      expect(got!.buying).toBeCloseTo(expected.buying, 9);
      expect(got!.selling).toBeCloseTo(expected.selling, 9);
    }
  });
});

describe('currency-rate chips in the base currency', () => {
  const rates: Record<string, BuySell> = { USD: { buying: 30, selling: 31 }, EUR: { buying: 33, selling: 34 } };
  const rateOf = (code: string) => rates[code] ?? null;
  it.each<[string, string, BuySell | null]>([
    ['USD', 'TRY', { buying: 30, selling: 31 }],
    ['USD', 'USD', { buying: 1, selling: 1 }],
    ['USD', 'EUR', { buying: 30 / 34, selling: 31 / 33 }],
    ['GBP', 'TRY', null],
    ['USD', 'GBP', null],
  ])('%s in %s', (currency, base, expected) => {
    expect(currencyRateChips(currency, base, rateOf)).toEqual(expected);
  });
});

describe('the spot price and what a chip writes', () => {
  it.each<[string, number | null]>([
    ['TRY', 3000],
    ['USD', 100],
    ['EUR', 75],
    ['GBP', null],
  ])('spot in %s', (base, expected) => {
    expect(spotPrice(base, live)).toBe(expected);
  });

  it.each<[number, string]>([
    [2990.005, '2990.01'],
    [99.666666, '99.67'],
    [3000, '3000.00'],
  ])('%d is written as %s', (value, text) => {
    expect(rateCellText(value)).toBe(text);
  });
});
