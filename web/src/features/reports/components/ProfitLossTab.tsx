import { useTranslation } from 'react-i18next';
import { DateRangeBar } from '../../../components/DateRangeBar';
import { type IncomeExpenseRow, type UnitRollUp, incomeExpenseOf } from '../../../domain/ledger';
import { MINUS_SIGN, currencySymbol, formatByUnit, roundTo } from '../../../domain/numberFormat';
import { translator } from '../../../i18n';
import { AnimatedNumber } from '../../../ui/animated-number';
import { Badge } from '../../../ui/badge';
import { Button } from '../../../ui/button';
import { Skeleton } from '../../../ui/skeleton';
import { cn } from '../../../ui/utils';
import { useGetIncomeExpenseQuery } from '../api';
import { useDriveOffered } from '../hooks/useDriveExport';
import { useExportToDrive } from '../hooks/useExportToDrive';
import { useReportPeriod } from '../hooks/useReportPeriod';
import { incomeExpenseLabel, incomeShare, profitLossSheet, unitLabel } from '../rules/profitLoss';

function UnitCard({ unit, large }: { unit: UnitRollUp; large: boolean }) {
  const { t } = useTranslation();
  const profit = unit.net >= 0;
  const share = incomeShare(unit.income, unit.expense);
  return (
    <article className={cn('bv-pl-card', large && 'bv-pl-card-large')} data-unit={unit.unit}>
      <header>
        <span>{unitLabel(unit.unit, translator)}</span>
        <Badge variant={profit ? 'success' : 'critical'}>{profit ? t('glossary:profit') : t('glossary:loss')}</Badge>
      </header>
      <p className="bv-pl-caption">{t('reports:netProfitLoss')}</p>
      <p className={cn('bv-pl-net', profit ? 'bv-tone-positive' : 'bv-tone-negative')}>
        {profit ? '+' : MINUS_SIGN}
        <AnimatedNumber
          value={roundTo(Math.abs(unit.net), 2)}
          countUp
          format={{ minimumFractionDigits: 2, maximumFractionDigits: 2 }}
          prefix={unit.unit === 'GOLD_HAS' ? undefined : currencySymbol(unit.unit)}
          suffix={unit.unit === 'GOLD_HAS' ? ' gr' : undefined}
        />
      </p>
      <div className="bv-pl-bar" role="presentation">
        <span className="bv-pl-bar-income" style={{ width: `${share * 100}%` }} />
      </div>
      <p className="bv-pl-split">
        <span>{t('reports:incomeWithValue', { value: formatByUnit(unit.income, unit.unit) })}</span>
        <span>{t('reports:expenseWithValue', { value: formatByUnit(unit.expense, unit.unit) })}</span>
      </p>
    </article>
  );
}

function Rows({ rows, side }: { rows: readonly IncomeExpenseRow[]; side: 'income' | 'expense' }) {
  return (
    <ul className="bv-pl-rows">
      {rows.map((r) => (
        <li key={`${r.accountCode}-${r.unit}-${r.accountType}`} data-code={r.accountCode}>
          <span>{incomeExpenseLabel(r, translator)}</span>
          <span className="bv-num">
            {side === 'expense' ? MINUS_SIGN : '+'}
            {formatByUnit(Math.abs(r.shown), r.unit)}
          </span>
        </li>
      ))}
    </ul>
  );
}

function Subtotals({ list, side }: { list: readonly UnitRollUp[]; side: 'income' | 'expense' }) {
  const { t } = useTranslation();
  return (
    <ul className="bv-pl-subtotals">
      {list.map((u) => (
        <li key={u.unit}>
          <span>{t(side === 'income' ? 'reports:subtotalIncome' : 'reports:subtotalExpense', { unit: unitLabel(u.unit, translator) })}</span>
          <span className="bv-num">{formatByUnit(side === 'income' ? u.income : u.expense, u.unit)}</span>
        </li>
      ))}
    </ul>
  );
}

/** Income and expense accounts of a period: a card per unit, the two lists and their subtotals. */
export function ProfitLossTab() {
  const { t } = useTranslation();
  const period = useReportPeriod();
  const { data, isFetching, isError } = useGetIncomeExpenseQuery(period.args);
  const view = incomeExpenseOf(data);
  const driveOffered = useDriveOffered();
  const drive = useExportToDrive();
  const exportSheet = () =>
    void drive.run({ report_name: t('reports:profitLossSummary'), ...profitLossSheet(view.rows, translator) }, t('reports:reportExportedToDrive'));

  const body = () => {
    if (isError) return <p role="alert" className="bv-report-error">{t('reports:loadError')}</p>;
    if (data === undefined) return <Skeleton className="bv-report-placeholder" />;
    if (view.rows.length === 0) return <p className="bv-report-empty">{t('reports:noIncomeOrExpense')}</p>;
    return (
      <div className={cn('bv-pl', isFetching && 'bv-dimmed')}>
        <div className="bv-pl-cards">
          {view.rollUps.map((u, i) => (
            <UnitCard key={u.unit} unit={u} large={i === 0 && u.unit === 'GOLD_HAS'} />
          ))}
        </div>
        <div className="bv-pl-lists">
          <section data-list="income">
            <h3>{t('glossary:income')}</h3>
            {view.income.length === 0 && view.recovery.length === 0 ? <p className="bv-report-empty">{t('reports:noRows')}</p> : <Rows rows={view.income} side="income" />}
            {view.recovery.length > 0 && (
              <div className="bv-pl-recoveries" data-list="recoveries">
                <h4>{t('reports:recoveries')}</h4>
                <Rows rows={view.recovery} side="income" />
              </div>
            )}
            <Subtotals list={view.incomeSubtotals} side="income" />
          </section>
          <section data-list="expense">
            <h3>{t('glossary:expense')}</h3>
            {view.expense.length === 0 ? <p className="bv-report-empty">{t('reports:noRows')}</p> : <Rows rows={view.expense} side="expense" />}
            <Subtotals list={view.expenseSubtotals} side="expense" />
          </section>
        </div>
      </div>
    );
  };

  return (
    <div className="bv-report-tab" data-tab="karloss">
      <header className="bv-report-tab-head">
        <div>
          <h2>{t('reports:profitLossSummary')}</h2>
          <p>{t('reports:tradeFlowIntro')}</p>
        </div>
        <DateRangeBar
          value={period.range}
          onChange={period.setRange}
          allTime={{ label: t('transaction:allTime'), on: period.allTime, onChange: period.setAllTime }}
        />
        {driveOffered && (
          <Button variant="outline" onClick={exportSheet} disabled={drive.busy || view.rows.length === 0}>
            {t('reports:exportToGoogleDrive')}
          </Button>
        )}
      </header>
      {body()}
    </div>
  );
}
