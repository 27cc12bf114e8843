import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { DateRangeBar } from '../../../components/DateRangeBar';
import { Skeleton } from '../../../ui/skeleton';
import { useGetActivitySummaryQuery } from '../api';
import { useReportPeriod } from '../hooks/useReportPeriod';
import type { ReportPeriodArgs } from '../rules/period';
import { SummaryCard } from './SummaryCard';

interface Shown {
  summary: unknown;
  args: ReportPeriodArgs;
  allTime: boolean;
}

/** The activity summary of a period; a refetch keeps the last one, dimmed, with its own period. */
export function SummaryTab() {
  const { t } = useTranslation();
  const period = useReportPeriod();
  const { currentData, isFetching, isError } = useGetActivitySummaryQuery(period.args);
  const [shown, setShown] = useState<Shown | null>(null);
  useEffect(() => {
    if (currentData !== undefined) setShown({ summary: currentData, args: period.args, allTime: period.allTime });
    // The pair is kept as it arrived; the period changing alone does not replace it.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [currentData]);
  const stale = shown !== null && (shown.args.from_date !== period.args.from_date || shown.args.to_date !== period.args.to_date);
  return (
    <div className="bv-report-tab" data-tab="ozet">
      <header className="bv-report-tab-head">
        <div>
          <h2>{t('glossary:transactionSummary')}</h2>
          <p>{t('reports:activitySubtitle')}</p>
        </div>
        <DateRangeBar
          value={period.range}
          onChange={period.setRange}
          allTime={{ label: t('transaction:allTime'), on: period.allTime, onChange: period.setAllTime }}
        />
      </header>
      {isError && !isFetching ? (
        <p role="alert" className="bv-report-error">
          {t('reports:summaryLoadFailed')}
        </p>
      ) : shown === null ? (
        isFetching ? (
          <Skeleton className="bv-report-placeholder" />
        ) : (
          <p className="bv-report-empty">{t('reports:noSummaryMessage')}</p>
        )
      ) : (
        <SummaryCard
          summary={shown.summary}
          dimmed={isFetching && stale}
          range={{ from: shown.args.from_date, to: shown.args.to_date, allTime: shown.allTime }}
        />
      )}
    </div>
  );
}
