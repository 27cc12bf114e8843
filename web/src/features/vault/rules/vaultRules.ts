// How the vault writes its figures and names its periods and months.
import type { CalendarDate } from '../../../domain/calendarDate';
import { currencySymbol, formatNumber } from '../../../domain/numberFormat';

const THRESHOLD = 0.005;

/** Figures within ±0.005 count as zero on this screen. */
export function shownValue(value: number): number {
  return Math.abs(value) <= THRESHOLD || !Number.isFinite(value) ? 0 : value;
}

export const formatGold = (value: number): string => `${formatNumber(shownValue(value), 2)} gr`;

/** Cash is written with the company's base currency, forex with its own symbol or code. */
export const formatMoney = (value: number, currency: string): string => currencySymbol(currency) + formatNumber(shownValue(value), 2);

/** "+" before positive figures, "−" before the magnitude of negative ones, no sign on 0. */
export function signed(value: number, format: (magnitude: number) => string): string {
  const v = shownValue(value);
  if (v > 0) return `+${format(v)}`;
  if (v < 0) return `−${format(-v)}`;
  return format(0);
}

export type PositionBadge = 'positionAhead' | 'positionBehind' | 'positionEven';

export function positionBadge(net: number): PositionBadge {
  if (net > THRESHOLD) return 'positionAhead';
  if (net < -THRESHOLD) return 'positionBehind';
  return 'positionEven';
}

export type FlowPeriod = 'current' | 'previous' | 'all';

/** The year a period asks for; none for all time. */
export function periodYear(period: FlowPeriod, today: CalendarDate): number | undefined {
  if (period === 'all') return undefined;
  return period === 'current' ? today.year : today.year - 1;
}

/** The translation key and values of a period's hint. */
export function periodHint(period: FlowPeriod, today: CalendarDate): { key: string; year?: number } {
  if (period === 'all') return { key: 'vault:allTimeHint' };
  return period === 'current' ? { key: 'vault:yearToDate', year: today.year } : { key: 'vault:wholeYear', year: today.year - 1 };
}

const capitalised = (text: string, locale: string) => text.charAt(0).toLocaleUpperCase(locale) + text.slice(1);

/** The short month name of the language, capitalised, without any ".". */
export function shortMonthName(month: number, locale: string): string {
  const name = new Intl.DateTimeFormat(locale, { month: 'short', timeZone: 'UTC' }).format(Date.UTC(2000, month - 1, 1));
  return capitalised(name.replaceAll('.', ''), locale);
}

export function longMonthName(month: number, locale: string): string {
  return capitalised(new Intl.DateTimeFormat(locale, { month: 'long', timeZone: 'UTC' }).format(Date.UTC(2000, month - 1, 1)), locale);
}

/** The transactions list of a month's range, as local calendar dates. */
export function monthTransactionsLink(fromDate: string, toDate: string): string {
  return `/transactions?from=${fromDate}&to=${toDate}`;
}

export function dayOf(text: string): number {
  return Number(text.slice(8, 10));
}

