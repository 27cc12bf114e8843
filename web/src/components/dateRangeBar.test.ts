import { describe, expect, it } from 'vitest';
import { date_presets } from '../domain/datePresets';
import { bar_choice, preset_range } from './dateRangeBar';

// Wednesday 10 December 2025.
const today = { year: 2025, month: 12, day: 10 };
const day = (d: number, month = 12, year = 2025) => new Date(year, month - 1, d);

describe('bar_choice', () => {
  it.each([
    ['Monday to Sunday of this week', { from: day(8), to: day(14) }, 'thisWeek'],
    ['Monday to Saturday', { from: day(8), to: day(13) }, null],
    ['today alone', { from: day(10), to: day(10) }, 'today'],
    ['a start without an end is one day', { from: day(10) }, 'today'],
    ['last week', { from: day(1), to: day(7) }, 'lastWeek'],
    ['the whole month', { from: day(1), to: day(31) }, 'thisMonth'],
    ['last month', { from: day(1, 11), to: day(30, 11) }, 'lastMonth'],
    ['the whole year', { from: day(1, 1), to: day(31, 12) }, 'thisYear'],
    ['last year', { from: day(1, 1, 2024), to: day(31, 12, 2024) }, 'lastYear'],
    // Dates picked in the calendar carry their local midnight; a time of day changes nothing.
    ['times within the days', { from: new Date(2025, 11, 8, 23, 59), to: new Date(2025, 11, 14, 0, 1) }, 'thisWeek'],
    ['no range', undefined, null],
  ])('%s', (_name, value, expected) => {
    expect(bar_choice(value, false, today, date_presets)).toBe(expected);
  });

  it('shows all time while it is on, whatever the dates', () => {
    expect(bar_choice({ from: day(8), to: day(14) }, true, today, date_presets)).toBe('all');
    expect(bar_choice(undefined, true, today, date_presets)).toBe('all');
  });

  it('shows no preset for a range equal to a preset the caller does not offer', () => {
    expect(bar_choice({ from: day(1, 1), to: day(31, 12) }, false, today, ['today', 'thisWeek', 'thisMonth'])).toBeNull();
  });
});

describe('preset_range', () => {
  it('gives the first and last day as local midnights, weeks Monday to Sunday', () => {
    expect(preset_range('thisWeek', today)).toEqual({ from: day(8), to: day(14) });
    expect(preset_range('lastMonth', { year: 2026, month: 1, day: 5 })).toEqual({ from: day(1, 12), to: day(31, 12) });
    // Sunday still belongs to the week that began on Monday.
    expect(preset_range('thisWeek', { year: 2025, month: 12, day: 14 })).toEqual({ from: day(8), to: day(14) });
  });
});
