import { format } from 'date-fns';
import { enGB } from 'react-day-picker/locale/en-GB';
import { tr } from 'react-day-picker/locale/tr';

export type CalendarLocale = typeof tr;

/** Turkish month and day names in Turkish, English ones otherwise. */
export function calendar_locale(language: string): CalendarLocale {
  return language === 'tr' ? tr : enGB;
}

export interface PickedRange {
  from: Date | undefined;
  to?: Date | undefined;
}

/** "5 Mar 2025 – 9 Mar 2025", one date without an end, null with no start. */
export function date_range_label(value: PickedRange | undefined, locale: CalendarLocale): string | null {
  if (!value?.from) return null;
  const from = format(value.from, 'd MMM y', { locale });
  return value.to ? `${from} – ${format(value.to, 'd MMM y', { locale })}` : from;
}
