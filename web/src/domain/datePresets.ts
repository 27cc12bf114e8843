import {
  type CalendarDate,
  type DateText,
  addDays,
  daysInMonth,
  isoWeekday,
  parseDateText,
  toDateText,
} from './calendarDate';
import { type Label, label } from './translationKeys';

export const date_presets = ['today', 'thisWeek', 'lastWeek', 'thisMonth', 'lastMonth', 'thisYear', 'lastYear'] as const;
export type DatePreset = (typeof date_presets)[number];

const PRESET_LABELS: Readonly<Record<DatePreset, Label>> = {
  today: label('common:today'),
  thisWeek: label('common:thisWeek'),
  lastWeek: label('common:lastWeek'),
  thisMonth: label('common:thisMonth'),
  lastMonth: label('common:lastMonth'),
  thisYear: label('common:thisYear'),
  lastYear: label('common:lastYear'),
};

export function datePresetLabel(preset: DatePreset): Label {
  return PRESET_LABELS[preset];
}

export interface DateRange {
  from: DateText;
  to: DateText;
}

function range(from: CalendarDate, to: CalendarDate): DateRange {
  return { from: toDateText(from), to: toDateText(to) };
}

function monthRange(year: number, month: number): DateRange {
  return range({ year, month, day: 1 }, { year, month, day: daysInMonth(year, month) });
}

/** The dates of a preset on the calendar day `today`; weeks run Monday to Sunday. */
export function date_range_of(preset: DatePreset, today: CalendarDate): DateRange {
  const monday = addDays(today, 1 - isoWeekday(today));
  switch (preset) {
    case 'today':
      return range(today, today);
    case 'thisWeek':
      return range(monday, addDays(monday, 6));
    case 'lastWeek':
      return range(addDays(monday, -7), addDays(monday, -1));
    case 'thisMonth':
      return monthRange(today.year, today.month);
    case 'lastMonth':
      return today.month === 1 ? monthRange(today.year - 1, 12) : monthRange(today.year, today.month - 1);
    case 'thisYear':
      return range({ year: today.year, month: 1, day: 1 }, { year: today.year, month: 12, day: 31 });
    case 'lastYear':
      return range({ year: today.year - 1, month: 1, day: 1 }, { year: today.year - 1, month: 12, day: 31 });
  }
}

/**
 * The first preset whose days equal the range's; a range without an end counts as one day.
 * Null when nothing matches or the range has no start.
 */
export function preset_of_range(
  from: DateText | null | undefined,
  to: DateText | null | undefined,
  today: CalendarDate,
): DatePreset | null {
  const start = parseDateText(from);
  if (!start) return null;
  const end = to ? parseDateText(to) : start;
  if (!end) return null;
  const f = toDateText(start);
  const t = toDateText(end);
  return date_presets.find((p) => {
    const r = date_range_of(p, today);
    return r.from === f && r.to === t;
  }) ?? null;
}
