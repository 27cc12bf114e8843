import { ChevronLeft, ChevronRight } from 'lucide-react';
import type { ComponentProps } from 'react';
import { DayPicker } from 'react-day-picker';
import { useTranslation } from 'react-i18next';
import { buttonVariants } from './button';
import { calendar_locale } from './dateRange';
import { cn } from './utils';

/** A month grid in the interface language: outside days shown, captions as labels, today marked. */
export function Calendar({ className, classNames, showOutsideDays = true, ...props }: ComponentProps<typeof DayPicker>) {
  const { i18n } = useTranslation();
  const nav = cn(buttonVariants({ variant: 'ghost', size: 'icon-sm' }), 'bv-calendar-nav-button');
  return (
    <DayPicker
      data-slot="calendar"
      locale={calendar_locale(i18n.language)}
      showOutsideDays={showOutsideDays}
      captionLayout="label"
      className={cn('bv-calendar', className)}
      classNames={{ button_previous: nav, button_next: nav, ...classNames }}
      components={{
        Chevron: ({ orientation, className: chevronClass }) =>
          orientation === 'left' ? <ChevronLeft className={chevronClass} aria-hidden /> : <ChevronRight className={chevronClass} aria-hidden />,
      }}
      {...props}
    />
  );
}
