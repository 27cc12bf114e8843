import { ArrowDown, ArrowUp, Pencil, Trash2 } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { formatNumber } from '../../../domain/numberFormat';
import type { Movement } from '../../../domain/records';
import { Button } from '../../../ui/button';
import { EmptyDescription, EmptyState, EmptyTitle } from '../../../ui/empty-state';
import { type SortKey, isPostable, movementFine, sortMovements, tableTotals } from '../rules/workshopRules';

const COLUMNS: ReadonlyArray<[SortKey, string]> = [
  ['date', 'workshops:dateColumn'],
  ['product', 'workshops:productColumn'],
  ['weight', 'workshops:amountGrams'],
  ['fineness', 'workshops:millesimal'],
  ['fine', 'workshops:fineColumn'],
];

const dateText = (iso: string) =>
  new Intl.DateTimeFormat('tr-TR', { day: '2-digit', month: 'short', hour: '2-digit', minute: '2-digit' }).format(new Date(iso));

export interface MovementTableProps {
  title: string;
  hint: string;
  rows: readonly Movement[];
  owner: boolean;
  selected: ReadonlySet<string>;
  onSelect: (ids: string[], on: boolean) => void;
  onEdit: (m: Movement) => void;
  onDelete: (m: Movement) => void;
  emptyTitle: string;
  emptyHint: string;
  emptyAction: string;
  onEmptyAction: () => void;
  slot: string;
}

/** One side of the week: sortable rows, their totals, selection for posting, edit and delete. */
export function MovementTable(p: MovementTableProps) {
  const { t } = useTranslation();
  const [sort, setSort] = useState<{ key: SortKey; desc: boolean }>({ key: 'date', desc: false });
  const rows = sortMovements(p.rows, sort.key, sort.desc);
  const totals = tableTotals(p.rows);
  const selectable = rows.filter(isPostable);
  const allOn = selectable.length > 0 && selectable.every((m) => p.selected.has(m.id));
  const head = (key: SortKey, label: string) => (
    <th key={key} aria-sort={sort.key === key ? (sort.desc ? 'descending' : 'ascending') : 'none'}>
      <button type="button" onClick={() => setSort((s) => ({ key, desc: s.key === key ? !s.desc : false }))}>
        {label}
        {sort.key === key && (sort.desc ? <ArrowDown size={12} /> : <ArrowUp size={12} />)}
      </button>
    </th>
  );
  return (
    <section className="bv-ws-table" data-slot={p.slot} aria-label={p.title}>
      <header>
        <h3>{p.title}</h3>
        <small>{p.hint}</small>
        {totals.count > 0 && (
          <span data-slot="totals">
            {`${formatNumber(totals.fine, 2)}${t('workshops:hasSuffix')} · ${totals.count}${t('workshops:recordsDot')}${formatNumber(totals.gross, 2)}${t('workshops:grossSuffix')}`}
          </span>
        )}
      </header>
      {rows.length === 0 ? (
        <EmptyState>
          <EmptyTitle>{p.emptyTitle}</EmptyTitle>
          <EmptyDescription>{p.emptyHint}</EmptyDescription>
          <Button variant="outline" onClick={p.onEmptyAction}>
            {p.emptyAction}
          </Button>
        </EmptyState>
      ) : (
        <table>
          <thead>
            <tr>
              {p.owner && (
                <th>
                  <input
                    type="checkbox"
                    aria-label={t('workshops:selectAll')}
                    checked={allOn}
                    disabled={selectable.length === 0}
                    onChange={(e) => p.onSelect(selectable.map((m) => m.id), e.target.checked)}
                  />
                </th>
              )}
              {COLUMNS.map(([key, label]) => head(key, t(label)))}
              <th aria-label={t('workshops:actions')} />
            </tr>
          </thead>
          <tbody>
            {rows.map((m) => (
              <tr key={m.id} data-type={m.type}>
                {p.owner && (
                  <td>
                    {isPostable(m) && (
                      <input type="checkbox" aria-label={t('workshops:selectRow')} checked={p.selected.has(m.id)} onChange={(e) => p.onSelect([m.id], e.target.checked)} />
                    )}
                  </td>
                )}
                <td>{dateText(m.created_at)}</td>
                <td>{m.product_name ?? ''}</td>
                <td>{formatNumber(m.weight_grams, 2)}</td>
                <td>{formatNumber(m.millesimal_fineness, 2)}</td>
                <td>{formatNumber(movementFine(m), 3)}</td>
                <td>
                  <Button size="sm" variant="ghost" aria-label={t('workshops:edit')} onClick={() => p.onEdit(m)}>
                    <Pencil size={14} />
                  </Button>
                  <Button size="sm" variant="ghost" aria-label={t('workshops:deleteMovement')} onClick={() => p.onDelete(m)}>
                    <Trash2 size={14} />
                  </Button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </section>
  );
}
