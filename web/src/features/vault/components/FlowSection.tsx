import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Link } from 'react-router';
import type { CalendarDate } from '../../../domain/calendarDate';
import { currentDateLocale } from '../../../domain/dates';
import { txTypeLabel } from '../../../domain/labels';
import { defaultMonth, flowByMonth, flowByType, flowTotals, type FlowUnit, type MonthFlow, type TypeFlow } from '../../../domain/ledger';
import { translator } from '../../../i18n';
import { Button } from '../../../ui/button';
import { BusyBar, busy_fade } from '../../../ui/busy-bar';
import { NativeSelect, NativeSelectOption } from '../../../ui/native-select';
import { Skeleton } from '../../../ui/skeleton';
import { useGetProfitLossQuery, useGetYearlySummaryQuery } from '../../reports';
import {
  dayOf,
  type FlowPeriod,
  formatGold,
  formatMoney,
  longMonthName,
  monthTransactionsLink,
  periodHint,
  periodYear,
  shortMonthName,
  signed,
} from '../rules/vaultRules';
import { SectionFailure } from './SectionFailure';

type Format = (value: number) => string;

const TYPES_SHOWN = 8;

function tone(value: number): 'positive' | 'negative' | undefined {
  if (value > 0.005) return 'positive';
  if (value < -0.005) return 'negative';
  return undefined;
}

function Tile({ label, value, hint, valueTone }: { label: string; value: string; hint: string; valueTone?: 'positive' | 'negative' }) {
  return (
    <div data-slot="vault-tile" className="bv-vault-tile">
      <span className="bv-vault-tile-label">{label}</span>
      <strong data-tone={valueTone}>{value}</strong>
      <span className="bv-muted">{hint}</span>
    </div>
  );
}

function MonthChart({
  months,
  year,
  unit,
  selected,
  onSelect,
  format,
}: {
  months: MonthFlow[];
  year: number;
  unit: FlowUnit;
  selected: number;
  onSelect: (month: number) => void;
  format: Format;
}) {
  const { t } = useTranslation();
  const locale = currentDateLocale();
  const labour = unit === 'gold' && months.some((m) => m.laborIn > 0.005 || m.laborOut > 0.005);
  return (
    <div data-slot="vault-month-chart" className="bv-vault-chart">
      <h3>{t('vault:byMonth', { year })}</h3>
      {labour ? <p className="bv-muted">{t('vault:chartGoldCaption')}</p> : null}
      <div className="bv-vault-legend">
        <span data-series="in">{t('vault:inColumn')}</span>
        <span data-series="out">{t('vault:outColumn')}</span>
        {labour ? (
          <>
            <span data-series="labor-in">
              {t('vault:laborTrack')} · {t('vault:laborIn')}
            </span>
            <span data-series="labor-out">{t('vault:laborOut')}</span>
          </>
        ) : null}
      </div>
      <div className="bv-vault-months" role="group">
        {months.map((m) => (
          <button
            key={m.month}
            type="button"
            className="bv-vault-month"
            data-month={m.month}
            data-state={m.state}
            data-selected={m.month === selected}
            data-dimmed={m.month !== selected || m.state === 'future'}
            aria-pressed={m.month === selected}
            aria-label={t('vault:monthBarLabel', { month: `${longMonthName(m.month, locale)} ${year}`, in: format(m.in), out: format(m.out) })}
            onClick={() => onSelect(m.month)}
          >
            <span className="bv-vault-month-bars">
              <span data-series="in" style={{ height: `${m.inShare * 100}%` }} />
              <span data-series="out" style={{ height: `${m.outShare * 100}%` }} />
            </span>
            {labour ? (
              <span className="bv-vault-month-bars" data-track="labor">
                <span data-series="labor-in" style={{ height: `${m.laborInShare * 100}%` }} />
                <span data-series="labor-out" style={{ height: `${m.laborOutShare * 100}%` }} />
              </span>
            ) : null}
            <span className="bv-vault-month-name">{shortMonthName(m.month, locale)}</span>
          </button>
        ))}
      </div>
      <p className="bv-muted">{t('vault:monthPickHint')}</p>
    </div>
  );
}

