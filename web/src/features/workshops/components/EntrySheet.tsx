import { Plus, Trash2 } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { error_message } from '../../../api/errors';
import { Decimal } from '../../../domain/decimal';
import type { TargetWeek } from '../../../domain/isoWeek';
import { formatNumber } from '../../../domain/numberFormat';
import type { MovementType } from '../../../domain/records';
import { Badge } from '../../../ui/badge';
import { Button } from '../../../ui/button';
import { ConfirmDialog } from '../../../ui/confirm-dialog';
import { TextInput } from '../../../ui/input';
import { Kbd } from '../../../ui/kbd';
import { NativeSelect, NativeSelectOption } from '../../../ui/native-select';
import { show_error_toast, show_toast } from '../../../ui/toast';
import { useMarkProcessedMutation } from '../../notifications';
import { newRowId } from '../../wizard';
import { useBulkRecordMovementsMutation } from '../api';
import {
  type EntryRow,
  type EntryState,
  RECEIVE_TYPES,
  type SheetMode,
  bulkBody,
  hasTypedData,
  isRowValid,
  nextRow,
  remainingWarning,
  rowFine,
  sheetTotals,
} from '../rules/entrySheet';
import { shortRange, weekRange } from '../rules/workshopRules';

const TYPE_LABEL: Record<MovementType, string> = {
  DEPOSIT: 'glossary:buyGold',
  OUTPUT: 'glossary:sellGold',
  FIRE_LOSS: 'glossary:scrapRecord',
  CARRY_FORWARD: 'glossary:carryOver',
};

export interface EntrySheetProps {
  state: EntryState;
  mode: SheetMode;
  forcedType: MovementType | null;
  week: TargetWeek;
  editedId: string | null;
  /** The remaining fine grams of the workshop's default week. */
  remaining: Decimal;
  locale: string;
  onRows: (rows: EntryRow[]) => void;
  onClose: () => void;
}

