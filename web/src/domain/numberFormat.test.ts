import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { Decimal } from './decimal';
import {
  MINUS_SIGN,
  amountInputPrefill,
  changeSign,
  currencySymbol,
  formatAmount,
  formatByUnit,
  formatCurrency,
  formatGrams,
  formatLaborRate,
  formatNumber,
  formatPlainDecimal,
  formatSignedGrams,
  formatTry,
  formatTryCompact,
  formatTryNarrow,
  parseTurkishNumber,
  roundTo,
} from './numberFormat';

describe('formatNumber', () => {
  it.each([
    [1234.5, 2, '1.234,50'],
    [1234567.891, 2, '1.234.567,89'],
    [undefined, 2, '0,00'],
    [null, 3, '0,000'],
    [0, 0, '0'],
    [999.995, 2, '1.000,00'],
    [1.005, 2, '1,01'],
    [1.015, 2, '1,02'],
    [-1.005, 2, '-1,01'],
    [0.125, 2, '0,13'],
    [-0.001, 2, '0,00'],
    [-0, 2, '0,00'],
    [1e21, 2, '1.000.000.000.000.000.000.000,00'],
    [1e-7, 2, '0,00'],
    [Number.NaN, 2, '0,00'],
    [Number.POSITIVE_INFINITY, 1, '0,0'],
    ['1234.565', 2, '1.234,57'],
    ['007.50', 2, '7,50'],
    ['+5', 1, '5,0'],
    ['-0.004', 2, '0,00'],
    ['-0.005', 2, '-0,01'],
    [' 12.5 ', 2, '12,50'],
    ['1e3', 0, '1.000'],
    ['abc', 2, '0,00'],
    [new Decimal('12345678901234567890.125'), 2, '12.345.678.901.234.567.890,13'],
    [12.5, 4, '12,5000'],
  ])('%s with %i decimals → %s', (value, decimals, expected) => {
    expect(formatNumber(value as never, decimals)).toBe(expected);
  });
});

describe('roundTo', () => {
  it.each([
    [1.005, 2, 1.01],
    [2.675, 2, 2.68],
    [1.0005, 3, 1.001],
    [-1.005, 2, -1],
    [-2.5, 0, -2],
    [2.5, 0, 3],
    [-0.004, 2, 0],
    [12.3456, undefined, 12.35],
  ])('roundTo(%s, %s) = %s', (value, decimals, expected) => {
    const r = roundTo(value, decimals);
    expect(r).toBe(expected);
    expect(Object.is(r, -0)).toBe(false);
  });

  it('keeps a non-finite number as it is', () => {
    expect(roundTo(Number.NaN)).toBeNaN();
  });
});

describe('gram and money formats', () => {
  it.each([
    [formatGrams(1234.5), '1.234,50 gr'],
    [formatGrams(-0.5, { signed: true }), '-0,50 gr'],
    [formatGrams(0.5, { signed: true }), '+0,50 gr'],
    [formatGrams(0, { signed: true }), '0,00 gr'],
    [formatGrams(3.14159, { decimals: 3, unit: 'gr has' }), '3,142 gr has'],
    [formatGrams(7, { unit: '' }), '7,00'],
    [formatTry(1234.5), '₺1.234,50'],
    [formatAmount(12, 'USD'), '$12,00'],
    [formatAmount(12, 'SAR'), 'SAR 12,00'],
    [formatAmount(12.345, 'EUR'), '€12,35'],
    [formatAmount(1, 'GBP', 0), '£1'],
    [formatByUnit(1.5, 'GOLD_HAS'), '1,50 gr'],
    [formatByUnit(1.5, 'LABOR'), '+1,50 gr'],
    [formatByUnit(-1.5, 'LABOR'), '-1,50 gr'],
    [formatByUnit(10, 'TRY'), '₺10,00'],
    [formatByUnit(10, 'AZN'), 'AZN 10,00'],
    [currencySymbol('CHF'), 'CHF '],
  ])('%s', (actual, expected) => {
    expect(actual).toBe(expected);
  });

  it('writes money in the locale currency style with exact rounding', () => {
    expect(formatCurrency(1234.5, 'TRY')).toBe('₺1.234,50');
    expect(formatCurrency(-1234.5, 'TRY')).toBe('-₺1.234,50');
    expect(formatCurrency(1.005, 'USD')).toBe('$1,01');
    expect(formatCurrency(undefined, 'EUR')).toBe('€0,00');
    expect(formatTryNarrow(1234.5)).toBe('₺1.234,50');
    expect(formatTryCompact(1234567)).toMatch(/^₺1,23\sMn$/);
    expect(formatTryCompact(1500)).toMatch(/^₺1,5\s?B$/);
  });
});

