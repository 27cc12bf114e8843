import { useState } from 'react';
import { preset_range } from '../../../components/dateRangeBar';
import { calendarDateOf } from '../../../domain/calendarDate';
import type { PickedRange } from '../../../ui/dateRange';
import { reportPeriodArgs } from '../rules/period';

/** A tab's own period: today at first, or all time. */
export function useReportPeriod() {
  const [range, setRange] = useState<PickedRange | undefined>(() => preset_range('today', calendarDateOf(new Date())));
  const [allTime, setAllTime] = useState(false);
  const args = reportPeriodArgs(range, allTime, new Date());
  return { range, setRange, allTime, setAllTime, args };
}