function MonthPanel({ month, year, unit, format }: { month: MonthFlow; year: number; unit: FlowUnit; format: Format }) {
  const { t } = useTranslation();
  const name = longMonthName(month.month, currentDateLocale());
  const labour = unit === 'gold' && (month.laborIn > 0.005 || month.laborOut > 0.005);
  return (
    <div data-slot="vault-month-panel" className="bv-vault-month-panel">
      <span className="bv-muted">{t('vault:selectedMonth')}</span>
      <strong>
        {name} {year}
      </strong>
      <span data-slot="vault-month-range">
        {month.state === 'future'
          ? t('vault:monthNotStarted')
          : `${dayOf(month.fromDate)}–${dayOf(month.toDate)} ${name}${month.state === 'current' ? ` · ${t('vault:monthRunning')}` : ''}`}
      </span>
      <dl>
        <dt>{t('vault:flowIn')}</dt>
        <dd>{format(month.in)}</dd>
        <dt>{t('vault:flowOut')}</dt>
        <dd>{format(month.out)}</dd>
        <dt>{t('vault:monthNet')}</dt>
        <dd data-tone={tone(month.net)}>{signed(month.net, format)}</dd>
        {labour ? (
          <>
            <dt>{t('vault:laborInFull')}</dt>
            <dd>{formatGold(month.laborIn)}</dd>
            <dt>{t('vault:laborOutFull')}</dt>
            <dd>{formatGold(month.laborOut)}</dd>
            <dt>{t('vault:laborMonthNet')}</dt>
            <dd>{signed(month.laborNet, formatGold)}</dd>
          </>
        ) : null}
      </dl>
      {month.state !== 'future' ? (
        <Link data-slot="vault-month-link" to={monthTransactionsLink(month.fromDate, month.toDate)}>
          {t('vault:openMonthTransactions')}
        </Link>
      ) : null}
    </div>
  );
}