describe('list and input forms', () => {
  it.each([
    [amountInputPrefill(12.5), '12.50'],
    [amountInputPrefill(1.005), '1.01'],
    [amountInputPrefill(undefined), ''],
    [amountInputPrefill(Number.NaN), ''],
    [amountInputPrefill(-3), '-3.00'],
    [formatPlainDecimal(916), '916'],
    [formatPlainDecimal(916.5), '916,50'],
    [formatPlainDecimal(1250), '1250'],
    [formatLaborRate(1250), '1.250'],
    [formatLaborRate(1250.5), '1.250,50'],
  ])('%s', (actual, expected) => {
    expect(actual).toBe(expected);
  });
});

describe('signs', () => {
  it.each([
    [0.0041, '+'],
    [0.004, ''],
    [0, ''],
    [-0.004, ''],
    [-0.0041, MINUS_SIGN],
    [null, ''],
  ])('changeSign(%s) = "%s"', (value, expected) => {
    expect(changeSign(value)).toBe(expected);
  });

  it('uses the minus sign U+2212, not a hyphen', () => {
    expect(changeSign(-1)).toBe('\u2212');
  });

  it.each([
    [2.5, '+2,50 gr'],
    [0, '+0,00 gr'],
    [-2.5, `${MINUS_SIGN}2,50 gr`],
  ])('formatSignedGrams(%s) = %s', (value, expected) => {
    expect(formatSignedGrams(value)).toBe(expected);
  });
});

describe('parseTurkishNumber', () => {
  it.each([
    ['1.234,5', '1234.5'],
    ['1234,5', '1234.5'],
    ['-0,50', '-0.5'],
    [`${MINUS_SIGN}3`, '-3'],
    ['  12 ', '12'],
    ['1.234.567', '1234567'],
  ])('%s → %s', (text, expected) => {
    expect(parseTurkishNumber(text)?.toString()).toBe(expected);
  });

  it.each(['', '1,2,3', '12.34', '1.23,4', 'abc', '1.2345', ',5'])('rejects "%s"', (text) => {
    expect(parseTurkishNumber(text)).toBeNull();
  });
});

const amounts = fc.double({ min: -1e12, max: 1e12, noNaN: true, noDefaultInfinity: true });
const decimalsArb = fc.integer({ min: 0, max: 6 });

describe('invariants', () => {
  it('parsing a formatted figure gives the figure rounded half away from zero', () => {
    fc.assert(
      fc.property(amounts, decimalsArb, (x, d) => {
        const parsed = parseTurkishNumber(formatNumber(x, d));
        const expected = new Decimal(x).toDecimalPlaces(d, Decimal.ROUND_HALF_UP);
        expect(parsed?.equals(expected)).toBe(true);
      }),
    );
  });

  it('formatting an exact decimal of that many places and parsing it back is the identity', () => {
    fc.assert(
      fc.property(fc.bigInt({ min: -(10n ** 15n), max: 10n ** 15n }), decimalsArb, (units, d) => {
        const value = new Decimal(units.toString()).dividedBy(new Decimal(10).pow(d));
        expect(parseTurkishNumber(formatNumber(value, d))?.equals(value)).toBe(true);
      }),
    );
  });

  it('a negative figure is its positive counterpart with a leading "-", unless it rounds to zero', () => {
    fc.assert(
      fc.property(amounts, decimalsArb, (x, d) => {
        const pos = formatNumber(Math.abs(x), d);
        const neg = formatNumber(-Math.abs(x), d);
        expect(neg).toBe(/^[0,]+$/.test(pos) ? pos : `-${pos}`);
      }),
    );
  });

  it('agrees with the locale formatter on grouping and separators', () => {
    const f = new Intl.NumberFormat('tr-TR', { minimumFractionDigits: 2, maximumFractionDigits: 2 });
    fc.assert(
      fc.property(fc.integer({ min: -1e9, max: 1e9 }), fc.integer({ min: 0, max: 99 }), (i, c) => {
        const value = `${i}.${String(c).padStart(2, '0')}`;
        expect(formatNumber(value)).toBe(f.format(value as Intl.StringNumericLiteral).replace(/^-0,00$/, '0,00'));
      }),
    );
  });

  it('a number and its written form get the same change sign', () => {
    const near = fc.oneof(fc.double({ min: -0.0041, max: 0.0041, noNaN: true }), fc.constantFrom(0.004, -0.004, 0.004000000000000001));
    fc.assert(
      fc.property(near, (x) => {
        expect(changeSign(x)).toBe(changeSign(String(x)));
      }),
    );
  });

  it('the change sign is symmetric', () => {
    fc.assert(
      fc.property(amounts, (x) => {
        const flipped = { '+': MINUS_SIGN, [MINUS_SIGN]: '+', '': '' } as Record<string, string>;
        expect(changeSign(-x)).toBe(flipped[changeSign(x)]);
      }),
    );
  });

  it('roundTo never returns more decimals than asked and never −0', () => {
    fc.assert(
      fc.property(amounts, decimalsArb, (x, d) => {
        const r = roundTo(x, d);
        expect(Object.is(r, -0)).toBe(false);
        expect(new Decimal(r).decimalPlaces()).toBeLessThanOrEqual(d);
      }),
    );
  });
});
