import { type CalendarDate, calendarDateOf, parseDateText, toDateText } from '../domain/calendarDate';
import { type DatePreset, date_range_of, preset_of_range } from '../domain/datePresets';
import type { PickedRange } from '../ui/dateRange';

export const ALL_TIME = 'all';
export type BarChoice = DatePreset | typeof ALL_TIME;

/** The local calendar day of a picked date. */
export function day_of(date: Date): CalendarDate {
  return calendarDateOf(date);
}

/** The segment the bar shows: all time while it is on, else the preset whose days equal the range. */
export function bar_choice(
  value: PickedRange | undefined,
  allTime: boolean,
  today: CalendarDate,
  offered: readonly DatePreset[],
): BarChoice | null {
  if (allTime) return ALL_TIME;
  if (!value?.from) return null;
  const preset = preset_of_range(toDateText(day_of(value.from)), value.to ? toDateText(day_of(value.to)) : null, today);
  // A preset the caller does not offer is shown as no preset; a later one of the same days is not
  // looked for, as no two presets share their days.
  return preset !== null && offered.includes(preset) ? preset : null;
}

function local_midnight(text: string): Date {
  const d = parseDateText(text)!;
  return new Date(d.year, d.month - 1, d.day);
}

/** A preset's first and last day as local midnights. */
export function preset_range(preset: DatePreset, today: CalendarDate): { from: Date; to: Date } {
  const r = date_range_of(preset, today);
  return { from: local_midnight(r.from), to: local_midnight(r.to) };
}
