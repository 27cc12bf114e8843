import { skipToken } from '@reduxjs/toolkit/query';
import { ChevronDown } from 'lucide-react';
import { useEffect, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { DateRangeBar } from '../../../components/DateRangeBar';
import { SearchableSelect } from '../../../components/SearchableSelect';
import { accountTypeLabel } from '../../../domain/accounts';
import { statementOf } from '../../../domain/ledger';
import { txTypeLabel } from '../../../domain/labels';
import { MINUS_SIGN, formatGrams, formatNumber, formatTry } from '../../../domain/numberFormat';
import { baseCurrencyOf } from '../../../domain/units';
import { current_language, translator } from '../../../i18n';
import { Badge } from '../../../ui/badge';
import { Button } from '../../../ui/button';
import { Collapsible, CollapsibleContent, CollapsibleTrigger } from '../../../ui/collapsible';
import type { PickedRange } from '../../../ui/dateRange';
import { Kbd } from '../../../ui/kbd';
import { Skeleton } from '../../../ui/skeleton';
import { cn } from '../../../ui/utils';
import { useListAccountsQuery } from '../../accounts';
import { useGetCompanyQuery } from '../../company';
import { type AccountStatementArgs, useGetAccountStatementQuery } from '../api';
import { useDriveOffered } from '../hooks/useDriveExport';
import { useExportToDrive } from '../hooks/useExportToDrive';
import { useStatementPdf } from '../hooks/useStatementPdf';
import { finenessLine, finenessOf } from '../rules/statementPdf';
import {
  type BalanceSide,
  defaultStatementRange,
  enterListsStatement,
  generationTime,
  statementBounds,
  statementCells,
  statementCellsInSlices,
  statementColumns,
  statementPeriodLabel,
  statementRangeDays,
  statementRangeTooLong,
  statementSheetRows,
} from '../rules/statement';

const PRESETS = ['today', 'thisWeek', 'lastWeek', 'thisMonth', 'lastMonth'] as const;

function same(a: PickedRange | undefined, b: PickedRange | undefined): boolean {
  return a?.from?.getTime() === b?.from?.getTime() && (a?.to ?? a?.from)?.getTime() === (b?.to ?? b?.from)?.getTime();
}

function SideMark({ side }: { side: BalanceSide }) {
  const { t } = useTranslation();
  if (side === 'settled') return null;
  return <span className={cn('bv-side-mark', `bv-side-${side}`)}>{side === 'debtor' ? t('reports:debtorShort') : t('reports:creditorShort')}</span>;
}

/** One account's movements and running balances over a chosen range, as PDF or Drive sheet too. */
export function StatementTab() {
  const { t, i18n } = useTranslation();
  const [accountId, setAccountId] = useState<string | null>(null);
  const [range, setRange] = useState<PickedRange | undefined>(() => defaultStatementRange(new Date()));
  const [listed, setListed] = useState<AccountStatementArgs | null>(null);
  const { data: accounts = [] } = useListAccountsQuery({ isArchived: false });
  const { data: company } = useGetCompanyQuery();
  const statement = useGetAccountStatementQuery(listed ?? skipToken);
  const pdf = useStatementPdf();
  const drive = useExportToDrive();
  const driveOffered = useDriveOffered();

  const live = accounts.filter((a) => !a.is_archived);
  const options = live.map((a) => ({ value: String(a.id), label: a.name, group: accountTypeLabel(a.type, translator), keywords: a.code ?? undefined }));
  const account = live.find((a) => String(a.id) === accountId);
  const tooLong = range?.from ? statementRangeTooLong(range.from, range.to) : false;
  const canList = accountId !== null && !tooLong;
  const defaultRange = useMemo(() => defaultStatementRange(new Date()), []);
  const canClear = accountId !== null || listed !== null || !same(range, defaultRange);

  const list = () => {
    if (!canList || !accountId) return;
    const bounds = range?.from ? statementBounds(range.from, range.to) : {};
    setListed({ account_id: accountId, ...bounds });
  };
  const clear = () => {
    setAccountId(null);
    setListed(null);
    setRange(defaultStatementRange(new Date()));
  };

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Enter' || e.defaultPrevented || e.isComposing) return;
      if (!enterListsStatement(document.activeElement)) return;
      e.preventDefault();
      list();
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  });

  const baseCurrency = baseCurrencyOf(company);
  const view = statementOf(statement.data);
  const columns = statementColumns(view.showCash);
  const typeLabel = (code: string) => txTypeLabel(code, { translator, baseCurrency, fallback: code });
  const fineness = finenessOf(statement.data);
  const hasEntries = view.rows.length > 0;
  const ready = listed !== null && statement.data !== undefined && !statement.isError;

  const cellRows = () => statementCells(view, { translator, typeLabel });
  const makePdf = () => {
    if (!account) return;
    void pdf.save({
      view,
      columns,
      rows: () => statementCellsInSlices(view, { translator, typeLabel }),
      fineness,
      accountName: account.name,
      accountTypeLabel: accountTypeLabel(account.type, translator),
      companyName: typeof company?.name === 'string' && company.name ? company.name : '',
      periodLabel: statementPeriodLabel(range, current_language(), translator),
      generatedAt: generationTime(new Date(), current_language()),
    });
  };
  const exportSheet = () => {
    if (!account) return;
    void drive.run(
      {
        report_name: t('reports:statementReportName', { name: account.name }),
        headers: columns.map((c) => t(c.labelKey)),
        rows: statementSheetRows(cellRows(), columns),
      },
      t('reports:statementExported'),
    );
  };

  const body = () => {
    if (listed === null) {
      return accountId === null ? (
        <p className="bv-report-empty">{t('reports:statementHintLong')}</p>
      ) : (
        <p className="bv-report-empty bv-report-press">
          <span>{t('reports:selectRangeAndPress')}</span>
          <strong>{t('reports:list')}</strong>
          <span>{t('reports:pressSuffix')}</span>
        </p>
      );
    }
    if (statement.isError) {
      return (
        <div role="alert" className="bv-report-error">
          <p>{t('reports:statementLoadFailed')}</p>
          <Button variant="outline" size="sm" onClick={() => void statement.refetch()}>
            {t('common:retry')}
          </Button>
        </div>
      );
    }
    if (statement.isFetching || statement.data === undefined) return <Skeleton className="bv-report-placeholder" />;
    return (
      <>
        <section className="bv-statement-summary" aria-label={t('reports:accountSummary')}>
          <h3>{t('reports:accountSummary')}</h3>
          <SummaryLine label={t('reports:ledgerGold')} opening={view.opening.gold} debit={view.totals.goldDebit} credit={view.totals.goldCredit} closing={view.closing.gold} format={(v) => formatGrams(v)} />
          {view.showCash && (
            <SummaryLine label={t('reports:cashTl')} opening={view.opening.cash} debit={view.totals.cashDebit} credit={view.totals.cashCredit} closing={view.closing.cash} format={(v) => formatTry(v)} />
          )}
        </section>
        {fineness.length > 0 && (
          <Collapsible className="bv-fineness">
            <CollapsibleTrigger className="bv-fineness-trigger">
              {`${t('reports:goldByMillesimal')} (${fineness.length})`}
              <ChevronDown size={14} aria-hidden />
            </CollapsibleTrigger>
            <CollapsibleContent className="bv-fineness-cards">
              {fineness.map((f) => {
                const inLine = finenessLine(f.raw_in, f.pure_in, translator);
                const outLine = finenessLine(f.raw_out, f.pure_out, translator);
                return (
                  <div key={f.millesimal} className="bv-fineness-card">
                    <strong>{t('reports:millesimalN', { value: f.millesimal })}</strong>
                    {inLine && <span className="bv-tone-positive">{inLine}</span>}
                    {outLine && <span className="bv-tone-negative">{outLine}</span>}
                  </div>
                );
              })}
            </CollapsibleContent>
          </Collapsible>
        )}
        {!hasEntries ? (
          <p className="bv-report-empty">{t('reports:noTxInPeriod')}</p>
        ) : (
          <div className="bv-statement-scroll">
            <table className="bv-statement-table">
              <thead>
                <tr className="bv-statement-groups">
                  <th colSpan={4} />
                  <th colSpan={3}>{t('reports:gramsUnitGroup', { label: t('reports:ledgerGold') })}</th>
                  {view.showCash && <th colSpan={3}>{t('reports:cashTl')}</th>}
                </tr>
                <tr>
                  <th>{t('transaction:dateTime')}</th>
                  <th>{t('reports:document')}</th>
                  <th>{t('glossary:transaction')}</th>
                  <th className="bv-num">{t('reports:amountGrams')}</th>
                  <th className="bv-num">{t('reports:ledgerDebit')}</th>
                  <th className="bv-num">{t('reports:ledgerCredit')}</th>
                  <th className="bv-num">{t('reports:ledgerBalance')}</th>
                  {view.showCash && (
                    <>
                      <th className="bv-num">{t('reports:ledgerDebit')}</th>
                      <th className="bv-num">{t('reports:ledgerCredit')}</th>
                      <th className="bv-num">{t('reports:ledgerBalance')}</th>
                    </>
                  )}
                </tr>
              </thead>
              <tbody>
                {cellRows().map((row, i) => {
                  const source = row.kind === 'entry' ? view.rows[i - 1] : undefined;
                  const dash = (v: number | undefined) => (v ? formatNumber(v, 2) : '—');
                  const balance = (value: number, side: BalanceSide) => (
                    <td className={cn('bv-num', `bv-side-${side}`)}>
                      {formatNumber(Math.abs(value), 2)} <SideMark side={side} />
                    </td>
                  );
                  if (row.kind !== 'entry' || !source) {
                    const closing = row.kind === 'closing';
                    const gold = closing ? view.closing.gold : view.opening.gold;
                    const cash = closing ? view.closing.cash : view.opening.cash;
                    return (
                      <tr key={row.kind} className={cn('bv-statement-edge', closing && 'bv-strong')} data-row={row.kind}>
                        <td colSpan={3}>{row.cells.kind}</td>
                        <td colSpan={3} />
                        {balance(gold, row.goldSide)}
                        {view.showCash && (
                          <>
                            <td colSpan={2} />
                            {balance(cash, row.cashSide)}
                          </>
                        )}
                      </tr>
                    );
                  }
                  return (
                    <tr key={source.id} data-row="entry">
                      <td>{row.cells.date}</td>
                      <td>{row.cells.document}</td>
                      <td>
                        {row.cells.kind}
                        {row.cells.detail && <span className="bv-statement-detail">{row.cells.detail}</span>}
                      </td>
                      <td className="bv-num">{dash(source.rawWeight)}</td>
                      <td className="bv-num">{dash(source.gold.debit)}</td>
                      <td className="bv-num">{dash(source.gold.credit)}</td>
                      {balance(source.gold.balance, row.goldSide)}
                      {view.showCash && (
                        <>
                          <td className="bv-num">{dash(source.cash.debit)}</td>
                          <td className="bv-num">{dash(source.cash.credit)}</td>
                          {balance(source.cash.balance, row.cashSide)}
                        </>
                      )}
                    </tr>
                  );
                })}
              </tbody>
            </table>
          </div>
        )}
      </>
    );
  };

  return (
    <div className="bv-report-tab" data-tab="ekstre" data-language={i18n.language}>
      <header className="bv-report-tab-head">
        <div>
          <h2>{t('onboarding:reportsTabEkstreTitle')}</h2>
          <p>{t('reports:statementSubtitle')}</p>
        </div>
        <div className="bv-report-actions">
          <Button onClick={makePdf} disabled={pdf.busy || !ready || !hasEntries}>
            {t('reports:downloadStatement')}
          </Button>
          {driveOffered && (
            <Button variant="outline" onClick={exportSheet} disabled={drive.busy || !ready || !hasEntries}>
              {t('reports:exportToDrive')}
            </Button>
          )}
        </div>
      </header>
      <div className="bv-statement-filters">
        <label className="bv-field">
          <span>{t('settings:account')}</span>
          <SearchableSelect
            options={options}
            value={accountId}
            onChange={(v) => {
              setAccountId(v);
              setListed(null);
            }}
            placeholder={t('reports:selectAccount')}
            searchPlaceholder={t('reports:searchByNameOrCode')}
            emptyText={t('accounts:accountNotFound')}
          />
        </label>
        <div className="bv-field">
          <span>{t('glossary:date')}</span>
          <DateRangeBar value={range} onChange={setRange} presets={PRESETS} />
          <p className={cn('bv-range-hint', tooLong && 'bv-tone-negative')}>
            {tooLong
              ? t('reports:maxSixMonths')
              : range?.from
                ? t('reports:statementRangeHint', { count: statementRangeDays(range.from, range.to ?? range.from) })
                : null}
          </p>
        </div>
        <div className="bv-report-actions">
          <Button onClick={list} disabled={!canList}>
            {t('reports:list')} <Kbd>↵</Kbd>
          </Button>
          <Button variant="ghost" onClick={clear} disabled={!canClear}>
            {t('reports:clear')}
          </Button>
        </div>
      </div>
      {body()}
    </div>
  );
}

