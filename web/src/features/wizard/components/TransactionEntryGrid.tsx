import { skipToken } from '@reduxjs/toolkit/query';
import { Trash2 } from 'lucide-react';
import { memo, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { error_message } from '../../../api';
import { useGetUserPreferencesQuery } from '../../../api/endpoints/preferences';
import { NumberCell } from '../../../components/NumberCell';
import { SearchableSelect } from '../../../components/SearchableSelect';
import { isoWeekOfInstant } from '../../../domain/isoWeek';
import { currencySymbol, formatAmount, formatGrams, formatNumber, formatPlainDecimal } from '../../../domain/numberFormat';
import { companyTimeZone } from '../../../domain/timeZone';
import { play_sound } from '../../../sound/sounds';
import { useAppDispatch, useAppSelector, useAppStore } from '../../../store/hooks';
import { preferencesOf } from '../../../store/slices/preferences';
import { receiptActions } from '../../../store/slices/receipt';
import { transactionActions } from '../../../store/slices/transaction';
import { Badge } from '../../../ui/badge';
import { Button } from '../../../ui/button';
import { ConfirmDialog } from '../../../ui/confirm-dialog';
import { TextInput } from '../../../ui/input';
import { Kbd } from '../../../ui/kbd';
import { NativeSelect } from '../../../ui/native-select';
import { ScreenDialog } from '../../../ui/screen-dialog';
import { Spinner } from '../../../ui/spinner';
import { Switch } from '../../../ui/switch';
import { show_error_toast, show_toast } from '../../../ui/toast';
import type { LaborRate } from '../../../domain/records';
import { useGetAccountQuery, useListAccountsQuery, useListLaborRatesQuery } from '../../accounts';
import { useGetCompanyQuery } from '../../company';
import { useMarkProcessedMutation } from '../../notifications';
import { useBulkCreateTransactionsMutation, useGetLookupsQuery } from '../../transactions';
import { buildBulkTransactions } from '../rules/bulkRequest';
import { figure, isRowBlank, isRowValid, newEntryRow, readFigure, rowFineGrams, rowLaborGrams, wholeCount, type EntryRow } from '../rules/entryRow';
import {
  applyEdit,
  columnsOf,
  currencyOptions,
  enterOrder,
  forexValue,
  gridTotals,
  hasCashDeal,
  layoutOf,
  offeredCurrency,
  showsTotal,
  totalLines,
  type Column,
  type TotalCell,
  type Layout,
} from '../rules/layout';
import { activeRowIndex } from '../rules/calculator';
import { isCompanySaturday } from '../rules/nextWeek';
import { gridTypeOptions } from '../rules/typeOptions';
import { memoryApplies, memoryBadge, memoryStep, onTypeChange, type MemoryBadge, type MemoryEdit } from '../rules/memory';
import { rateText } from '../rules/productBox';
import { ScaleWeightCell } from '../../scale';
import { Calculator } from './Calculator';
import { FloatingLivePanel, LiveRateButton } from './LivePanel';
import { ProductBox } from './ProductBox';
import { CurrencyRateChips, GoldRateChips, SpotChip } from './RateChips';
import { useTypeLabel } from './useTypeLabel';

const CURRENCY = 'currency';
const PRODUCT = 'productName';
const DEAL = 'skipCounterLine';
const SIGMA = 'Σ';
const FIRE = new Set(['WORKSHOP_FIRE_LOSS', 'WORKSHOP_FIRE_RECOVERY']);

type Edit = (id: string, updates: Partial<EntryRow>) => void;
type ProductCommit = (id: string, name: string, before: string) => void;
const NO_RATES: readonly LaborRate[] = [];

function selectOnFocus(e: React.FocusEvent<HTMLInputElement>) {
  const el = e.currentTarget;
  // The mouse release of the click that focused the cell would undo the selection.
  el.dataset.swallowMouseUp = 'true';
  // Selecting takes the focus in Chromium: only while the cell still has it.
  requestAnimationFrame(() => {
    if (document.activeElement === el) el.select();
  });
}

function swallowMouseUp(e: React.MouseEvent<HTMLInputElement>) {
  const el = e.currentTarget;
  if (el.dataset.swallowMouseUp !== 'true') return;
  delete el.dataset.swallowMouseUp;
  e.preventDefault();
}

const grams = (value: { toFixed: () => string }) => (figureOf(value) > 0 ? formatGrams(value.toFixed()) : '—');
const figureOf = (value: { toFixed: () => string }) => Number(value.toFixed());

function shownValue(row: EntryRow, layout: Layout, base: string): string {
  switch (layout) {
    case 'spot':
      return figure(row.amountTl).gt(0) ? formatAmount(figure(row.amountTl).toFixed(), base) : '—';
    case 'cashToGold':
    case 'forexToGold':
      return figure(row.weightGrams).gt(0) ? `${formatNumber(figure(row.weightGrams).toFixed())} g` : '—';
    case 'goldToCash':
      return figure(row.amountTl).gt(0) ? `${formatNumber(figure(row.amountTl).toFixed())} ₺` : '—';
    case 'goldToForex':
    case 'cashAndForex':
      return figure(row.amountForex).gt(0) ? `${formatNumber(figure(row.amountForex).toFixed())} ${row.currency}` : '—';
    case 'forex':
    case 'forexAndCash': {
      const value = forexValue(row);
      return value.gt(0) ? formatAmount(value.toFixed(), base) : '—';
    }
    default:
      return '—';
  }
}

const GridRow = memo(function GridRow({
  row,
  index,
  layout,
  columns,
  base,
  onEdit,
  onDelete,
  rates,
  onProductCommit,
  onMoveOn,
}: {
  row: EntryRow;
  index: number;
  layout: Layout;
  columns: Column[];
  base: string;
  onEdit: Edit;
  onDelete: (id: string) => void;
  /** The account's labour rates where the memory applies, else none. */
  rates: readonly LaborRate[];
  onProductCommit: ProductCommit;
  onMoveOn: (row: number, col: number) => void;
}) {
  const { t } = useTranslation();
  const order: string[] = enterOrder(layout);
  const nav = (field: string) => ({ 'data-nav-row': index, 'data-nav-col': order.indexOf(field) });
  const currencyNav = nav(CURRENCY);
  const productNav = nav(PRODUCT);
  const dealNav = nav(DEAL);
  const fine = rowFineGrams(row);
  const labour = rowLaborGrams(row);
  const badge = rates.length > 0 ? memoryBadge(row, rates) : null;
  const memoryMarks = useMemoryMarks(row, badge, (text) => onEdit(row.id, { laborValue: text }));
  return (
    <tr data-slot="wizard-row" data-valid={isRowValid(row) ? 'true' : 'false'} className="bv-wizard-row">
      <td className="bv-wizard-rownum">{index + 1}</td>
      {columns.map((c) => {
        if (c.kind === 'shown') {
          const text =
            c.shown === 'fine'
              ? grams(fine)
              : c.shown === 'laborFine'
                ? grams(labour)
                : c.shown === 'totalFine'
                  ? grams(fine.plus(labour))
                  : c.shown === 'laborKind'
                    ? row.laborMode === 'cm' ? 'CM' : 'MM'
                    : shownValue(row, layout, base);
          return (
            <td key={c.head} data-cell={c.shown} className="bv-wizard-shown">
              {text}
            </td>
          );
        }
        if (c.input === 'number') {
          const l = c.limits;
          const cell = {
            'aria-label': t(c.head, { symbol: currencySymbol(base) }),
            'data-field': c.field,
            grouping: l?.grouping,
            alwaysShowDecimals: l?.fixed,
            isAllowed: (v: number | null) => v === null || l?.max === undefined || v <= l.max,
            onFocus: selectOnFocus,
            onMouseUp: swallowMouseUp,
            ...nav(c.field),
          };
          if (c.field === 'weightGrams' && scaleFed(layout)) {
            return (
              <td key={c.field}>
                <ScaleWeightCell {...cell} rowId={row.id} value={row.weightGrams} onChange={(text) => onEdit(row.id, { weightGrams: text })} decimals={2} placeholder={WEIGHT_PLACEHOLDER} unit={GRAM_UNIT} />
              </td>
            );
          }
          const field = c.field;
          const apply = (text: string) => onEdit(row.id, { [field]: text });
          return (
            <td key={c.field}>
              <NumberCell
                {...cell}
                value={readFigure(row[c.field])?.toNumber() ?? null}
                onValueChange={(v) => onEdit(row.id, { [field]: v === null ? '' : String(v) })}
                decimals={l?.decimals}
                mark={c.field === 'millesimal' ? memoryMarks.millesimal : c.field === 'laborValue' ? memoryMarks.labor : undefined}
                data-from-memory={(c.field === 'millesimal' && badge?.finenessFromMemory) || (c.field === 'laborValue' && badge?.laborFromMemory) ? 'true' : undefined}
              />
              {c.field === 'laborValue' && memoryMarks.diff}
              {(c.field === 'goldRate' || c.field === 'forexRate') && <RateAid layout={layout} currency={row.currency} base={base} onApply={apply} />}
            </td>
          );
        }
        if (c.input === 'currency') {
          return (
            <td key={c.field}>
              <NativeSelect
                aria-label={t(c.head)}
                data-field="currency"
                value={row.currency}
                onChange={(e) => onEdit(row.id, { currency: e.target.value })}
                {...currencyNav}
              >
                {currencyOptions(base).map((code) => (
                  <option key={code} value={code}>
                    {code}
                  </option>
                ))}
              </NativeSelect>
            </td>
          );
        }
        if (c.input === 'product') {
          return (
            <td key={c.field}>
              <ProductBox
                aria-label={t(c.head)}
                data-field="productName"
                value={row.productName}
                onValueChange={(text) => onEdit(row.id, { productName: text })}
                onCommit={(name, before) => onProductCommit(row.id, name, before)}
                onNavigate={() => onMoveOn(index, order.indexOf(PRODUCT))}
                rates={rates}
                onFocus={selectOnFocus}
                onMouseUp={swallowMouseUp}
                {...productNav}
              />
            </td>
          );
        }
        return (
          <td key={c.field}>
            <TextInput
              aria-label={t(c.head)}
              data-field="productName"
              value={row.productName}
              maxLength={200}
              onChange={(e) => onEdit(row.id, { productName: e.target.value })}
              onFocus={selectOnFocus}
              onMouseUp={swallowMouseUp}
              {...productNav}
            />
          </td>
        );
      })}
      {hasCashDeal(layout) && (
        <td>
          <input
            type="checkbox"
            aria-label={t('transaction:cashDealShort')}
            title={t('transaction:cashDealHint')}
            checked={row.skipCounterLine}
            onChange={(e) => onEdit(row.id, { skipCounterLine: e.target.checked })}
            {...dealNav}
          />
        </td>
      )}
      <td>
        <TextInput
          aria-label={t('common:description')}
          data-field="description"
          data-nav-row={index}
          placeholder={t('workshops:descriptionPlaceholder')}
          value={row.description}
          maxLength={1000}
          onChange={(e) => onEdit(row.id, { description: e.target.value })}
          onFocus={selectOnFocus}
          onMouseUp={swallowMouseUp}
        />
      </td>
      <td>
        <Button variant="ghost" size="icon" aria-label={t('common:delete')} onClick={() => onDelete(row.id)} tabIndex={-1}>
          <Trash2 aria-hidden />
        </Button>
      </td>
    </tr>
  );
});

/** The footer: each sum under the column it adds up, one line per currency where there are currencies. */
function TotalsFoot({ rows, layout, columns, base, trailing }: { rows: EntryRow[]; layout: Layout; columns: Column[]; base: string; trailing: number }) {
  const { t } = useTranslation();
  const lines = useMemo(() => totalLines(gridTotals(rows, layout), layout), [rows, layout]);
  const text = (cell: TotalCell): string => {
    if (cell.kind === 'code') return cell.currency;
    if (!showsTotal(cell.value)) return '—';
    if (cell.kind === 'grams') return formatGrams(cell.value.toFixed());
    if (cell.kind === 'base') return formatAmount(cell.value.toFixed(), base);
    return `${formatNumber(cell.value.toFixed())} ${cell.currency}`;
  };
  return (
    <tfoot data-slot="wizard-totals" data-tour="entry.totals" className="bv-wizard-totals">
      {lines.map((line, n) => (
        <tr key={n} data-slot="wizard-total-line">
          <th scope="row">{n === 0 ? `${SIGMA} ${t('transaction:total')}` : ''}</th>
          {columns.map((c, i) => {
            const cell = line.get(i);
            return (
              <td key={c.head} data-total={c.kind === 'input' ? c.field : c.shown}>
                {cell ? text(cell) : ''}
              </td>
            );
          })}
          {Array.from({ length: trailing }, (_, i) => (
            <td key={`trail-${i}`} />
          ))}
        </tr>
      ))}
    </tfoot>
  );
}

const WEIGHT_PLACEHOLDER = '0,00';
const SEAL = '◆';
const GRAM_UNIT = 'g';
const NOT_EQUAL = '≠';

/** The weight cells that a scale may fill: those of the gold layouts. */
function scaleFed(layout: Layout): boolean {
  return layout === 'goldLabour' || layout === 'goldPlain' || layout === 'spot';
}

/** Beside a rate cell: live gold chips, the currency's rate chips, or the spot chip. */
function RateAid({ layout, currency, base, onApply }: { layout: Layout; currency: string; base: string; onApply: (text: string) => void }) {
  switch (layout) {
    case 'cashToGold':
    case 'goldToCash':
      return <GoldRateChips currency={base} onApply={onApply} />;
    case 'forexToGold':
    case 'goldToForex':
      return <GoldRateChips currency={currency} onApply={onApply} />;
    case 'forex':
    case 'forexAndCash':
    case 'cashAndForex':
      return <CurrencyRateChips currency={currency} base={base} onApply={onApply} />;
    case 'spot':
      return <SpotChip base={base} onApply={onApply} />;
    default:
      return null;
  }
}

/** The seals of a fineness and a labour that came from the labour memory, and the chip of a labour typed otherwise. */
function useMemoryMarks(row: EntryRow, badge: MemoryBadge | null, writeLabor: (text: string) => void) {
  const { t } = useTranslation();
  const none = { millesimal: undefined, labor: undefined, diff: null };
  if (!badge) return none;
  const cm = t('transaction:rateUnitCmPerPiece');
  const def = badge.rate;
  const millesimal = def ? formatPlainDecimal(def.millesimal) : '';
  const rate = def ? rateText(def, cm) : '';
  const product = def?.productName ?? row.productName;
  const seal = (title: string) => (
    <span className="bv-wizard-seal" data-slot="memory-seal" title={title}>
      {SEAL}
    </span>
  );
  const current = row.laborMode === 'cm' ? `${row.laborValue} ${cm}` : `${row.laborValue}‰`;
  const fits = def !== null && (def.laborType === 'cm') === wholeCount(row.quantity) > 0;
  const diffTitle = def ? t('transaction:laborDiffTitle', { product, millesimal, rate, current }) : '';
  return {
    millesimal: badge.finenessFromMemory ? seal(t('transaction:millesimalFromMemoryTitle', { millesimal: formatPlainDecimal(readFigure(row.millesimal)?.toNumber() ?? 0) })) : undefined,
    labor: badge.laborFromMemory && def ? seal(t('transaction:laborFromMemoryTitle', { product, millesimal, rate })) : undefined,
    diff:
      badge.differs && def ? (
        fits ? (
          <button
            type="button"
            tabIndex={-1}
            className="bv-wizard-chip"
            data-slot="memory-diff"
            title={`${diffTitle} ${t('transaction:laborDiffRestore')}`}
            onMouseDown={(e) => e.preventDefault()}
            onClick={() => writeLabor(String(def.laborRate))}
          >
            {`${NOT_EQUAL} ${rate}`}
          </button>
        ) : (
          <span className="bv-wizard-chip" data-slot="memory-diff" title={diffTitle}>
            {`${NOT_EQUAL} ${rate}`}
          </span>
        )
      ) : null,
  };
}

/** Some popover list (a box's options) is open: Escape belongs to it. */
function listOpen(): boolean {
  return document.querySelector('[data-radix-popper-content-wrapper]') !== null || document.activeElement?.getAttribute('aria-expanded') === 'true';
}

export interface EntryGridProps {
  accountId: string;
  txType: string;
  txLabel: string;
  baseCurrency: string;
  onLeave: () => void;
  /** After a successful save, before the wizard closes. */
  onSaved?: () => void;
}

/** The full-screen entry grid: rows of one type, saved together. */
export function TransactionEntryGrid({ accountId, txType, txLabel, baseCurrency, onLeave, onSaved }: EntryGridProps) {
  const { t } = useTranslation();
  const dispatch = useAppDispatch();
  const store = useAppStore();
  const typeLabel = useTypeLabel(baseCurrency);
  const rows = useAppSelector((s) => s.transaction.batch.rows) as unknown as EntryRow[];
  const batch = useAppSelector((s) => s.transaction.batch);
  const replaceTransactionId = useAppSelector((s) => s.transaction.wizard.replaceTransactionId);
  const zone = companyTimeZone(useAppSelector((s) => preferencesOf(s.preferences)));
  const editing = !!replaceTransactionId;
  const { data: lookups } = useGetLookupsQuery();
  const { data: account } = useGetAccountQuery(accountId || skipToken);
  const { data: preferences } = useGetUserPreferencesQuery();
  const [bulkCreate] = useBulkCreateTransactionsMutation();
  const [markProcessed] = useMarkProcessedMutation();
  const type = rows[0]?.txType ?? txType;
  const layout = layoutOf(type);
  const columns = useMemo(() => columnsOf(layout), [layout]);
  const fire = FIRE.has(type);
  const { data: systemExpense } = useListAccountsQuery(fire ? { type: 'EXPENSE', isSystem: true } : skipToken);
  const [fireExpense, setFireExpense] = useState(true);
  const [nextWeek, setNextWeek] = useState(false);
  const workshop = account?.type === 'WORKSHOP';
  const saturday = isCompanySaturday(Date.now(), zone);
  const [saving, setSaving] = useState(false);
  const [confirmLeave, setConfirmLeave] = useState(false);
  const [liveOpen, setLiveOpen] = useState(false);
  const { data: company } = useGetCompanyQuery();
  const memoryOn = company?.labor_memory !== false;
  const { data: laborRates = NO_RATES } = useListLaborRatesQuery(memoryOn && accountId ? accountId : skipToken);
  const memoryActive = memoryApplies(memoryOn, laborRates, type) && (layout === 'goldLabour' || layout === 'spot');
  const shownRates = memoryActive ? laborRates : NO_RATES;
  const memory = useRef({ active: memoryActive, rates: laborRates, on: memoryOn });
  memory.current = { active: memoryActive, rates: laborRates, on: memoryOn };
  const typeOptions = useMemo(() => (lookups ? gridTypeOptions(lookups, account?.type, txType) : []), [lookups, account?.type, txType]);

  useEffect(() => {
    if (rows.length === 0) dispatch(transactionActions._setBatchRows([newEntryRow(accountId, txType)] as never));
  }, [rows.length, accountId, txType, dispatch]);

  // A row in a currency the cell does not offer (the base one, say) moves to the first offered.
  const hasCurrency = columns.some((c) => c.kind === 'input' && c.input === 'currency');
  useEffect(() => {
    if (!hasCurrency) return;
    for (const r of rows) {
      const offered = offeredCurrency(r.currency, baseCurrency);
      if (offered !== r.currency) dispatch(transactionActions._updateBatchRow({ id: r.id, updates: { currency: offered } }));
    }
  }, [rows, hasCurrency, baseCurrency, dispatch]);

  // The keyboard handler is registered once; it reads the latest of these. Rows are read from the
  // store itself: keystrokes can come faster than renders.
  const currentRows = useCallback(() => store.getState().transaction.batch.rows as unknown as EntryRow[], [store]);
  const latest = useRef({ type, confirmLeave, editing });
  latest.current = { type, confirmLeave, editing };
  const savingRef = useRef(false);
  const pendingFocus = useRef<number | null>(null);

  const onEdit = useCallback<Edit>(
    (id, updates) => {
      const row = currentRows().find((r) => r.id === id);
      if (!row) return;
      const applied = applyEdit(row, updates);
      let next = applied.row;
      const kind: MemoryEdit | null = 'millesimal' in updates ? 'millesimal' : 'quantity' in updates ? 'quantity' : null;
      if (kind && memory.current.active) next = memoryStep(kind, row, next, memory.current.rates);
      dispatch(transactionActions._updateBatchRow({ id, updates: next as never }));
      if (applied.sound) play_sound(applied.sound);
    },
    [dispatch, currentRows],
  );
  // The memory compares with the product the row had when its cell took focus.
  const onProductCommit = useCallback<ProductCommit>(
    (id, name, before) => {
      const row = currentRows().find((r) => r.id === id);
      if (!row) return;
      let next: EntryRow = { ...row, productName: name };
      if (memory.current.active) next = memoryStep('product', { ...row, productName: before }, next, memory.current.rates);
      dispatch(transactionActions._updateBatchRow({ id, updates: next as never }));
    },
    [dispatch, currentRows],
  );
  const onDelete = useCallback(
    (id: string) => dispatch(transactionActions._deleteBatchRow({ id, fallback: newEntryRow(accountId, latest.current.type) as never })),
    [dispatch, accountId],
  );
  const addRow = useCallback(() => {
    pendingFocus.current = currentRows().length;
    dispatch(transactionActions.addBatchRow(newEntryRow(accountId, latest.current.type) as never));
  }, [dispatch, accountId, currentRows]);
  // A calculator result goes into the last blank row, or into a new one.
  const applyToActiveRow = useCallback(
    (updates: Partial<EntryRow>) => {
      const index = activeRowIndex(currentRows());
      const target = currentRows()[index];
      if (target) onEdit(target.id, updates);
      else dispatch(transactionActions.addBatchRow(applyEdit(newEntryRow(accountId, latest.current.type), updates).row as never));
      show_toast('success', t('transaction:appliedToRow'));
    },
    [currentRows, onEdit, dispatch, accountId, t],
  );
  const resetRows = useCallback(() => {
    pendingFocus.current = 0;
    dispatch(transactionActions._setBatchRows([newEntryRow(accountId, latest.current.type)] as never));
  }, [dispatch, accountId]);

  const gridRef = useRef<HTMLDivElement>(null);
  const focusCell = useCallback((row: number, col: number): boolean => {
    const el = gridRef.current?.querySelector<HTMLElement>(`[data-nav-row="${row}"][data-nav-col="${col}"]`);
    el?.focus();
    return !!el;
  }, []);
  const moveOn = useCallback(
    (row: number, col: number) => {
      if (focusCell(row, col + 1) || focusCell(row + 1, 0)) return;
      addRow();
    },
    [focusCell, addRow],
  );
  useEffect(() => {
    if (pendingFocus.current === null) return;
    const row = pendingFocus.current;
    pendingFocus.current = null;
    if (!focusCell(row, 0)) gridRef.current?.querySelector<HTMLElement>(`[data-nav-row="${row}"]`)?.focus();
  }, [rows, focusCell]);

  const leave = useCallback(() => {
    if (currentRows().some((r) => !isRowBlank(r))) setConfirmLeave(true);
    else onLeave();
  }, [onLeave, currentRows]);

  const save = useCallback(async () => {
    if (savingRef.current) return;
    const { type: current, editing: isEdit } = latest.current;
    const all = currentRows();
    const valid = all.filter(isRowValid);
    if (valid.length === 0) {
      show_toast('error', t('transaction:needOneValidRow'));
      return;
    }
    savingRef.current = true;
    setSaving(true);
    const week = batch.weekNumber && batch.weekYear ? { week: batch.weekNumber, year: batch.weekYear } : isoWeekOfInstant(Date.now(), zone);
    const transactions = buildBulkTransactions(valid, current, accountId, {
      fireExpense,
      systemExpenseAccountId: systemExpense?.[0]?.id ?? null,
      replaceTransactionId,
      fromNotification: batch.fromNotification,
      accountName: account?.name,
      forNextWeek: workshop && nextWeek && isCompanySaturday(Date.now(), zone),
      week,
    });
    const result = await bulkCreate({ transactions });
    if ('error' in result) {
      show_error_toast(result.error, error_message(result.error, t('transaction:saveFailed')));
      savingRef.current = false;
      setSaving(false);
      return;
    }
    const count = valid.length;
    show_toast('success', isEdit ? t('transaction:txUpdatedItems', { count }) : t('transaction:itemsSaved', { count }));
    if (batch.fromNotification && batch.notificationId) void markProcessed({ id: batch.notificationId, ref: t('transaction:itemsRef', { count }) });
    if (!isEdit) dispatch(transactionActions.recordTransactionSaved({ accountId, rowCount: count }));
    const first = result.data[0];
    if (first && preferences?.receipt_preview_after_save !== false) dispatch(receiptActions.openTransactionReceipt({ id: first.id }));
    onSaved?.();
    savingRef.current = false;
    dispatch(transactionActions.closeWizard());
  }, [t, batch, zone, accountId, fireExpense, systemExpense, replaceTransactionId, account?.name, bulkCreate, markProcessed, preferences, dispatch, onSaved, currentRows, workshop, nextWeek]);
  const saveRef = useRef(save);
  saveRef.current = save;
  const leaveRef = useRef(leave);
  leaveRef.current = leave;

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') {
        if (listOpen()) return;
        e.preventDefault();
        e.stopPropagation();
        if (latest.current.confirmLeave) setConfirmLeave(false);
        else leaveRef.current();
        return;
      }
      if (latest.current.confirmLeave) return;
      if (e.key === 'F2') {
        e.preventDefault();
        if (!e.repeat) addRow();
        return;
      }
      if (e.key === 'F5') {
        e.preventDefault();
        if (!e.repeat) resetRows();
        return;
      }
      if (e.key !== 'Enter') return;
      if (e.ctrlKey || e.metaKey) {
        e.preventDefault();
        if (e.repeat || savingRef.current) return;
        const focused = document.activeElement;
        if (focused instanceof HTMLElement && focused !== document.body && gridRef.current?.contains(focused)) {
          focused.blur();
          requestAnimationFrame(() => void saveRef.current());
        } else void saveRef.current();
        return;
      }
      if (e.shiftKey) return;
      const el = e.target instanceof HTMLElement ? e.target : null;
      if (!el || !gridRef.current?.contains(el) || el.dataset.navCol === undefined) return;
      // The product box takes Enter itself and moves on when it is done.
      if (el.dataset.ownEnter === 'true') return;
      e.preventDefault();
      moveOn(Number(el.dataset.navRow), Number(el.dataset.navCol));
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [addRow, resetRows, moveOn]);

  const changeType = (code: string) => {
    const from = latest.current.type;
    for (const r of currentRows()) {
      const kept = memory.current.on ? onTypeChange(r, from, code, memory.current.rates) : r;
      dispatch(transactionActions._updateBatchRow({ id: r.id, updates: { ...kept, txType: code } as never }));
    }
  };

  const validCount = rows.filter(isRowValid).length;
  const symbol = currencySymbol(baseCurrency);
  const label = lookups ? typeLabel(type, txLabel) : txLabel;

  return (
    <ScreenDialog
      open
      // Only the back action and Escape leave: a click outside or the dialog's own close do nothing.
      onOpenChange={() => {}}
      title={label}
      fullScreen
      showCloseButton={false}
      className="bv-wizard-dialog"
      data-dialog="wizard-grid"
      onEscapeKeyDown={(e) => e.preventDefault()}
      onInteractOutside={(e) => e.preventDefault()}
    >
    <div data-slot="wizard-grid" className="bv-wizard-grid" ref={gridRef} data-saving={saving ? 'true' : 'false'}>
      <header className="bv-wizard-header">
        <div data-tour="entry.identity" className="bv-wizard-identity">
          <Button variant="ghost" onClick={leave} title={t('workshops:backEsc')} disabled={saving}>
            {t('transaction:back')}
          </Button>
          <strong data-slot="wizard-account">{accountId ? (account?.name ?? '') : t('glossary:vault')}</strong>
          {editing && <Badge variant="secondary">{t('transaction:editing')}</Badge>}
        </div>
        <div data-tour="entry.typeChange">
          {typeOptions.length > 1 ? (
            <SearchableSelect
              aria-label={t('glossary:transactionType')}
              options={typeOptions.map((code) => ({ value: code, label: typeLabel(code) }))}
              value={type}
              onChange={(code) => code && code !== type && changeType(code)}
              placeholder={t('transaction:typeField')}
              searchPlaceholder={t('transaction:searchType')}
              emptyText={t('transaction:noMatchingType')}
              disabled={saving}
            />
          ) : (
            <Badge data-slot="wizard-type">{label}</Badge>
          )}
        </div>
        {workshop && (
          <label className="bv-wizard-switch" title={t('transaction:saturdayOnly')}>
            <Switch
              data-slot="wizard-next-week"
              checked={nextWeek && saturday}
              onCheckedChange={setNextWeek}
              disabled={!saturday || saving}
            />
            {t('transaction:nextWeekEntry')}
          </label>
        )}
        <div className="bv-wizard-actions">
          {((layout === 'goldLabour' || layout === 'goldPlain') || layout === 'expense') && (
            <Calculator accountId={accountId} type={type} rows={rows} onApply={applyToActiveRow} />
          )}
          <LiveRateButton open={liveOpen} onToggle={() => setLiveOpen((o) => !o)} />
          <Button variant="outline" onClick={addRow} data-tour="entry.addRow" disabled={saving}>
            {t('transaction:add')} <Kbd>F2</Kbd>
          </Button>
          {!editing && (
            <Button variant="outline" onClick={resetRows} title={t('transaction:resetF5')} disabled={saving}>
              <Kbd>F5</Kbd>
            </Button>
          )}
          <Button data-slot="wizard-save" data-tour="entry.submit" onClick={() => void save()} disabled={saving || validCount === 0}>
            {editing ? t('transaction:updateCount', { count: validCount }) : t('transaction:saveCount', { count: validCount })} <Kbd>Ctrl + ↵</Kbd>
          </Button>
        </div>
      </header>
      {fire && (
        <div role="status" data-tone={type === 'WORKSHOP_FIRE_LOSS' ? 'warning' : 'success'} className="bv-wizard-banner">
          {type === 'WORKSHOP_FIRE_LOSS'
            ? t('transaction:fireLossBanner', {
                toggle: t('transaction:reflectToAccount', { account: t('transaction:allExpenses') }),
                deducted: t('transaction:alsoDeductedFromVault'),
              })
            : t('transaction:fireRecoveryBanner', {
                toggle: t('transaction:reflectToAccount', { account: t('transaction:allExpenses') }),
                returned: t('transaction:returnedToVault'),
                title: t('transaction:scrapRecoveryTitle'),
              })}
          <label>
            <input type="checkbox" checked={fireExpense} onChange={(e) => setFireExpense(e.target.checked)} /> {t('transaction:reflectToExpenses')}
          </label>
        </div>
      )}
      <div className="bv-wizard-table-wrap" data-tour="entry.table">
        <table className="bv-wizard-table">
          <thead>
            <tr>
              <th>#</th>
              {columns.map((c) => (
                <th key={c.head}>{t(c.head, { symbol })}</th>
              ))}
              {hasCashDeal(layout) && <th title={t('transaction:instantHint')}>{t('transaction:instant')}</th>}
              <th>{t('common:description')}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {rows.map((row, i) => (
              <GridRow
                key={row.id}
                row={row}
                index={i}
                layout={layout}
                columns={columns}
                base={baseCurrency}
                onEdit={onEdit}
                onDelete={onDelete}
                rates={shownRates}
                onProductCommit={onProductCommit}
                onMoveOn={moveOn}
              />
            ))}
          </tbody>
          <TotalsFoot rows={rows} layout={layout} columns={columns} base={baseCurrency} trailing={hasCashDeal(layout) ? 3 : 2} />
        </table>
      </div>
      {saving && (
        <div className="bv-wizard-saving" role="status">
          <Spinner /> {t('workshops:saving')}
        </div>
      )}
      {liveOpen && <FloatingLivePanel baseCurrency={baseCurrency} onClose={() => setLiveOpen(false)} />}
      <ConfirmDialog
        open={confirmLeave}
        onOpenChange={setConfirmLeave}
        title={t('workshops:unsavedData')}
        description={t('workshops:unsavedConfirm')}
        confirmLabel={t('workshops:leave')}
        destructive
        onConfirm={() => {
          setConfirmLeave(false);
          onLeave();
        }}
      />
    </div>
    </ScreenDialog>
  );
}
