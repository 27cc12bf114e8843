import { describe, expect, it } from 'vitest';
import type { Movement, WeeklyBalance, Workshop } from '../../../domain/records';
import {
  cardGrams,
  defaultBalance,
  firstWorkshop,
  gauge,
  givenOut,
  longRange,
  markText,
  postingRows,
  postingType,
  shortRange,
  shownBalance,
  weekRange,
} from './workshopRules';

const workshop = (name: string, is_active = true): Workshop => ({ id: name, name, type: 'CUSTOM', fire_threshold_pct: 3, linked_account_ids: [], craftsmen_ids: [], is_active });

const balance = (week_number: number, week_year: number, figures: Partial<WeeklyBalance> = {}): WeeklyBalance => ({
  id: `${week_year}-${week_number}`,
  week_number,
  week_year,
  carry_forward_pure_grams: 0,
  given_pure_grams: 0,
  received_pure_grams: 0,
  fire_loss_grams: 0,
  fire_loss_pct: 0,
  remaining_pure_grams: 0,
  ...figures,
});

describe('which workshop /workshops opens', () => {
  it.each([
    [['Zeta', 'Çarşı'], 'Çarşı'],
    [['Çarşı', 'Cila', 'Zeta'], 'Cila'],
    [['İğne', 'Işık', 'Hasır'], 'Hasır'],
    [[], null],
  ])('%j opens %s', (names, expected) => {
    expect(firstWorkshop(names.map((n) => workshop(n)))?.name ?? null).toBe(expected);
  });

  it('passes over an inactive workshop', () => {
    expect(firstWorkshop([workshop('Altın', false), workshop('Zeta')])?.name).toBe('Zeta');
  });
});

describe('the balance a card shows', () => {
  const now = { week: 10, year: 2025 };
  it.each([
    ['the current week with figures', [balance(10, 2025, { given_pure_grams: 5 }), balance(9, 2025, { given_pure_grams: 7 })], '2025-10'],
    ['the current week even when empty', [balance(10, 2025), balance(9, 2025, { given_pure_grams: 7 })], '2025-10'],
    ['else the first with a figure', [balance(12, 2025), balance(9, 2025, { remaining_pure_grams: 1 }), balance(8, 2025, { given_pure_grams: 2 })], '2025-9'],
    ['else the latest by year and week', [balance(52, 2024), balance(3, 2025), balance(1, 2025)], '2025-3'],
    ['nothing without balances', [], null],
  ])('%s', (_what, balances, expected) => {
    expect(shownBalance(balances, now)?.id ?? null).toBe(expected);
  });

  it('the default balance is the current week, else the latest', () => {
    expect(defaultBalance([balance(9, 2025), balance(10, 2025)], now)?.id).toBe('2025-10');
    expect(defaultBalance([balance(2, 2026), balance(40, 2025)], now)?.id).toBe('2026-2');
  });
});

describe('figures of a week', () => {
  it.each([
    [97.664, '97.66g'],
    [1234.5, '1234.50g'],
    ['0.005', '0.01g'],
    [null, '0.00g'],
  ])('%j is written %s on a card', (value, text) => {
    expect(cardGrams(value)).toBe(text);
  });

  it('given out is received less scrap, rounded to two decimals', () => {
    expect(givenOut({ received_pure_grams: 100, fire_loss_grams: 2.344 })).toBe(97.66);
    expect(givenOut({ received_pure_grams: '10.005', fire_loss_grams: '0' })).toBe(10.01);
    expect(givenOut(null)).toBe(0);
  });
});

describe('the scrap gauge', () => {
  it.each([
    [2.1, 3, 'normal'],
    [2.2, 3, 'warning'],
    [3, 3, 'warning'],
    [3.01, 3, 'critical'],
  ])('a rate of %s against %s is %s', (rate, threshold, zone) => {
    expect(gauge(rate, threshold).zone).toBe(zone);
  });

  it('runs to one and a half times the threshold and holds the marker on the bar', () => {
    const g = gauge(2.25, 3);
    expect(g.marks.map(markText)).toEqual(['0.0', '2.1', '3.0', '4.5']);
    expect(g.markerPct).toBeCloseTo(50);
    expect(gauge(9, 3).markerPct).toBe(100);
  });

  it('is empty without a threshold', () => {
    expect(gauge(1, 0).markerPct).toBeNull();
  });
});

describe('week labels', () => {
  it.each([
    [10, 2025, 'tr-TR', '3 Mar – 9 Mar', '3 - 9 Mart 2025'],
    [14, 2025, 'tr-TR', '31 Mar – 6 Nis', '31 Mart - 6 Nisan 2025'],
    [1, 2025, 'tr-TR', '30 Ara – 5 Oca', '30 Aralık - 5 Ocak 2025'],
    [1, 2025, 'en-GB', '30 Dec – 5 Jan', '30 December - 5 January 2025'],
  ])('week %i of %i in %s', (week, year, locale, short, long) => {
    const r = weekRange(week, year);
    expect(shortRange(r, locale)).toBe(short);
    expect(longRange(r, locale)).toBe(long);
  });

  it('week 1 of 2025 starts on 30 December 2024', () => {
    expect(weekRange(1, 2025).start).toEqual({ year: 2024, month: 12, day: 30 });
  });
});

const movement = (type: Movement['type'], extra: Partial<Movement> = {}): Movement => ({
  id: type,
  workshop_id: 'w',
  week_number: 11,
  week_year: 2025,
  direction: 'IN',
  type,
  weight_grams: 10.5,
  millesimal_fineness: 916,
  pure_gold_grams: null,
  product_name: 'Bilezik',
  quantity: 2,
  description: null,
  notes: null,
  created_by: null,
  created_by_role: null,
  created_at: '2025-03-10T09:00:00Z',
  ...extra,
});

describe('posting movements to an account', () => {
  it.each([
    [['DEPOSIT', 'DEPOSIT'], 'GOLD_GIVEN'],
    [['OUTPUT'], 'GOLD_RECEIVED'],
    [['FIRE_LOSS'], 'WORKSHOP_FIRE_LOSS'],
    [['DEPOSIT', 'FIRE_LOSS'], null],
    [['OUTPUT', 'FIRE_LOSS'], null],
    [['CARRY_FORWARD'], null],
    [[], null],
  ] as const)('%j posts as %s', (types, expected) => {
    expect(postingType(types.map((t) => movement(t)))).toBe(expected);
  });

  it('gives one wizard row per movement, pointed by the type, described by the week', () => {
    const rows = postingRows([movement('FIRE_LOSS'), movement('FIRE_LOSS', { millesimal_fineness: null, quantity: 0, week_number: 12 })], 'WORKSHOP_FIRE_LOSS', 'Döküm');
    expect(rows).toEqual([
      { direction: 'OUT', productName: 'Bilezik', millesimal: '916', weightGrams: '10,5', quantity: '2', description: 'Atölye: Döküm · H11' },
      { direction: 'OUT', productName: 'Bilezik', millesimal: '916', weightGrams: '10,5', quantity: '', description: 'Atölye: Döküm · H11' },
    ]);
    expect(postingRows([movement('OUTPUT')], 'GOLD_RECEIVED', 'x')[0]?.direction).toBe('IN');
    expect(postingRows([movement('DEPOSIT')], 'GOLD_GIVEN', 'x')[0]?.direction).toBe('OUT');
  });
});
