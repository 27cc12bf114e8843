// Next-week entry on a workshop account: only on a Saturday of the company's calendar, as the
// service checks it.
import { calendarDateOf, isoWeekday } from '../../../domain/calendarDate';

export function isCompanySaturday(now: Date | number, zone: string): boolean {
  return isoWeekday(calendarDateOf(now, zone)) === 6;
}
