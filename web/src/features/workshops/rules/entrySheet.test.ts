import { describe, expect, it } from 'vitest';
import { Decimal } from '../../../domain/decimal';
import type { WorkshopPrefill } from '../../../domain/notificationPrefill';
import { type EntryRow, type EntryState, bookingWeek, bulkBody, emptyRow, isRowValid, nextRow, prefillIsPast, remainingWarning, rowsFromPrefill } from './entrySheet';

const row = (over: Partial<EntryRow>): EntryRow => ({ ...emptyRow('r', 'OUTPUT'), product_name: 'Yüzük', millesimal: '1000', weight: '1', ...over });

describe('which rows are sent', () => {
  it.each([
    [{}, true],
    [{ product_name: '  ' }, false],
    [{ millesimal: '0' }, false],
    [{ millesimal: '' }, false],
    [{ weight: '0,00' }, false],
    [{ weight: '-3' }, false],
    [{ weight: '2,5', millesimal: '916,5' }, true],
    [{ weight: 'abc' }, false],
  ])('%j → %s', (over, valid) => {
    expect(isRowValid(row(over))).toBe(valid);
  });
});

describe('a new row', () => {
  it.each([
    [[row({ movement_type: 'FIRE_LOSS', millesimal: '585' })], null, 'receive', 'FIRE_LOSS', '585'],
    [[], 'CARRY_FORWARD', 'receive', 'CARRY_FORWARD', ''],
    [[], null, 'give', 'DEPOSIT', ''],
    [[], null, 'receive', 'OUTPUT', ''],
  ] as const)('after %j (forced %s, %s) is %s at %s', (rows, forced, mode, type, fineness) => {
    expect(nextRow(rows, forced, mode, 'n')).toMatchObject({ movement_type: type, millesimal: fineness, weight: '', product_name: '' });
  });
});

describe('the warning below zero', () => {
  const rows = [row({ movement_type: 'OUTPUT', weight: '10' }), row({ movement_type: 'DEPOSIT', weight: '5' })];
  it('warns at 9.99 with after −0.01, not at 10', () => {
    const w = remainingWarning(new Decimal('9.99'), rows);
    expect(w?.after.toNumber()).toBeCloseTo(-0.01);
    expect(w?.amount.toNumber()).toBeCloseTo(0.01);
    expect(remainingWarning(new Decimal(10), rows)).toBeNull();
    expect(remainingWarning(new Decimal('9.996'), rows)).toBeNull();
  });
});

describe('the booking week', () => {
  const current = { week: 10, year: 2025 };
  const friday = { year: 2025, month: 3, day: 7 };
  const saturday = { year: 2025, month: 3, day: 8 };
  const state = (weekNumber: number | null, weekYear: number | null, source: EntryState['source'] = null) => ({ weekNumber, weekYear, source });
  it.each([
    ['no pre-fill', state(null, null), friday, { week: 10, clamped: false, isNextWeek: false }],
    ['next week on a Friday', state(11, 2025), friday, { week: 10, clamped: true, isNextWeek: false }],
    ['next week on a Saturday', state(11, 2025), saturday, { week: 11, clamped: false, isNextWeek: true }],
    ['a past week', state(8, 2025), saturday, { week: 10, clamped: true, isNextWeek: false }],
    ['an edited movement keeps its week', state(8, 2025, 'editing'), friday, { week: 8, clamped: false, isNextWeek: false }],
    ['a week number out of range counts as none', state(54, 2025), friday, { week: 10, clamped: false, isNextWeek: false }],
  ])('%s', (_what, s, today, expected) => {
    expect(bookingWeek(s, current, today)).toMatchObject(expected);
  });

  it('a pre-fill of a past week is refused; next week is not past', () => {
    expect(prefillIsPast({ weekNumber: 9, weekYear: 2025 }, current)).toBe(true);
    expect(prefillIsPast({ weekNumber: 52, weekYear: 2024 }, current)).toBe(true);
    expect(prefillIsPast({ weekNumber: 11, weekYear: 2025 }, current)).toBe(false);
    expect(prefillIsPast({}, current)).toBe(false);
  });
});

describe('the save', () => {
  it('sends only the valid rows, as numbers, into the booking week', () => {
    const s: EntryState = {
      workshopId: 'w',
      source: 'editing',
      notificationId: null,
      weekNumber: 9,
      weekYear: 2025,
      rows: [row({ weight: '1.234,5', quantity: '3', description: ' not ' }), row({ millesimal: '0', product_name: 'Fire' }), row({ product_name: ' Kolye ', quantity: '0' })],
    };
    expect(bulkBody(s, { week: 9, year: 2025, clamped: false, isNextWeek: false }, 'm1')).toEqual({
      workshop_id: 'w',
      week_number: 9,
      week_year: 2025,
      from_notification: false,
      for_next_week: false,
      replaced_movement_ids: ['m1'],
      movements: [
        { movement_type: 'OUTPUT', weight_grams: 1234.5, millesimal_fineness: 1000, product_name: 'Yüzük', description: 'not', quantity: 3 },
        { movement_type: 'OUTPUT', weight_grams: 1, millesimal_fineness: 1000, product_name: 'Kolye' },
      ],
    });
  });
});

describe('rows from a notification', () => {
  const base: WorkshopPrefill = {
    notificationId: 'n',
    targetAccountId: null,
    targetWorkshopId: 'w',
    weightGrams: 12.5,
    triggeredAt: 1,
    fromExternal: false,
    fireLoss: false,
    isFireLoss: false,
    isCarryForward: false,
    forNextWeek: false,
    movements: [],
  };
  let n = 0;
  const id = () => `r${++n}`;
  it('one row per movement, the mode from the first', () => {
    const r = rowsFromPrefill({ ...base, movements: [{ movement_type: 'DEPOSIT', weight_grams: 3, millesimal_fineness: 0 }, { movement_type: 'OUTPUT', weight_grams: 1.5, millesimal_fineness: 585, product_name: 'Küpe', quantity: 2 }] }, id);
    expect(r.mode).toBe('give');
    expect(r.rows.map((x) => [x.movement_type, x.millesimal, x.weight, x.product_name, x.quantity])).toEqual([
      ['DEPOSIT', '916', '3', '', ''],
      ['OUTPUT', '585', '1,5', 'Küpe', '2'],
    ]);
  });
  it('without movements, one row from the transaction type', () => {
    expect(rowsFromPrefill({ ...base, txType: 'GOLD_GIVEN', productName: 'Hurda' }, id)).toMatchObject({ mode: 'give', rows: [{ movement_type: 'DEPOSIT', millesimal: '916', weight: '12,5', product_name: 'Hurda' }] });
    expect(rowsFromPrefill({ ...base, weightGrams: 0, txType: 'GOLD_RECEIVED', millesimalFineness: '750' }, id)).toMatchObject({ mode: 'receive', rows: [{ movement_type: 'OUTPUT', millesimal: '750', weight: '' }] });
  });
});
