import { TZDate } from '@date-fns/tz';

/** A calendar day without a time, written year-month-day ("2025-03-05"). */
export type DateText = string;

export interface CalendarDate {
  year: number;
  month: number; // 1..12
  day: number;
}

const DAY_MS = 86_400_000;
const DATE_TEXT = /^(\d{4})-(\d{2})-(\d{2})$/;

function pad2(n: number): string {
  return n < 10 ? `0${n}` : String(n);
}

export function toDateText(d: CalendarDate): DateText {
  return `${String(d.year).padStart(4, '0')}-${pad2(d.month)}-${pad2(d.day)}`;
}

/** Reads "2025-03-05"; null for anything else or a day that does not exist. */
export function parseDateText(text: string | null | undefined): CalendarDate | null {
  const m = DATE_TEXT.exec(text ?? '');
  if (!m) return null;
  const d = { year: Number(m[1]), month: Number(m[2]), day: Number(m[3]) };
  const back = fromUtcDays(toUtcDays(d));
  return back.year === d.year && back.month === d.month && back.day === d.day ? d : null;
}

/** Days since 1970-01-01 of a calendar date, counted in universal time. */
export function toUtcDays(d: CalendarDate): number {
  return Math.floor(utcMs(d) / DAY_MS);
}

// Date.UTC would read years 0..99 as 1900..1999.
function utcMs(d: CalendarDate): number {
  const t = new Date(0);
  t.setUTCFullYear(d.year, d.month - 1, d.day);
  return t.getTime();
}

export function fromUtcDays(days: number): CalendarDate {
  const t = new Date(days * DAY_MS);
  return { year: t.getUTCFullYear(), month: t.getUTCMonth() + 1, day: t.getUTCDate() };
}

export function addDays(d: CalendarDate, n: number): CalendarDate {
  return fromUtcDays(toUtcDays(d) + n);
}

/** ISO weekday: Monday 1 … Sunday 7. */
export function isoWeekday(d: CalendarDate): number {
  const w = new Date(utcMs(d)).getUTCDay();
  return w === 0 ? 7 : w;
}

export function compareDates(a: CalendarDate, b: CalendarDate): number {
  return a.year - b.year || a.month - b.month || a.day - b.day;
}

/** The calendar day of an instant in a zone (the device's own zone when none is given). */
export function calendarDateOf(instant: Date | number, timeZone?: string): CalendarDate {
  const t = typeof instant === 'number' ? instant : instant.getTime();
  const z = timeZone ? new TZDate(t, timeZone) : new Date(t);
  return { year: z.getFullYear(), month: z.getMonth() + 1, day: z.getDate() };
}

export function daysInMonth(year: number, month: number): number {
  return fromUtcDays(toUtcDays({ year, month: month + 1, day: 1 }) - 1).day;
}