function SummaryLine(props: { label: string; opening: number; debit: number; credit: number; closing: number; format: (v: number) => string }) {
  const { t } = useTranslation();
  const side = (v: number): BalanceSide => (v > 0.005 ? 'debtor' : v < -0.005 ? 'creditor' : 'settled');
  const closingSide = side(props.closing);
  return (
    <div className="bv-statement-line">
      <span className="bv-statement-line-label">{props.label}</span>
      <span>
        <small>{t('reports:openingBalance')}</small> {props.format(Math.abs(props.opening))} <SideMark side={side(props.opening)} />
      </span>
      <span>
        <small>{`+ ${t('reports:ledgerDebit')}`}</small> {props.format(props.debit)}
      </span>
      <span>
        <small>{`${MINUS_SIGN} ${t('reports:ledgerCredit')}`}</small> {props.format(props.credit)}
      </span>
      <span className={cn('bv-strong', `bv-side-${closingSide}`)}>
        <small>{`= ${t('reports:closingBalance')}`}</small> {props.format(Math.abs(props.closing))}
        {closingSide !== 'settled' && <Badge variant={closingSide === 'debtor' ? 'success' : 'critical'}>{closingSide === 'debtor' ? t('glossary:debtor') : t('glossary:creditor')}</Badge>}
      </span>
    </div>
  );
}
