import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { Decimal } from '../../../domain/decimal';
import type { TransactionRecord } from '../../../domain/transaction';
import { type Entry, differenceCount, matchEntries, ownerEntries, remainingCheck, typeTotals } from './comparison';

const ZONE = 'Europe/Istanbul';
let seq = 0;
const entry = (side: 'o' | 'c', fine: number, createdAt = '2025-03-05T09:00:00Z', type: Entry['type'] = 'OUTPUT'): Entry => ({
  key: `${side}${++seq}`,
  type,
  direction: 'OUT',
  fine: new Decimal(fine),
  weight: new Decimal(fine),
  fineness: null,
  product: '',
  quantity: null,
  notes: null,
  createdAt,
});

describe('owner entries from the account', () => {
  it('takes every weighed gold line of the workshop types', () => {
    const tx = (type: string, lines: TransactionRecord['lines'], id = type): TransactionRecord => ({ id, type, account_id: 'a', document_no: 1, created_at: '2025-03-05T09:00:00Z', lines });
    const gold = (id: string, weight: number, extra = {}) => ({ id, line_type: 'GOLD' as const, direction: 'OUT' as const, weight_grams: weight, ...extra });
    const entries = ownerEntries([
      tx('GOLD_GIVEN', [gold('1', 10, { millesimal_fineness: 750 }), gold('2', 0), { id: '3', line_type: 'CASH', direction: 'OUT', amount_tl: 5 }]),
      tx('WORKSHOP_OUTPUT', [gold('4', 4, { pure_gold_grams: 3.9 })]),
      tx('WORKSHOP_FIRE_LOSS', [gold('5', 2)]),
      tx('CASH_GIVEN', [gold('6', 1)]),
    ]);
    expect(entries.map((e) => [e.type, e.direction, e.fine.toNumber()])).toEqual([
      ['DEPOSIT', 'IN', 7.5],
      ['OUTPUT', 'OUT', 3.9],
      ['FIRE_LOSS', 'OUT', 2],
    ]);
  });
});

describe('pairing the records', () => {
  it('the same day first, one craftsman entry for one owner entry', () => {
    const [a, b] = [entry('o', 5), entry('o', 5.004)];
    const c = entry('c', 5.002);
    const r = matchEntries([a, b], [c], ZONE);
    expect(r.map((x) => [x.status, x.owner?.key ?? null, x.craftsman?.key ?? null])).toEqual([
      ['matched', a.key, c.key],
      ['owner_only', b.key, null],
    ]);
  });

  it('an amount that differs pairs as a mismatch', () => {
    expect(matchEntries([entry('o', 10)], [entry('c', 50)], ZONE)[0]?.status).toBe('amount_mismatch');
  });

  it('a later same-day match wins over an earlier one of another day, and the nearest amount over a farther one', () => {
    const o = entry('o', 5, '2025-03-05T09:00:00Z');
    const other = entry('c', 5, '2025-03-04T09:00:00Z');
    const same = entry('c', 5, '2025-03-05T15:00:00Z');
    expect(matchEntries([o], [other, same], ZONE).find((x) => x.owner)?.craftsman?.key).toBe(same.key);
    const far = entry('c', 9);
    const near = entry('c', 6);
    expect(matchEntries([entry('o', 5)], [far, near], ZONE)[0]?.craftsman?.key).toBe(near.key);
    expect(matchEntries([entry('o', 5, '2025-03-05T09:00:00Z')], [entry('c', 5, '2025-03-04T09:00:00Z')], ZONE)[0]?.status).toBe('matched_week');
  });

  it('the day is the company zone’s: 01:00 in Istanbul is the day before in UTC', () => {
    // 2025-03-05 01:00 in Istanbul is 2025-03-04 22:00 UTC.
    const r = matchEntries([entry('o', 3, '2025-03-05T08:00:00Z')], [entry('c', 3, '2025-03-04T22:00:00Z')], ZONE);
    expect(r[0]?.status).toBe('matched');
    expect(matchEntries([entry('o', 3, '2025-03-05T08:00:00Z')], [entry('c', 3, '2025-03-04T20:00:00Z')], ZONE)[0]?.status).toBe('matched_week');
  });

  it('types are never paired across', () => {
    const r = matchEntries([entry('o', 2, undefined, 'FIRE_LOSS')], [entry('c', 2, undefined, 'OUTPUT')], ZONE);
    expect(r.map((x) => x.status).sort()).toEqual(['craftsman_only', 'owner_only']);
    expect(differenceCount(r)).toBe(2);
  });

  it('every entry appears in exactly one result', () => {
    const side = (s: 'o' | 'c') =>
      fc.array(
        fc.record({
          fine: fc.integer({ min: 0, max: 3000 }).map((n) => n / 1000),
          day: fc.integer({ min: 1, max: 3 }),
          hour: fc.integer({ min: 0, max: 23 }),
          type: fc.constantFrom<Entry['type']>('DEPOSIT', 'OUTPUT', 'FIRE_LOSS'),
        }),
        { maxLength: 12 },
      ).map((xs) => xs.map((x) => entry(s, x.fine, `2025-03-0${x.day}T${String(x.hour).padStart(2, '0')}:00:00Z`, x.type)));
    fc.assert(
      fc.property(side('o'), side('c'), (owner, craftsman) => {
        const r = matchEntries(owner, craftsman, ZONE);
        const seen = r.flatMap((x) => [x.owner?.key, x.craftsman?.key]).filter(Boolean);
        expect(seen.sort()).toEqual([...owner, ...craftsman].map((e) => e.key).sort());
      }),
    );
  });
});

describe('totals', () => {
  it('difference and percent against the owner', () => {
    const t = typeTotals([entry('o', 10), entry('o', 10, undefined, 'DEPOSIT')], [entry('c', 9.5)], 'OUTPUT');
    expect([t.owner.toNumber(), t.craftsman.toNumber(), t.difference.toNumber(), t.percent.toNumber(), t.matches]).toEqual([10, 9.5, 0.5, 5, false]);
    expect(typeTotals([], [entry('c', 1)], 'OUTPUT').percent.toNumber()).toBe(0);
    expect(typeTotals([entry('o', 1)], [entry('c', 1.009)], 'OUTPUT').matches).toBe(true);
  });

  it('the remaining by the figures against the recorded one', () => {
    expect(remainingCheck({ remaining_pure_grams: 40, given_pure_grams: 50, carry_forward_pure_grams: 5, received_pure_grams: 15 }).differs).toBe(false);
    expect(remainingCheck({ remaining_pure_grams: 40.02, given_pure_grams: 50, carry_forward_pure_grams: 5, received_pure_grams: 15 }).differs).toBe(true);
  });
});
