import { CalendarDays } from 'lucide-react';
import { useState } from 'react';
import type { DateRange } from 'react-day-picker';
import { useTranslation } from 'react-i18next';
import { Button } from './button';
import { Calendar } from './calendar';
import { calendar_locale, date_range_label, type PickedRange } from './dateRange';
import { Popover, PopoverContent, PopoverTrigger } from './popover';
import { cn } from './utils';

export interface DateRangePickerProps {
  value: PickedRange | undefined;
  onChange: (value: PickedRange | undefined) => void;
  placeholder?: string;
  className?: string;
  disabled?: boolean;
}

/** A button showing the range; it opens a two-month calendar in range mode at the chosen start. */
export function DateRangePicker({ value, onChange, placeholder, className, disabled }: DateRangePickerProps) {
  const { t, i18n } = useTranslation();
  const [open, setOpen] = useState(false);
  const text = date_range_label(value, calendar_locale(i18n.language));
  return (
    <Popover open={open} onOpenChange={setOpen}>
      <PopoverTrigger asChild>
        <Button
          variant="outline"
          disabled={disabled}
          data-empty={text === null ? 'true' : 'false'}
          className={cn('bv-date-range-button', className)}
          data-role="date-range-picker"
        >
          <CalendarDays aria-hidden />
          <span>{text ?? placeholder ?? t('common:pickDate')}</span>
        </Button>
      </PopoverTrigger>
      <PopoverContent className="bv-date-range-popover" align="start">
        <Calendar
          mode="range"
          numberOfMonths={2}
          defaultMonth={value?.from}
          selected={value?.from ? (value as DateRange) : undefined}
          onSelect={(range: DateRange | undefined) => onChange(range)}
        />
      </PopoverContent>
    </Popover>
  );
}
