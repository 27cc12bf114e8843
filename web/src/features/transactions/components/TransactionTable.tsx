import { ArrowDown, ArrowUp, ChevronRight, Printer, Trash2 } from 'lucide-react';
import { Fragment, type ReactNode, useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { formatDateTime } from '../../../domain/dates';
import { formatAmount, formatGrams, formatNumber } from '../../../domain/numberFormat';
import type { TransactionRecord } from '../../../domain/transaction';
import { Button } from '../../../ui/button';
import { Checkbox } from '../../../ui/checkbox';
import { ContextMenu, ContextMenuContent, ContextMenuItem, ContextMenuLabel, ContextMenuSeparator, ContextMenuTrigger } from '../../../ui/context-menu';
import { Skeleton } from '../../../ui/skeleton';
import { amountCell, balanceCell, fineCell, laborCell, rowDirection, totalFineCell, type SortEntry } from '../rules/columns';
import { headState } from '../rules/listBehaviour';
import { hasContent } from '../rules/lineRows';
import { LinesTable } from './LinesTable';

const BADGE_COLOURS = new Set(['amber', 'blue', 'cyan', 'emerald', 'gold', 'green', 'indigo', 'orange', 'purple', 'red', 'rose', 'slate', 'teal', 'yellow']);

export interface TransactionTableProps {
  rows: readonly TransactionRecord[];
  locked: boolean;
  loading: boolean;
  dimmed: boolean;
  sorting: readonly SortEntry[];
  onSort: ((column: string) => void) | null;
  typeLabel: (code: string) => string;
  typeColour: (code: string) => string | null;
  baseCurrency: string;
  selected: readonly string[];
  onToggleRow: (id: string) => void;
  onToggleHead: () => void;
  arrived: ReadonlySet<string>;
  onArrivalSettled: (id: string) => void;
  /** Rows collapse whenever this changes (the page or the applied query). */
  resetKey: string;
  /** The receipt preview of a row. */
  onReceipt: (tx: TransactionRecord) => void;
  onDelete: ((tx: TransactionRecord) => void) | null;
  /** Opens the row in the transaction wizard. */
  onEdit: ((tx: TransactionRecord) => void) | null;
  /** Copies the transaction to another account; absent without the right to write. */
  onCopy?: ((tx: TransactionRecord) => void) | null;
}

const DASH = '—';
const HEAD_CHECKED = { all: true, some: 'indeterminate', none: false } as const;
const num = (v: number | null) => (v === null ? DASH : formatNumber(v, 2));

function docText(tx: TransactionRecord) {
  return tx.document_no === null || tx.document_no === undefined ? DASH : `#${tx.document_no}`;
}

function SortHead({ id, label, sorting, onSort }: { id: string; label: string; sorting: readonly SortEntry[]; onSort: ((c: string) => void) | null }) {
  const entry = sorting[0]?.id === id ? sorting[0] : null;
  const aria = entry ? (entry.desc ? 'descending' : 'ascending') : 'none';
  if (!onSort) return <th scope="col">{label}</th>;
  return (
    <th scope="col" aria-sort={aria}>
      <button type="button" className="bv-tx-sort" onClick={() => onSort(id)}>
        {label}
        {entry && (entry.desc ? <ArrowDown aria-hidden /> : <ArrowUp aria-hidden />)}
      </button>
    </th>
  );
}

/** The page of transactions with expandable lines, actions and, when locked, selection and balance. */
export function TransactionTable(props: TransactionTableProps) {
  const { t } = useTranslation();
  const { rows, locked, sorting, onSort, typeLabel } = props;
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(new Set());
  const wrapper = useRef<HTMLDivElement>(null);
  const firstShown = useRef(true);
  useEffect(() => {
    setExpanded(new Set());
    const el = wrapper.current;
    el?.scrollTo?.({ top: 0 });
    // A new page whose top was scrolled away is brought back into view.
    if (el && el.getBoundingClientRect().top < 0) el.scrollIntoView({ block: 'start' });
  }, [props.resetKey]);
  useEffect(() => {
    if (rows.length > 0) firstShown.current = false;
  });

  const toggle = (tx: TransactionRecord, row: HTMLTableRowElement) => {
    if (!hasContent(tx)) return;
    setExpanded((s) => {
      const next = new Set(s);
      if (next.has(tx.id)) next.delete(tx.id);
      else {
        next.add(tx.id);
        requestAnimationFrame(() => row.nextElementSibling?.scrollIntoView?.({ behavior: 'smooth', block: 'nearest' }));
      }
      return next;
    });
  };

  const columns = 11;
  const head = headState(props.selected, rows.map((r) => r.id));
  const amount = (tx: TransactionRecord) => {
    const a = amountCell(tx);
    if (!a) return DASH;
    if (a.kind === 'grams') return formatGrams(a.value);
    return formatAmount(a.value, a.kind === 'forex' ? a.currency : props.baseCurrency);
  };
  const balance = (tx: TransactionRecord) => {
    const b = balanceCell(tx);
    return (
      <span data-tone={b.tone}>{b.value === 0 ? '0' : formatGrams(b.value, { signed: true, unit: '' })}</span>
    );
  };
  const rowMenu = (tx: TransactionRecord, row: ReactNode) => (
    <ContextMenu key={tx.id}>
      <ContextMenuTrigger asChild>{row}</ContextMenuTrigger>
      <ContextMenuContent>
        <ContextMenuLabel>{tx.document_no === null || tx.document_no === undefined ? t('transaction:noDocument') : `Belge #${tx.document_no}`}</ContextMenuLabel>
        <ContextMenuSeparator />
        <ContextMenuItem onSelect={() => props.onReceipt(tx)}>{t('common:print')}</ContextMenuItem>
        {props.onEdit && <ContextMenuItem onSelect={() => props.onEdit?.(tx)}>{t('common:edit')}</ContextMenuItem>}
        {props.onCopy && <ContextMenuItem onSelect={() => props.onCopy?.(tx)}>{t('common:copyAction')}</ContextMenuItem>}
        {props.onDelete && (
          <ContextMenuItem variant="destructive" onSelect={() => props.onDelete?.(tx)}>
            {t('common:delete')}
          </ContextMenuItem>
        )}
      </ContextMenuContent>
    </ContextMenu>
  );

  return (
    <div ref={wrapper} data-slot="transaction-table" className="bv-tx-table-wrap" data-dimmed={props.dimmed ? 'true' : undefined}>
      <table className="bv-tx-table">
        <thead>
          <tr>
            <th scope="col" className="bv-tx-narrow">
              {locked && (
                <Checkbox
                  aria-label={t('common:all')}
                  checked={HEAD_CHECKED[head]}
                  onCheckedChange={props.onToggleHead}
                />
              )}
            </th>
            <SortHead id="documentNo" label={t('settings:documentNo')} sorting={sorting} onSort={onSort} />
            <SortHead id="dateTime" label={t('transaction:dateTime')} sorting={sorting} onSort={onSort} />
            {!locked && <SortHead id="account" label={t('auth:stepAccount')} sorting={sorting} onSort={onSort} />}
            <SortHead id="type" label={t('glossary:transactionKind')} sorting={sorting} onSort={onSort} />
            <SortHead id="count" label={t('transaction:count')} sorting={sorting} onSort={onSort} />
            <th scope="col">{t('glossary:amount')}</th>
            <SortHead id="fine" label={t('transaction:fineGrams')} sorting={sorting} onSort={onSort} />
            <SortHead id="labor" label={t('transaction:totalLabor')} sorting={sorting} onSort={onSort} />
            <SortHead id="totalFine" label={t('transaction:totalFineGrams')} sorting={sorting} onSort={onSort} />
            {locked && <th scope="col">{t('transaction:balanceGrams')}</th>}
            <th scope="col" className="bv-tx-actions-head" />
          </tr>
        </thead>
        <tbody>
          {props.loading &&
            [0, 1, 2, 3, 4].map((i) => (
              <tr key={`placeholder-${i}`} data-slot="placeholder-row">
                <td colSpan={columns}>
                  <Skeleton className="bv-tx-placeholder" />
                </td>
              </tr>
            ))}
          {!props.loading &&
            rows.map((tx, index) => {
              const open = expanded.has(tx.id);
              const first = index === 0;
              const colour = props.typeColour(tx.type);
              const row = (
                <tr
                  data-slot="transaction-row"
                  data-id={tx.id}
                  data-direction={rowDirection(tx) ?? 'none'}
                  data-expanded={open ? 'true' : 'false'}
                  data-arrival={props.arrived.has(tx.id) ? 'true' : undefined}
                  data-entering={firstShown.current && index < 10 ? 'true' : undefined}
                  style={firstShown.current && index < 10 ? { animationDelay: `${index * 30}ms` } : undefined}
                  onAnimationEnd={(e) => e.animationName === 'bv-tx-highlight' && props.onArrivalSettled(tx.id)}
                  onClick={(e) => toggle(tx, e.currentTarget)}
                >
                  <td className="bv-tx-narrow" onClick={(e) => e.stopPropagation()}>
                    {hasContent(tx) && (
                      <button
                        type="button"
                        className="bv-tx-expand"
                        aria-expanded={open}
                        aria-label={docText(tx)}
                        onClick={(e) => toggle(tx, e.currentTarget.closest('tr')!)}
                      >
                        <ChevronRight aria-hidden />
                      </button>
                    )}
                    {locked && (
                      <Checkbox
                        aria-label={`Seç: ${tx.document_no === null || tx.document_no === undefined ? tx.id : `#${tx.document_no}`}`}
                        checked={props.selected.includes(tx.id)}
                        onCheckedChange={() => props.onToggleRow(tx.id)}
                        data-tour={first ? 'account.firstTxSelect' : undefined}
                      />
                    )}
                  </td>
                  <td data-column="documentNo">{docText(tx)}</td>
                  <td data-column="dateTime">{formatDateTime(tx.created_at)}</td>
                  {!locked && <td data-column="account">{tx.account_name || DASH}</td>}
                  <td data-column="type">
                    <span className="bv-tx-type" data-color={colour && BADGE_COLOURS.has(colour) ? colour : 'neutral'}>
                      {typeLabel(tx.type)}
                    </span>
                  </td>
                  <td data-column="count">{tx.lines?.length ? tx.lines.length : DASH}</td>
                  <td data-column="amount">{amount(tx)}</td>
                  <td data-column="fine">{num(fineCell(tx))}</td>
                  <td data-column="labor">{num(laborCell(tx))}</td>
                  <td data-column="totalFine">{num(totalFineCell(tx))}</td>
                  {locked && <td data-column="balance">{balance(tx)}</td>}
                  <td className="bv-tx-actions" onClick={(e) => e.stopPropagation()}>
                    <Button variant="ghost" size="icon-sm" aria-label={t('common:receipt')} data-tour={first ? 'account.firstTxReceipt' : undefined} onClick={() => props.onReceipt(tx)}>
                      <Printer aria-hidden />
                    </Button>
                    {props.onDelete && (
                      <Button variant="ghost" size="icon-sm" aria-label={t('common:delete')} data-tour={first ? 'account.firstTxDelete' : undefined} onClick={() => props.onDelete?.(tx)}>
                        <Trash2 aria-hidden />
                      </Button>
                    )}
                  </td>
                </tr>
              );
              return (
                <Fragment key={tx.id}>
                  {rowMenu(tx, row)}
                  {open && (
                    <tr data-slot="lines-row" data-direction={rowDirection(tx) ?? 'none'}>
                      <td colSpan={columns}>
                        <LinesTable tx={tx} baseCurrency={props.baseCurrency} />
                      </td>
                    </tr>
                  )}
                </Fragment>
              );
            })}
        </tbody>
      </table>
    </div>
  );
}