/** The full-screen sheet of movement rows, saved together into one week. */
export function EntrySheet({ state, mode, forcedType, week, editedId, remaining, locale, onRows, onClose }: EntrySheetProps) {
  const { t } = useTranslation();
  const [save, saving] = useBulkRecordMovementsMutation();
  const [markProcessed] = useMarkProcessedMutation();
  const [asking, setAsking] = useState(false);
  const gridRef = useRef<HTMLDivElement>(null);
  const rows = state.rows;
  const totals = sheetTotals(rows);
  const selectable = mode === 'receive' && forcedType === null;
  const title = forcedType ? t(TYPE_LABEL[forcedType]) : mode === 'give' ? t('glossary:buyGold') : t('glossary:sellGold');
  const warning = mode === 'receive' ? remainingWarning(remaining, rows) : null;

  const update = (id: string, patch: Partial<EntryRow>) => onRows(rows.map((r) => (r.id === id ? { ...r, ...patch } : r)));
  const addRow = () => {
    const row = nextRow(rows, forcedType, mode, newRowId());
    onRows([...rows, row]);
    return row;
  };
  const close = () => (hasTypedData(rows) ? setAsking(true) : onClose());
  const submit = async () => {
    if (totals.valid === 0) {
      show_error_toast(t('workshops:needOneValidRow'));
      return;
    }
    try {
      const answer = (await save(bulkBody(state, week, editedId) as never).unwrap()) as unknown as { movement_ids?: string[] };
      const count = answer.movement_ids?.length ?? totals.valid;
      show_toast('success', t('workshops:savedToWeek', { count, week: week.week, year: week.year }));
      if (state.source === 'notification' && state.notificationId) {
        void markProcessed({ id: state.notificationId, ref: t('workshops:processedRef', { count }) });
      }
      onClose();
    } catch (e) {
      show_error_toast(e, error_message(e, t('transaction:saveFailed')));
    }
  };

  // The sheet's keys come before the page's while it is open and not saving.
  const latest = useRef({ addRow, close, submit, busy: saving.isLoading, asking });
  latest.current = { addRow, close, submit, busy: saving.isLoading, asking };
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const l = latest.current;
      if (l.busy || l.asking) return;
      const fields = [...(gridRef.current?.querySelectorAll<HTMLElement>('[data-cell]') ?? [])];
      if (e.key === 'Enter' && (e.ctrlKey || e.metaKey)) {
        e.preventDefault();
        e.stopImmediatePropagation();
        void l.submit();
      } else if (e.key === 'Enter') {
        const at = fields.indexOf(document.activeElement as HTMLElement);
        if (at < 0) return;
        e.preventDefault();
        e.stopImmediatePropagation();
        if (at + 1 < fields.length) fields[at + 1]?.focus();
        else {
          const row = l.addRow();
          requestAnimationFrame(() => gridRef.current?.querySelector<HTMLElement>(`[data-row="${row.id}"] [data-cell]`)?.focus());
        }
      } else if (e.key === 'F2') {
        e.preventDefault();
        e.stopImmediatePropagation();
        const row = l.addRow();
        requestAnimationFrame(() => gridRef.current?.querySelector<HTMLElement>(`[data-row="${row.id}"] [data-cell]`)?.focus());
      } else if (e.key === 'Escape') {
        e.preventDefault();
        e.stopImmediatePropagation();
        l.close();
      }
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, []);

  // After the frame that opened the sheet: the button or key that opened it keeps focus till then.
  useEffect(() => {
    const frame = requestAnimationFrame(() => gridRef.current?.querySelector<HTMLElement>('[data-cell]')?.focus());
    return () => cancelAnimationFrame(frame);
  }, []);

  const range = shortRange(weekRange(week.week, week.year), locale);
  return (
    <div className="bv-ws-sheet" role="dialog" aria-modal="true" aria-label={title} data-slot="entry-sheet" aria-busy={saving.isLoading}>
      <div className="bv-ws-sheet-bar">
        <Button variant="ghost" title={t('workshops:backEsc')} onClick={close}>
          {t('workshops:back')}
        </Button>
        <Badge>{title}</Badge>
        <span data-slot="week">
          {`${t('workshops:weekShort', { week: week.week, year: week.year })} — ${range}`}
          {week.isNextWeek && ` ${t('workshops:nextWeekSuffix')}`}
        </span>
        <span data-slot="valid-count">{`${totals.valid}/${rows.length}${t('workshops:validSuffix')}`}</span>
        <Button variant="outline" onClick={addRow}>
          <Plus size={14} />
          {t('workshops:addRow')}
          <Kbd>F2</Kbd>
        </Button>
        <Button onClick={() => void submit()} disabled={saving.isLoading}>
          {saving.isLoading ? t('workshops:saving') : t('workshops:saveCount', { count: totals.valid })}
        </Button>
      </div>
      {week.clamped && <p role="note">{t('workshops:weekClosedNote')}</p>}
      {state.source === 'notification' && <p role="note">{t('workshops:prefilledFromNotification')}</p>}
      {mode === 'receive' && <p data-slot="remaining">{t('workshops:remainingWithValue', { value: formatNumber(remaining, 2) })}</p>}
      {warning && (
        <p role="alert" data-slot="remaining-warning">
          {t('workshops:negativeRemainingWarn', { amount: formatNumber(warning.amount, 2), after: formatNumber(warning.after, 2) })}
        </p>
      )}
      <div className="bv-ws-sheet-grid" ref={gridRef}>
        <table>
          <thead>
            <tr>
              <th>{'#'}</th>
              <th>{t('workshops:productColumn')}</th>
              {selectable && <th>{t('workshops:movementType')}</th>}
              <th>{t('workshops:millesimal')}</th>
              <th>{t('workshops:amountGrams')}</th>
              <th>{t('workshops:fineColumn')}</th>
              <th>{t('workshops:descriptionColumn')}</th>
              <th aria-label={t('workshops:actions')} />
            </tr>
          </thead>
          <tbody>
            {rows.map((r, i) => (
              <tr key={r.id} data-row={r.id} data-valid={isRowValid(r) || undefined}>
                <td>{i + 1}</td>
                <td>
                  <TextInput data-cell aria-label={t('workshops:productColumn')} placeholder={t('workshops:productPlaceholder')} value={r.product_name} onChange={(e) => update(r.id, { product_name: e.target.value })} />
                </td>
                {selectable && (
                  <td>
                    <NativeSelect data-cell aria-label={t('workshops:movementType')} value={r.movement_type} onChange={(e) => update(r.id, { movement_type: e.target.value as MovementType })}>
                      {RECEIVE_TYPES.map((type) => (
                        <NativeSelectOption key={type} value={type}>
                          {t(TYPE_LABEL[type])}
                        </NativeSelectOption>
                      ))}
                    </NativeSelect>
                  </td>
                )}
                <td>
                  <TextInput data-cell inputMode="decimal" aria-label={t('workshops:millesimal')} placeholder="916" value={r.millesimal} onChange={(e) => update(r.id, { millesimal: e.target.value })} />
                </td>
                <td>
                  <TextInput data-cell inputMode="decimal" aria-label={t('workshops:amountGrams')} placeholder="0,00" value={r.weight} onChange={(e) => update(r.id, { weight: e.target.value })} />
                </td>
                <td data-slot="fine">{rowFine(r).gt(0) ? `${formatNumber(rowFine(r), 3)}${t('workshops:hasSuffix')}` : '—'}</td>
                <td>
                  <TextInput data-cell aria-label={t('workshops:descriptionColumn')} value={r.description} onChange={(e) => update(r.id, { description: e.target.value })} />
                </td>
                <td>
                  {rows.length > 1 && (
                    <Button size="sm" variant="ghost" aria-label={t('workshops:deleteRow')} onClick={() => onRows(rows.filter((x) => x.id !== r.id))}>
                      <Trash2 size={14} />
                    </Button>
                  )}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
        <footer>
          {`${t('workshops:rowsCount', { count: rows.length })} · ${t('workshops:totalWeight')} ${formatNumber(totals.weight, 2)} g · ${t('workshops:totalFineLower')} ${formatNumber(totals.fine, 3)}`}
        </footer>
      </div>
      <ConfirmDialog
        open={asking}
        onOpenChange={setAsking}
        title={t('workshops:unsavedData')}
        description={t('workshops:unsavedConfirm')}
        confirmLabel={t('workshops:leave')}
        destructive
        onConfirm={() => {
          setAsking(false);
          onClose();
        }}
      />
    </div>
  );
}
