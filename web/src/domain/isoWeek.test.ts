import { getISOWeek, getISOWeekYear } from 'date-fns';
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { type CalendarDate, addDays, fromUtcDays, isoWeekday, parseDateText, toDateText } from './calendarDate';
import { compareWeeks, isoWeekOf, isoWeekOfInstant, mondayOfWeek, nextWeek, targetWeek } from './isoWeek';

const d = (text: string): CalendarDate => parseDateText(text)!;

describe('ISO weeks', () => {
  it.each([
    ['2021-01-01', 53, 2020],
    ['2024-12-31', 1, 2025],
    ['2024-12-30', 1, 2025],
    ['2024-12-29', 52, 2024],
    ['2026-01-01', 1, 2026],
    ['2020-12-31', 53, 2020],
    ['2021-01-04', 1, 2021],
    ['2016-01-03', 53, 2015],
  ])('%s is in week %i of %i', (date, week, year) => {
    expect(isoWeekOf(d(date))).toEqual({ week, year });
  });

  it.each([
    [1, 2025, '2024-12-30'],
    [53, 2020, '2020-12-28'],
    [1, 2021, '2021-01-04'],
    [10, 2025, '2025-03-03'],
  ])('the Monday of week %i of %i is %s', (week, year, monday) => {
    expect(toDateText(mondayOfWeek({ week, year }))).toBe(monday);
  });

  it.each([
    [{ week: 52, year: 2024 }, { week: 1, year: 2025 }],
    [{ week: 53, year: 2020 }, { week: 1, year: 2021 }],
    [{ week: 10, year: 2025 }, { week: 11, year: 2025 }],
  ])('the week after %j is %j', (w, expected) => {
    expect(nextWeek(w)).toEqual(expected);
  });

  it('compares by year, then week', () => {
    expect(compareWeeks({ week: 1, year: 2025 }, { week: 53, year: 2024 })).toBeGreaterThan(0);
    expect(compareWeeks({ week: 2, year: 2025 }, { week: 3, year: 2025 })).toBeLessThan(0);
    expect(compareWeeks({ week: 3, year: 2025 }, { week: 3, year: 2025 })).toBe(0);
  });

  const days = fc.integer({ min: -200_000, max: 200_000 }).map(fromUtcDays);
  // Two thousand dates take well under a second alone, but several seconds on a machine busy
  // with the whole suite; the runs stay, the runner waits longer.
  const PROPERTY_TIMEOUT_MS = 30_000;

  it('agrees with date-fns on every day in ±550 years', () => {
    fc.assert(
      fc.property(days, (date) => {
        const local = new Date(date.year, date.month - 1, date.day);
        local.setFullYear(date.year);
        expect(isoWeekOf(date)).toEqual({ week: getISOWeek(local), year: getISOWeekYear(local) });
      }),
      { numRuns: 2000 },
    );
  }, PROPERTY_TIMEOUT_MS);

  it('every day lies in the week that starts on its Monday, and weeks follow one another', () => {
    fc.assert(
      fc.property(days, (date) => {
        const w = isoWeekOf(date);
        const monday = mondayOfWeek(w);
        expect(isoWeekday(monday)).toBe(1);
        expect(toDateText(addDays(monday, isoWeekday(date) - 1))).toBe(toDateText(date));
        expect(w.week).toBeGreaterThanOrEqual(1);
        expect(w.week).toBeLessThanOrEqual(53);
        const next = nextWeek(w);
        expect(compareWeeks(next, w)).toBeGreaterThan(0);
        expect(toDateText(mondayOfWeek(next))).toBe(toDateText(addDays(monday, 7)));
      }),
      { numRuns: 2000 },
    );
  }, PROPERTY_TIMEOUT_MS);

  it('takes the calendar day of an instant in the company zone', () => {
    // Sunday 2024-12-29 22:30 UTC is already Monday 30 December in Istanbul (UTC+3).
    const instant = Date.UTC(2024, 11, 29, 22, 30);
    expect(isoWeekOfInstant(instant, 'Europe/Istanbul')).toEqual({ week: 1, year: 2025 });
    expect(isoWeekOfInstant(instant, 'UTC')).toEqual({ week: 52, year: 2024 });
    expect(isoWeekOfInstant(instant, 'America/New_York')).toEqual({ week: 52, year: 2024 });
  });

  it('matches the zone calendar for any instant and zone', () => {
    const zones = ['Europe/Istanbul', 'America/Los_Angeles', 'Pacific/Kiritimati', 'Pacific/Pago_Pago', 'Asia/Kathmandu', 'UTC'];
    fc.assert(
      fc.property(fc.integer({ min: Date.UTC(1990, 0, 1), max: Date.UTC(2060, 0, 1) }), fc.constantFrom(...zones), (t, zone) => {
        const parts = new Intl.DateTimeFormat('en-CA', { timeZone: zone, year: 'numeric', month: '2-digit', day: '2-digit' }).format(t);
        expect(isoWeekOfInstant(t, zone)).toEqual(isoWeekOf(d(parts)));
      }),
      { numRuns: 1000 },
    );
  });
});

describe('booking week of a workshop entry', () => {
  const current = { week: 10, year: 2025 }; // 3–9 March 2025
  const friday = d('2025-03-07');
  const saturday = d('2025-03-08');
  const next = { week: 11, year: 2025 };

  it.each([
    ['the current week stands', current, friday, false, { ...current, clamped: false, isNextWeek: false }],
    ['a past week becomes the current one', { week: 9, year: 2025 }, friday, false, { ...current, clamped: true, isNextWeek: false }],
    ['a week of last year becomes the current one', { week: 52, year: 2024 }, saturday, false, { ...current, clamped: true, isNextWeek: false }],
    ['next week on a Friday is clamped', next, friday, false, { ...current, clamped: true, isNextWeek: false }],
    ['next week on a Saturday stays', next, saturday, false, { ...next, clamped: false, isNextWeek: true }],
    ['next week on a Sunday is clamped', next, d('2025-03-09'), false, { ...current, clamped: true, isNextWeek: false }],
    ['a later week is clamped even on a Saturday', { week: 12, year: 2025 }, saturday, false, { ...current, clamped: true, isNextWeek: false }],
    ['an edited entry keeps a past week', { week: 3, year: 2025 }, friday, true, { week: 3, year: 2025, clamped: false, isNextWeek: false }],
    ['an edited entry keeps next week', next, friday, true, { ...next, clamped: false, isNextWeek: true }],
  ])('%s', (_name, chosen, today, editing, expected) => {
    expect(targetWeek({ chosen, current, today, editing })).toEqual(expected);
  });

  it('next week across the year boundary stays on a Saturday', () => {
    const cur = { week: 52, year: 2024 };
    expect(targetWeek({ chosen: { week: 1, year: 2025 }, current: cur, today: d('2024-12-28'), editing: false })).toEqual({
      week: 1,
      year: 2025,
      clamped: false,
      isNextWeek: true,
    });
  });
});
