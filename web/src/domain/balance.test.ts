import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { balanceStatus, debitCredit, isSettled, negate, negateDecimal, totalsByUnit, withoutSettled } from './balance';

describe('settling threshold', () => {
  it.each([
    [0.005, 'settled'],
    [-0.005, 'settled'],
    [0.0051, 'debtor'],
    [-0.0051, 'creditor'],
    [0, 'settled'],
    [null, 'settled'],
    ['12.5', 'debtor'],
    ['-0.00500001', 'creditor'],
  ])('%s is %s', (value, status) => {
    expect(balanceStatus(value)).toBe(status);
  });

  it('sums exactly, so 0.1 + 0.2 − 0.295 is the settled 0.005 a person expects', () => {
    // In binary floating point the same sum is 0.00500000000000006 and would read "debtor".
    expect(isSettled(0.1 + 0.2 - 0.295)).toBe(false);
    const totals = totalsByUnit([
      { unit: 'TRY', amount: 0.1 },
      { unit: 'TRY', amount: 0.2 },
      { unit: 'TRY', amount: -0.295 },
    ]);
    expect(totals).toEqual([{ unit: 'TRY', amount: 0.005, status: 'settled' }]);
  });

  it.each([
    [12.5, { debit: 12.5, credit: null }],
    [-3, { debit: null, credit: 3 }],
    [0.004, { debit: null, credit: null }],
    [-0.005, { debit: null, credit: null }],
  ])('statement row of %s', (amount, expected) => {
    expect(debitCredit(amount)).toEqual(expected);
  });

  it('negation keeps 0 as 0', () => {
    expect(Object.is(negate(0), 0)).toBe(true);
    expect(Object.is(negate(-0), 0)).toBe(true);
    expect(negate(2)).toBe(-2);
    expect(negateDecimal(0).isNegative()).toBe(false);
  });

  it('a number and its written form read the same status, also right at the threshold', () => {
    const nearThreshold = fc.oneof(
      fc.double({ min: -0.0051, max: 0.0051, noNaN: true }),
      fc.constantFrom(0.005, -0.005, 0.005000000000000001, -0.005000000000000001, 0.004999999999999999),
    );
    fc.assert(
      fc.property(nearThreshold, (x) => {
        expect(balanceStatus(x)).toBe(balanceStatus(String(x)));
      }),
    );
    expect(balanceStatus(Number.POSITIVE_INFINITY)).toBe('settled');
  });

  it('status is symmetric under negation', () => {
    const mirror = { debtor: 'creditor', creditor: 'debtor', settled: 'settled' } as const;
    fc.assert(
      fc.property(fc.double({ min: -1e9, max: 1e9, noNaN: true }), (x) => {
        expect(balanceStatus(negate(x))).toBe(mirror[balanceStatus(x)]);
        expect(Object.is(negate(negate(x)), x === 0 ? 0 : x)).toBe(true);
      }),
    );
  });
});

describe('totals by unit', () => {
  it('sums exactly per unit, negates for display and lists units in display order', () => {
    const rows = [
      { unit: 'EUR', amount: -10 },
      { unit: 'GOLD_HAS', amount: '1.005' },
      { unit: 'GOLD_HAS', amount: 2.1 },
      { unit: 'GBP', amount: 1 },
      { unit: 'TRY', amount: 0.001 },
      { unit: 'USD', amount: null },
      { unit: 'AUD', amount: 4 },
    ];
    expect(totalsByUnit(rows, { negated: true })).toEqual([
      { unit: 'GOLD_HAS', amount: -3.105, status: 'creditor' },
      { unit: 'TRY', amount: -0.001, status: 'settled' },
      { unit: 'EUR', amount: 10, status: 'debtor' },
      { unit: 'AUD', amount: -4, status: 'creditor' },
      { unit: 'GBP', amount: -1, status: 'creditor' },
    ]);
    expect(totalsByUnit(rows, { dropSettled: true }).map((t) => t.unit)).toEqual(['GOLD_HAS', 'EUR', 'AUD', 'GBP']);
  });

  it('leaves settled lines out', () => {
    expect(withoutSettled([{ a: 0.004 }, { a: 0.006 }, { a: -1 }], (l) => l.a)).toEqual([{ a: 0.006 }, { a: -1 }]);
  });
});
