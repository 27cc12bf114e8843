import { useTranslation } from 'react-i18next';
import { calendarDateOf } from '../domain/calendarDate';
import { type DatePreset, datePresetLabel, date_presets } from '../domain/datePresets';
import { DateRangePicker } from '../ui/date-range-picker';
import type { PickedRange } from '../ui/dateRange';
import { SegmentedControl, type SegmentOption } from '../ui/segmented-control';
import { cn } from '../ui/utils';
import { ALL_TIME, type BarChoice, bar_choice, preset_range } from './dateRangeBar';

export interface DateRangeBarProps {
  value: PickedRange | undefined;
  onChange: (value: PickedRange | undefined) => void;
  /** The presets offered, in this order (all seven unless told). */
  presets?: readonly DatePreset[];
  /** Offers "all time" first when given; while it is on the dates are hidden and ignored. */
  allTime?: { label: string; on: boolean; onChange: (on: boolean) => void };
  placeholder?: string;
  className?: string;
  /** The day the presets are counted from; today unless told. */
  now?: Date;
}

/** The date-range picker beside the preset ranges. */
export function DateRangeBar({ value, onChange, presets = date_presets, allTime, placeholder, className, now }: DateRangeBarProps) {
  const { t } = useTranslation();
  const today = calendarDateOf(now ?? new Date());
  const options: SegmentOption<BarChoice>[] = [
    ...(allTime ? [{ value: ALL_TIME, label: allTime.label } as SegmentOption<BarChoice>] : []),
    ...presets.map((p) => ({ value: p, label: t(datePresetLabel(p).key) })),
  ];
  const chosen = bar_choice(value, allTime?.on ?? false, today, presets);

  const choose = (choice: BarChoice) => {
    if (choice === ALL_TIME) {
      allTime?.onChange(true);
      return;
    }
    if (allTime?.on) allTime.onChange(false);
    onChange(preset_range(choice, today));
  };

  return (
    <div data-slot="date-range-bar" className={cn('bv-date-range-bar', className)}>
      {!allTime?.on && <DateRangePicker value={value} onChange={onChange} placeholder={placeholder} />}
      <SegmentedControl label={t('common:dateRange')} options={options} value={chosen} onChange={choose} width="content" activation="manual" />
    </div>
  );
}
