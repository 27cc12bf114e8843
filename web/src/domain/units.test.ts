import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { Decimal } from './decimal';
import {
  KARAT_BANDS,
  baseCurrencyOf,
  baseCurrencyWord,
  clampFinenessOnBlur,
  compareBalanceUnits,
  fineGrams,
  finenessFromGrams,
  gramsForAmount,
  isFinenessAccepted,
  karatBandLabel,
  karatBandOf,
  karatBandValueText,
  orderCurrencies,
  remainder,
  roundTo3,
} from './units';

describe('fine gold arithmetic', () => {
  it.each([
    [10, 750, 7.5],
    ['12.3', '916.5', 11.27295],
    [0.1, 0.3, 0.00003],
    [10, 0, 0],
    [0, 750, 0],
    [-5, 750, 0],
    ['', 750, 0],
    ['abc', 750, 0],
    ['5 gr', '585', 2.925],
  ])('fineGrams(%s, %s) = %s', (w, f, expected) => {
    expect(fineGrams(w, f)).toBe(expected);
  });

  it('the integer path and the decimal path agree', () => {
    fc.assert(
      fc.property(
        fc.oneof(fc.double({ min: 0, max: 1e7, noNaN: true }), fc.integer({ min: 0, max: 1e9 }).map((n) => n / 1000)),
        fc.oneof(fc.double({ min: 0, max: 1000, noNaN: true }), fc.integer({ min: 0, max: 10000 }).map((n) => n / 10)),
        (w, f) => {
        const expected = w > 0 && f > 0 ? new Decimal(w).times(f).dividedBy(1000).toNumber() : 0;
        expect(fineGrams(w, f)).toBe(expected);
        expect(fineGrams(String(w), String(f))).toBe(expected);
        },
      ),
      { numRuns: 2000 },
    );
  });

  it.each([
    [7.5, 10, 750],
    [1, 3, 333.333],
    [2, 3, 666.667],
    [0, 10, 0],
    [5, -1, 0],
    [Number.POSITIVE_INFINITY, 10, 0],
  ])('finenessFromGrams(%s, %s) = %s', (fine, gross, expected) => {
    expect(finenessFromGrams(fine, gross)).toBe(expected);
  });

  it.each([
    [10000, 3000, 3.333],
    [1000.5, 1000, 1.001],
    [0, 3000, 0],
    [100, 0, 0],
  ])('gramsForAmount(%s, %s) = %s', (amount, price, expected) => {
    expect(gramsForAmount(amount, price)).toBe(expected);
  });

  it.each([
    [10, 3.3335, 6.667],
    [1.0005, 0, 1.001],
    [5, Number.NaN, 5],
    [Number.NaN, 3, 0],
    [3, 3.0001, 0],
  ])('remainder(%s, %s) = %s', (needed, given, expected) => {
    const r = remainder(needed, given);
    expect(r).toBe(expected);
    expect(Object.is(r, -0)).toBe(false);
  });

  it('three-decimal rounding is 0 for a non-finite value and never −0', () => {
    expect(roundTo3(Number.NaN)).toBe(0);
    expect(Object.is(roundTo3(-0.0001), -0)).toBe(false);
    expect(roundTo3(2.0005)).toBe(2.001);
  });
});

describe('fineness field', () => {
  it.each([
    ['0', false],
    ['', false],
    ['abc', false],
    ['1000.5', false],
    ['1000', true],
    ['1', true],
    ['916.5', true],
    ['0,5', false],
    ['750abc', true],
  ])('"%s" accepted: %s', (text, accepted) => {
    expect(isFinenessAccepted(text)).toBe(accepted);
  });

  it.each([
    ['0.5', '1'],
    ['1200', '1000'],
    ['916', '916'],
    ['abc', 'abc'],
    ['', ''],
  ])('leaving the field with "%s" gives "%s"', (text, expected) => {
    expect(clampFinenessOnBlur(text)).toBe(expected);
  });
});

describe('karat bands', () => {
  it.each([
    [333, '8A'],
    [585, '14A'],
    [750, '18A'],
    [875, '21A'],
    [916, '22A'],
    [995, 'HAS'],
    [999.9, 'HAS'],
    [1000, 'HAS'],
    [916.5, null],
    [994.99, null],
    [100, null],
  ])('%s ‰ is in band %s', (fineness, key) => {
    expect(karatBandOf(fineness)?.key ?? null).toBe(key);
  });

  it('names the open band by the word for fine gold and shows 995+', () => {
    const has = KARAT_BANDS.at(-1)!;
    expect(karatBandValueText(has)).toBe('995+');
    expect(karatBandLabel(has, 'Has')).toBe('Has');
    expect(karatBandLabel(KARAT_BANDS[0]!, 'Has')).toBe('8A');
    expect(karatBandValueText(KARAT_BANDS[0]!)).toBe('333');
  });
});

describe('currencies and units', () => {
  it.each([
    [['EUR', 'TRY', 'XAU', 'USD', 'AAA', 'EUR', 'KWD', 'NOK'], 'TRY', ['TRY', 'USD', 'EUR', 'NOK', 'KWD', 'AAA', 'XAU']],
    [['TRY', 'USD', 'EUR'], 'EUR', ['EUR', 'TRY', 'USD']],
    [['ZZZ', 'AZN', 'BBB'], 'ZZZ', ['ZZZ', 'AZN', 'BBB']],
    [['SEK', 'DKK'], undefined, ['DKK', 'SEK']],
  ])('orders %j with base %s', (codes, base, expected) => {
    expect(orderCurrencies(codes, base)).toEqual(expected);
  });

  it('sorts balance units GOLD_HAS, TRY, USD, EUR, then the rest', () => {
    expect(['GBP', 'EUR', 'TRY', 'GOLD_HAS', 'USD'].sort(compareBalanceUnits)).toEqual(['GOLD_HAS', 'TRY', 'USD', 'EUR', 'GBP']);
  });

  it.each([
    [{ base_currency: 'USD' }, 'USD'],
    [{ base_currency: '  ' }, 'TRY'],
    [{ base_currency: null }, 'TRY'],
    [null, 'TRY'],
  ])('base currency of %j is %s', (company, expected) => {
    expect(baseCurrencyOf(company)).toBe(expected);
  });

  it('writes the base TL for TRY and its code otherwise', () => {
    expect(baseCurrencyWord('TRY')).toBe('TL');
    expect(baseCurrencyWord('EUR')).toBe('EUR');
  });
});
