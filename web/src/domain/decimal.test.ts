import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { Decimal, ExactSum, exactProductShifted, readLeadingDecimal, toDecimal } from './decimal';

describe('reading decimals', () => {
  it.each([
    ['1.005', '1.005'],
    [' -2.5 ', '-2.5'],
    ['.5', '0.5'],
    ['1e3', '1000'],
    ['1,5', null],
    ['', null],
    ['12abc', null],
  ])('toDecimal(%j) = %s', (text, expected) => {
    expect(toDecimal(text)?.toString() ?? null).toBe(expected);
  });

  it.each([
    ['916.5 ‰', '916.5'],
    ['0,5', '0'],
    ['  750', '750'],
    ['abc', null],
    ['-3x', '-3'],
  ])('readLeadingDecimal(%j) = %s', (text, expected) => {
    expect(readLeadingDecimal(text)?.toString() ?? null).toBe(expected);
  });

  it('takes a number by its written form', () => {
    expect(toDecimal(1.005)?.toString()).toBe('1.005');
    expect(toDecimal(Number.NaN)).toBeNull();
  });
});

const figures = fc.oneof(
  fc.integer({ min: -1e12, max: 1e12 }).map((n) => n / 1000),
  fc.integer({ min: -1e6, max: 1e6 }).map((n) => n / 100),
  fc.double({ min: -1e15, max: 1e15, noNaN: true }),
  fc.constantFrom(0.1, 0.2, 0.3, 1e-7, 9007199254740991, 123456789.123456),
);

describe('exact arithmetic', () => {
  it('ExactSum equals the Decimal sum of the written forms', () => {
    fc.assert(
      fc.property(fc.array(figures, { maxLength: 60 }), (values) => {
        const sum = new ExactSum();
        let expected = new Decimal(0);
        for (const v of values) {
          sum.add(v);
          expected = expected.plus(new Decimal(v));
        }
        expect(sum.value().equals(expected)).toBe(true);
        expect(sum.toNumber()).toBe(expected.toNumber() || 0);
      }),
      { numRuns: 1000 },
    );
  });

  it('0.1 + 0.2 is 0.3', () => {
    const sum = new ExactSum();
    sum.add(0.1);
    sum.add(0.2);
    expect(sum.value().toNumber()).toBe(0.3);
  });

  it('exactProductShifted equals the Decimal product', () => {
    fc.assert(
      fc.property(figures, figures, fc.integer({ min: 0, max: 6 }), (a, b, shift) => {
        const expected = new Decimal(a).times(b).dividedBy(new Decimal(10).pow(shift)).toNumber();
        expect(exactProductShifted(a, b, shift)).toBe(expected === 0 ? 0 : expected);
      }),
      { numRuns: 2000 },
    );
  });
});