function TypeTable({ rows, period, year, format, baseCurrency }: { rows: TypeFlow[]; period: FlowPeriod; year?: number; format: Format; baseCurrency: string }) {
  const { t } = useTranslation();
  const [all, setAll] = useState(false);
  const shown = all ? rows : rows.slice(0, TYPES_SHOWN);
  const cell = (v: number) => (Math.abs(v) <= 0.005 ? '—' : format(v));
  return (
    <div data-slot="vault-type-table" className="bv-vault-types">
      <h3>
        {t('vault:byType')} · {period === 'all' ? t('vault:allTimeFlow') : year}
      </h3>
      <p className="bv-muted">{t('vault:byTypeHint')}</p>
      <table>
        <thead>
          <tr>
            <th>{t('vault:typeColumn')}</th>
            <th>{t('vault:inColumn')}</th>
            <th>{t('vault:outColumn')}</th>
            <th>{t('vault:netColumn')}</th>
            <th aria-label={t('vault:shareColumn')} />
          </tr>
        </thead>
        <tbody>
          {shown.map((r) => (
            <tr key={r.type} data-type={r.type}>
              <td>{txTypeLabel(r.type, { translator, baseCurrency })}</td>
              <td>{cell(r.in)}</td>
              <td>{cell(r.out)}</td>
              <td data-tone={tone(r.net)}>{signed(r.net, format)}</td>
              <td>
                <span className="bv-vault-share" data-tone={r.net >= 0 ? 'accent' : 'negative'} style={{ width: `${Math.max(1.5, r.share * 100)}%` }} />
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      {rows.length > TYPES_SHOWN ? (
        <Button variant="ghost" size="sm" onClick={() => setAll(!all)}>
          {all ? t('vault:showFewerTypes') : t('vault:showAllTypes', { count: rows.length })}
        </Button>
      ) : null}
    </div>
  );
}

/** What went into and out of the vault in a year or in all time, by month and by type. */
export function FlowSection({ today, baseCurrency }: { today: CalendarDate; baseCurrency: string }) {
  const { t } = useTranslation();
  const [period, setPeriod] = useState<FlowPeriod>('current');
  const [unit, setUnit] = useState<FlowUnit>('gold');
  // The month the user picked, per year shown.
  const [picked, setPicked] = useState<Record<number, number>>({});
  const year = periodYear(period, today);
  const profitLoss = useGetProfitLossQuery(year);
  const summary = useGetYearlySummaryQuery(year ?? 0, { skip: year === undefined });
  const format: Format = unit === 'gold' ? formatGold : (v) => formatMoney(v, baseCurrency);

  const failed = (profitLoss.isError && !profitLoss.isFetching) || (summary.isError && !summary.isFetching);
  const loading = !profitLoss.data || (year !== undefined && !summary.data);
  const fetching = profitLoss.isFetching || summary.isFetching;
  let content;
  if (failed)
    content = (
      <SectionFailure
        onRetry={() => {
          void profitLoss.refetch();
          if (year !== undefined) void summary.refetch();
        }}
      />
    );
  else if (loading) content = <Skeleton className="bv-vault-placeholder" />;
  else {
    const totals = flowTotals(profitLoss.data, unit);
    const hint = periodHint(period, today);
    const months = year !== undefined ? flowByMonth(summary.data?.months, unit, year, today) : [];
    const chosen = year !== undefined ? (picked[year] ?? defaultMonth(months)) : 0;
    const month = months.find((m) => m.month === chosen);
    const still = Math.abs(totals.in) <= 0.005 && Math.abs(totals.out) <= 0.005;
    content = (
      <div className={busy_fade(fetching)}>
        {still ? <p data-slot="vault-no-flow">{t('vault:noFlowInPeriod')}</p> : null}
        <div className="bv-vault-tiles">
          <Tile label={t('vault:flowIn')} value={format(totals.in)} hint={t(hint.key, { year: hint.year })} />
          <Tile label={t('vault:flowOut')} value={format(totals.out)} hint={t(hint.key, { year: hint.year })} />
          <Tile label={t('vault:netFlow')} value={signed(totals.net, format)} hint={t('vault:flowNetHint')} valueTone={tone(totals.net)} />
          {unit === 'gold' && totals.labor !== null ? (
            <Tile label={t('vault:laborNetLabel')} value={signed(totals.labor, formatGold)} hint={t('vault:laborNetHint')} valueTone={tone(totals.labor)} />
          ) : null}
        </div>
        {year !== undefined ? (
          <div className="bv-vault-month-area">
            <MonthChart months={months} year={year} unit={unit} selected={chosen} onSelect={(m) => setPicked({ ...picked, [year]: m })} format={format} />
            {month ? <MonthPanel month={month} year={year} unit={unit} format={format} /> : null}
          </div>
        ) : null}
        <TypeTable rows={flowByType(profitLoss.data, unit)} period={period} year={year} format={format} baseCurrency={baseCurrency} />
      </div>
    );
  }

  return (
    <section data-slot="vault-flow" data-tour="vault.flow" className="bv-vault-section" aria-label={t('vault:sectionFlow')}>
      <header className="bv-vault-flow-head">
        <div>
          <h2 className="bv-vault-section-title">{t('vault:sectionFlow')}</h2>
          <p className="bv-muted">{t('vault:flowSubtitle')}</p>
        </div>
        <label>
          {t('vault:periodLabel')}
          <NativeSelect size="sm" value={period} onChange={(e) => setPeriod(e.target.value as FlowPeriod)} aria-label={t('vault:periodLabel')}>
            <NativeSelectOption value="current">{today.year}</NativeSelectOption>
            <NativeSelectOption value="previous">{today.year - 1}</NativeSelectOption>
            <NativeSelectOption value="all">{t('vault:allTimeFlow')}</NativeSelectOption>
          </NativeSelect>
        </label>
        <label>
          {t('vault:unitLabel')}
          <NativeSelect size="sm" value={unit} onChange={(e) => setUnit(e.target.value as FlowUnit)} aria-label={t('vault:unitLabel')}>
            <NativeSelectOption value="gold">{t('vault:unitGold')}</NativeSelectOption>
            <NativeSelectOption value="cash">{t('vault:unitCash')}</NativeSelectOption>
          </NativeSelect>
        </label>
      </header>
      <BusyBar busy={fetching && !loading} />
      {content}
    </section>
  );
}
