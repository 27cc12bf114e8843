import { afterEach, describe, expect, it } from 'vitest';
import {
  ALL_TIME_START,
  calendarDateText,
  formatDateTime,
  formatDayRange,
  formatLongDate,
  formatMonthTitle,
  formatShortDate,
  formatShortDateTime,
  formatTime,
  formatWeekdayDate,
  setDateLanguage,
  toDate,
} from './dates';

// The test run's zone is Europe/Istanbul (UTC+3), see vite.config.ts.
const instant = '2025-03-05T11:07:09Z'; // 14:07:09 in Istanbul

afterEach(() => setDateLanguage('tr'));

describe('date formats', () => {
  it('runs in the zone the tests fix', () => {
    expect(new Date(instant).getHours()).toBe(14);
  });

  it.each([
    ['long date', formatLongDate(instant), '05 Mart 2025'],
    ['long date of nothing', formatLongDate(null), ''],
    ['date and time', formatDateTime(instant), '05/03/2025 14:07:09'],
    ['date and time of nothing', formatDateTime(''), '–'],
    ['time', formatTime(instant), '14:07'],
    ['short date', formatShortDate(instant), '05 Mar'],
    ['short date with year', formatShortDate(instant, true), '05 Mar 2025'],
    ['short date of nothing', formatShortDate(undefined), '–'],
    ['weekday date', formatWeekdayDate('2025-03-05'), 'Çarşamba, 5 Mar'],
    ['weekday date, long month', formatWeekdayDate('2025-03-05', true), 'Çarşamba, 5 Mart'],
    ['short date-time', formatShortDateTime(instant), '05 Mar 14:07'],
    ['calendar date text', calendarDateText(instant), '2025-03-05'],
    ['calendar date text late in the day', calendarDateText('2025-03-05T22:30:00Z'), '2025-03-06'],
    ['month title', formatMonthTitle(2025, 3), 'Mart 2025'],
    ['day range', formatDayRange({ year: 2025, month: 3, day: 3 }, { year: 2025, month: 3, day: 9 }), '3–9 Mart'],
  ])('%s', (_name, actual, expected) => {
    expect(actual).toBe(expected);
  });

  it('reads a date-only text as that local day, not as midnight in universal time', () => {
    const d = toDate('2025-03-05')!;
    expect([d.getFullYear(), d.getMonth(), d.getDate(), d.getHours()]).toEqual([2025, 2, 5, 0]);
    expect(toDate('not a date')).toBeNull();
  });

  it('follows the interface language', () => {
    setDateLanguage('en');
    expect(formatLongDate(instant)).toBe('05 March 2025');
    expect(formatWeekdayDate('2025-03-05')).toBe('Wednesday, 5 Mar');
    setDateLanguage('az');
    expect(formatMonthTitle(2025, 3)).toBe('Mart 2025');
    expect(formatDayRange({ year: 2025, month: 3, day: 3 }, { year: 2025, month: 3, day: 9 })).toBe('3–9 Mart');
    // Numbers keep the date parts in every language.
    expect(formatDateTime(instant)).toBe('05/03/2025 14:07:09');
  });

  it('starts all-time reports at the epoch day', () => {
    expect(ALL_TIME_START).toBe('1970-01-01');
  });
});
