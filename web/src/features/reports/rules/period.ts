// The period of the summary and profit-and-loss tabs, as the service's query takes it.
import { calendarDateOf, toDateText } from '../../../domain/calendarDate';
import { ALL_TIME_START } from '../../../domain/dates';

export interface ReportPeriodArgs {
  from_date: string;
  to_date: string;
}

/** A range's first and last local days (the first when it has one), or all time up to today. */
export function reportPeriodArgs(range: { from?: Date; to?: Date } | undefined, allTime: boolean, now: Date): ReportPeriodArgs {
  const today = toDateText(calendarDateOf(now));
  if (allTime || !range?.from) return { from_date: ALL_TIME_START, to_date: today };
  const from = toDateText(calendarDateOf(range.from));
  return { from_date: from, to_date: range.to ? toDateText(calendarDateOf(range.to)) : from };
}
