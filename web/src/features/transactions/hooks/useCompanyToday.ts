// Today as the company's calendar counts it: the day in the zone of the `timezone` preference.
import { useMemo } from 'react';
import { type CalendarDate, calendarDateOf } from '../../../domain/calendarDate';
import { companyTimeZone } from '../../../domain/timeZone';
import { useAppSelector } from '../../../store/hooks';
import { preferencesOf } from '../../../store/slices/preferences';

export function useCompanyToday(): { today: CalendarDate; zone: string } {
  const zone = companyTimeZone(useAppSelector((s) => preferencesOf(s.preferences)));
  const today = calendarDateOf(Date.now(), zone);
  const key = `${today.year}-${today.month}-${today.day}`;
  // One object per day, so that what depends on it is not rebuilt on every render.
  // eslint-disable-next-line react-hooks/exhaustive-deps
  return useMemo(() => ({ today, zone }), [key, zone]);
}

/** Noon of the company's day in the device's zone: what a day picker counts presets from. */
export function localNoonOf(day: CalendarDate): Date {
  return new Date(day.year, day.month - 1, day.day, 12);
}
