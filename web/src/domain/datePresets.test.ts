import { describe, expect, it } from 'vitest';
import { parseDateText } from './calendarDate';
import { date_presets, date_range_of, datePresetLabel, preset_of_range } from './datePresets';

const day = (t: string) => parseDateText(t)!;

describe('date presets', () => {
  it.each([
    ['2025-03-05', 'today', '2025-03-05', '2025-03-05'],
    ['2025-03-05', 'thisWeek', '2025-03-03', '2025-03-09'],
    ['2025-03-09', 'thisWeek', '2025-03-03', '2025-03-09'],
    ['2025-03-03', 'thisWeek', '2025-03-03', '2025-03-09'],
    ['2025-03-05', 'lastWeek', '2025-02-24', '2025-03-02'],
    ['2025-01-01', 'lastWeek', '2024-12-23', '2024-12-29'],
    ['2024-02-10', 'thisMonth', '2024-02-01', '2024-02-29'],
    ['2025-01-15', 'lastMonth', '2024-12-01', '2024-12-31'],
    ['2025-03-31', 'lastMonth', '2025-02-01', '2025-02-28'],
    ['2025-03-05', 'thisYear', '2025-01-01', '2025-12-31'],
    ['2025-03-05', 'lastYear', '2024-01-01', '2024-12-31'],
  ])('on %s, %s runs %s to %s', (today, preset, from, to) => {
    expect(date_range_of(preset as never, day(today))).toEqual({ from, to });
  });

  it.each([
    ['2025-03-03', '2025-03-09', 'thisWeek'],
    ['2025-03-03', '2025-03-08', null],
    ['2025-03-05', '2025-03-05', 'today'],
    ['2025-03-05', null, 'today'],
    ['2025-02-24', '2025-03-02', 'lastWeek'],
    ['2025-03-01', '2025-03-31', 'thisMonth'],
    ['2024-01-01', '2024-12-31', 'lastYear'],
    [null, '2025-03-05', null],
    ['garbage', null, null],
  ])('range %s – %s is preset %s', (from, to, preset) => {
    expect(preset_of_range(from, to, day('2025-03-05'))).toBe(preset);
  });

  it('labels each preset', () => {
    expect(date_presets.map((p) => datePresetLabel(p).tr)).toEqual([
      'Bugün', 'Bu Hafta', 'Geçen Hafta', 'Bu Ay', 'Geçen Ay', 'Bu Yıl', 'Geçen Yıl',
    ]);
  });
});
