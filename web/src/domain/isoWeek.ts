import {
  type CalendarDate,
  addDays,
  calendarDateOf,
  fromUtcDays,
  isoWeekday,
  toUtcDays,
} from './calendarDate';

export interface IsoWeek {
  week: number;
  year: number;
}

/** The ISO week of a calendar date: the week of its Thursday, numbered within the Thursday's year. */
export function isoWeekOf(date: CalendarDate): IsoWeek {
  const thursday = addDays(date, 4 - isoWeekday(date));
  const jan1 = toUtcDays({ year: thursday.year, month: 1, day: 1 });
  const week = Math.ceil((toUtcDays(thursday) - jan1 + 1) / 7);
  return { week, year: thursday.year };
}

/** The ISO week of an instant, taken on its calendar day in the given zone. */
export function isoWeekOfInstant(instant: Date | number, timeZone: string): IsoWeek {
  return isoWeekOf(calendarDateOf(instant, timeZone));
}

/** The Monday of week `week` of ISO year `year`. */
export function mondayOfWeek(w: IsoWeek): CalendarDate {
  const jan4 = { year: w.year, month: 1, day: 4 };
  const firstMonday = toUtcDays(jan4) - (isoWeekday(jan4) - 1);
  return fromUtcDays(firstMonday + (w.week - 1) * 7);
}

export function nextWeek(w: IsoWeek): IsoWeek {
  return isoWeekOf(addDays(mondayOfWeek(w), 7));
}

/** Year first, then week number. */
export function compareWeeks(a: IsoWeek, b: IsoWeek): number {
  return a.year - b.year || a.week - b.week;
}

export function sameWeek(a: IsoWeek, b: IsoWeek): boolean {
  return a.year === b.year && a.week === b.week;
}

export interface TargetWeekInput {
  chosen: IsoWeek;
  current: IsoWeek;
  /** Today's date in the company's zone. */
  today: CalendarDate;
  /** An existing entry is being edited. */
  editing: boolean;
}

export interface TargetWeek extends IsoWeek {
  /** The chosen week was replaced by the current one. */
  clamped: boolean;
  /** The result is the week after the current one. */
  isNextWeek: boolean;
}

const SATURDAY = 6;

/**
 * The week a workshop entry is booked to. Past weeks and weeks further ahead fall back to the
 * current week; next week is allowed only on a Saturday, when the week's closing is being prepared.
 */
export function targetWeek(input: TargetWeekInput): TargetWeek {
  const { chosen, current, today, editing } = input;
  const next = nextWeek(current);
  const result = (w: IsoWeek, clamped: boolean): TargetWeek => ({
    week: w.week,
    year: w.year,
    clamped,
    isNextWeek: sameWeek(w, next),
  });
  if (editing || sameWeek(chosen, current)) return result(chosen, false);
  if (compareWeeks(chosen, current) < 0) return result(current, true);
  if (sameWeek(chosen, next) && isoWeekday(today) === SATURDAY) return result(chosen, false);
  return result(current, true);
}
