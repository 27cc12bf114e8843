import { type CalendarDate, toDateText } from './calendarDate';

export type InterfaceLanguage = 'tr' | 'en' | 'az';

const LOCALE_BY_LANGUAGE: Readonly<Record<InterfaceLanguage, string>> = { tr: 'tr-TR', en: 'en-GB', az: 'az-AZ' };

export function dateLocaleOf(language: string): string {
  return LOCALE_BY_LANGUAGE[language as InterfaceLanguage] ?? 'tr-TR';
}

// Shared by every date formatter; follows the interface language.
let displayLocale = 'tr-TR';
const formatterCache = new Map<string, Intl.DateTimeFormat>();

/** Called whenever the interface language changes. */
export function setDateLanguage(language: string): void {
  const next = dateLocaleOf(language);
  if (next !== displayLocale) {
    displayLocale = next;
    formatterCache.clear();
  }
}

export function currentDateLocale(): string {
  return displayLocale;
}

function formatter(name: string, options: Intl.DateTimeFormatOptions): Intl.DateTimeFormat {
  let f = formatterCache.get(name);
  if (!f) {
    f = new Intl.DateTimeFormat(displayLocale, options);
    formatterCache.set(name, f);
  }
  return f;
}

export type DateInput = Date | string | number | null | undefined;

const DATE_ONLY = /^(\d{4})-(\d{2})-(\d{2})$/;

/** A date-only text is that local calendar day; any other text or number is an instant. */
export function toDate(value: DateInput): Date | null {
  if (value === null || value === undefined || value === '') return null;
  let d: Date;
  if (value instanceof Date) d = value;
  else if (typeof value === 'number') d = new Date(value);
  else {
    const m = DATE_ONLY.exec(value);
    d = m ? new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3])) : new Date(value);
  }
  return Number.isNaN(d.getTime()) ? null : d;
}

const pad2 = (n: number) => (n < 10 ? `0${n}` : String(n));

/** "05 Mart 2025"; nothing for an empty value. */
export function formatLongDate(value: DateInput): string {
  const d = toDate(value);
  return d ? formatter('long', { day: '2-digit', month: 'long', year: 'numeric' }).format(d) : '';
}

/** "05/03/2025 14:07:09" in local time; "–" for an empty value. */
export function formatDateTime(value: DateInput): string {
  const d = toDate(value);
  if (!d) return '–';
  return (
    `${pad2(d.getDate())}/${pad2(d.getMonth() + 1)}/${d.getFullYear()} ` +
    `${pad2(d.getHours())}:${pad2(d.getMinutes())}:${pad2(d.getSeconds())}`
  );
}

/** "14:07" */
export function formatTime(value: DateInput): string {
  const d = toDate(value);
  return d ? `${pad2(d.getHours())}:${pad2(d.getMinutes())}` : '';
}

/** "05 Mar", or "05 Mar 2025" with the year; "–" for an empty value. */
export function formatShortDate(value: DateInput, withYear = false): string {
  const d = toDate(value);
  if (!d) return '–';
  return withYear
    ? formatter('shortY', { day: '2-digit', month: 'short', year: 'numeric' }).format(d)
    : formatter('short', { day: '2-digit', month: 'short' }).format(d);
}

/** "Çarşamba, 5 Mar" (long month when asked). */
export function formatWeekdayDate(value: DateInput, longMonth = false): string {
  const d = toDate(value);
  if (!d) return '';
  const weekday = formatter('weekday', { weekday: 'long' }).format(d);
  const dayMonth = longMonth
    ? formatter('dayMonthLong', { day: 'numeric', month: 'long' }).format(d)
    : formatter('dayMonthShort', { day: 'numeric', month: 'short' }).format(d);
  return `${weekday}, ${dayMonth}`;
}

/** "05 Mar 14:07" */
export function formatShortDateTime(value: DateInput): string {
  const d = toDate(value);
  if (!d) return '–';
  return formatter('shortDateTime', {
    day: '2-digit',
    month: 'short',
    hour: '2-digit',
    minute: '2-digit',
    hourCycle: 'h23',
  }).format(d);
}

/** "2025-03-05" from the local date parts. */
export function calendarDateText(value: DateInput): string {
  const d = toDate(value);
  return d ? toDateText({ year: d.getFullYear(), month: d.getMonth() + 1, day: d.getDate() }) : '';
}

function capitaliseFirst(text: string, locale: string): string {
  const [first = '', ...rest] = Array.from(text);
  return first.toLocaleUpperCase(locale) + rest.join('');
}

/** "Mart 2025" */
export function formatMonthTitle(year: number, month: number, locale = displayLocale): string {
  const d = new Date(year, month - 1, 1);
  return capitaliseFirst(new Intl.DateTimeFormat(locale, { month: 'long', year: 'numeric' }).format(d), locale);
}

/** "3–9 Mart": both days of one month with the month's capitalised name. */
export function formatDayRange(from: CalendarDate, to: CalendarDate, locale = displayLocale): string {
  const month = new Intl.DateTimeFormat(locale, { month: 'long' }).format(new Date(from.year, from.month - 1, 1));
  return `${from.day}–${to.day} ${capitaliseFirst(month, locale)}`;
}

/** Where the report range for all time begins. */
export const ALL_TIME_START = '1970-01-01';
