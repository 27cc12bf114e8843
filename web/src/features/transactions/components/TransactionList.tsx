import '../transactions.css';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { error_message } from '../../../api';
import { Pager } from '../../../components/Pager';
import { txTypeLabel } from '../../../domain/labels';
import { type FilterSeed, buildFilterContext, emptyResultReason, filterFromSeed, isFinenessRangeInverted } from '../../../domain/transactionFilter';
import { useAppDispatch, useAppSelector } from '../../../store/hooks';
import { selectRole } from '../../../store/slices/auth';
import { receiptActions } from '../../../store/slices/receipt';
import { transactionActions } from '../../../store/slices/transaction';
import { BusyBar } from '../../../ui/busy-bar';
import { Button } from '../../../ui/button';
import { ConfirmDialog } from '../../../ui/confirm-dialog';
import { EmptyDescription, EmptyHeader, EmptyState, EmptyTitle } from '../../../ui/empty-state';
import { Kbd } from '../../../ui/kbd';
import { show_error_toast } from '../../../ui/toast';
import { SHORTCUTS } from '../../shortcuts';
import { useCompanyToday } from '../hooks/useCompanyToday';
import { useTransactionList } from '../hooks/useTransactionList';
import { nextSorting, sortPage } from '../rules/columns';
import { enterApplies, enterTargetOf, toggleHead, toggleRow } from '../rules/listBehaviour';
import { FilterBar, type KnownAccount, advancedCount } from './FilterBar';
import { TotalsPanel } from './TotalsPanel';
import { TransactionTable } from './TransactionTable';

export const PAGE_SIZES = [10, 25, 50, 100] as const;

export interface TransactionListProps {
  /** Locks the list to one account: selection boxes and the balance column, no totals. */
  accountId?: string | null;
  hideFilters?: boolean;
  hideNewButton?: boolean;
  pageSize?: number;
  disableSorting?: boolean;
  onSelectionChange?: (ids: readonly string[]) => void;
  /** Told when a box cannot be turned on because the selection is full. */
  onSelectionRefused?: () => void;
  /** A filter from a link. */
  initialFilters?: FilterSeed | null;
}

/** Shows a state only after it has lasted `ms`, and keeps it `keep` ms after it ended. */
function useSettled(on: boolean, showAfter: number, keep: number): boolean {
  const [shown, setShown] = useState(on && showAfter === 0);
  useEffect(() => {
    const timer = setTimeout(() => setShown(on), on ? showAfter : keep);
    return () => clearTimeout(timer);
  }, [on, showAfter, keep]);
  return shown;
}

/** The transaction list: filters, the page of records, the totals and the delete confirmation. */
export function TransactionList({
  accountId = null,
  hideFilters = false,
  hideNewButton = false,
  pageSize = 25,
  disableSorting = false,
  onSelectionChange,
  onSelectionRefused,
  initialFilters = null,
}: TransactionListProps) {
  const { t, i18n } = useTranslation();
  const dispatch = useAppDispatch();
  const role = useAppSelector(selectRole);
  const { today } = useCompanyToday();
  const c = useTransactionList({ accountId, pageSize, hideNewButton, seed: initialFilters });
  const { list } = c;
  const filter = list.detailedFilter;

  const [knownAccounts, setKnownAccounts] = useState<ReadonlyMap<string, KnownAccount>>(new Map());
  const knowAccount = useCallback((id: string, a: KnownAccount) => setKnownAccounts((m) => new Map(m).set(id, a)), []);

  const lookupTypes = c.lookups?.transaction_types;
  const typeLabel = useCallback(
    (code: string) => txTypeLabel(code, { translator: { t: (k, v) => t(k, v), exists: (k) => i18n.exists(k) }, baseCurrency: c.baseCurrency }),
    [t, i18n, c.baseCurrency],
  );
  const typeColour = useCallback((code: string) => lookupTypes?.find((ty) => ty.code === code)?.color_key ?? null, [lookupTypes]);

  const emptyReason = useMemo(() => {
    const types = new Map([...knownAccounts].map(([id, a]) => [id, a.type]));
    return emptyResultReason(filter, buildFilterContext(c.lookups, filter.accounts.include, types));
  }, [filter, c.lookups, knownAccounts]);

  const advancedOpenAtStart = useMemo(() => advancedCount(filterFromSeed(initialFilters)) > 0, [initialFilters]);
  const inverted = isFinenessRangeInverted(filter.millesimal);

  // Enter anywhere on the page applies the filter, unless something else owns the key.
  const latest = useRef({ inverted, hideFilters });
  latest.current = { inverted, hideFilters };
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (latest.current.hideFilters || latest.current.inverted) return;
      if (!enterApplies(e, enterTargetOf(e.target instanceof Element ? e.target : null))) return;
      e.preventDefault();
      dispatch(transactionActions.applyListFilters(undefined));
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [dispatch]);

  // A failed page leaves the previous one in place; the toast says why.
  useEffect(() => {
    if (c.listing.error) show_error_toast(c.listing.error, error_message(c.listing.error));
  }, [c.listing.error]);

  const [selected, setSelected] = useState<readonly string[]>([]);
  const select = (next: readonly string[]) => {
    if (next === selected) return;
    setSelected(next);
    onSelectionChange?.(next);
  };

  const rows = useMemo(() => sortPage(c.rows ?? [], disableSorting ? [] : list.sorting, typeLabel), [c.rows, list.sorting, disableSorting, typeLabel]);
  const placeholders = useSettled(c.firstLoad, 0, 250);
  const dimmed = useSettled(c.busy && !c.firstLoad, 150, 0);
  // Only an owner writes; a viewer reads.
  const canWrite = role === 'OWNER';
  const target = list.deleteTarget;
  const resetKey = JSON.stringify(list.appliedFilters);

  let body;
  if (!placeholders && !c.rows && c.listing.isError) {
    body = (
      <div data-slot="list-error" role="alert" className="bv-tx-error">
        <span>{error_message(c.listing.error)}</span>
        <Button variant="outline" onClick={() => void c.listing.refetch()}>
          {t('common:retry')}
        </Button>
      </div>
    );
  } else if (!placeholders && c.rows && c.rows.length === 0) {
    body = (
      <EmptyState data-slot="list-empty">
        <EmptyHeader>
          <EmptyTitle>{t('transaction:notFoundTitle')}</EmptyTitle>
          <EmptyDescription>
            {t('transaction:emptyNewHint')} <Kbd>F2</Kbd> {t('transaction:emptyShortcutHint')}
          </EmptyDescription>
        </EmptyHeader>
      </EmptyState>
    );
  } else {
    body = (
      <TransactionTable
        rows={rows}
        locked={!!c.locked}
        loading={placeholders}
        dimmed={dimmed}
        sorting={list.sorting}
        onSort={disableSorting ? null : (col) => dispatch(transactionActions.setListSorting(nextSorting(list.sorting, col)))}
        typeLabel={typeLabel}
        typeColour={typeColour}
        baseCurrency={c.baseCurrency}
        selected={selected}
        onToggleRow={(id) => {
          const next = toggleRow(selected, id);
          if (next === selected) onSelectionRefused?.();
          select(next);
        }}
        onToggleHead={() => select(toggleHead(selected, rows.map((r) => r.id)))}
        arrived={c.arrived}
        onArrivalSettled={c.settleArrival}
        resetKey={resetKey}
        onReceipt={(tx) => dispatch(receiptActions.openTransactionReceipt({ id: tx.id, listQuery: c.query }))}
        onEdit={
          canWrite
            ? (tx) =>
                dispatch(
                  transactionActions.openWizardForEdit({
                    accountId: tx.account_id ?? null,
                    txType: tx.type,
                    txLabel: typeLabel(tx.type),
                    replaceTransactionId: tx.id,
                  }),
                )
            : null
        }
        onCopy={canWrite ? (tx) => dispatch(transactionActions.setListCopySource(tx)) : null}
        onDelete={
          canWrite
            ? (tx) =>
                dispatch(
                  transactionActions.setListDeleteTarget({
                    id: tx.id,
                    ...(tx.account_id ? { accountId: tx.account_id } : {}),
                    ...(tx.linked_transaction_id ? { linked_transaction_id: tx.linked_transaction_id } : {}),
                  }),
                )
            : null
        }
      />
    );
  }

  return (
    <div data-slot="transaction-list" className="bv-tx-list">
      {!hideFilters && !hideNewButton && canWrite && (
        <div className="bv-tx-page-actions">
          <Button onClick={() => dispatch(transactionActions.openWizard(c.locked))} data-slot="new-transaction">
            {t('glossary:newTransaction')}
            <Kbd>{SHORTCUTS['global.new_transaction'].display}</Kbd>
          </Button>
        </div>
      )}
      {!hideFilters && (
        <FilterBar
          filter={filter}
          locked={!!c.locked}
          lookups={c.lookups}
          today={today}
          knownAccounts={knownAccounts}
          onKnowAccount={knowAccount}
          typeLabel={typeLabel}
          emptyReason={emptyReason}
          advancedOpenAtStart={advancedOpenAtStart}
          onEdit={(f) => dispatch(transactionActions.setDetailedFilter(f))}
          onApply={() => dispatch(transactionActions.applyListFilters(undefined))}
          onClear={() => dispatch(transactionActions.clearListFilters())}
          onDates={(from, to) => dispatch(transactionActions.setListQuickDate({ from, to }))}
          onAllTime={() => dispatch(transactionActions.setListAllTime())}
        />
      )}
      <BusyBar busy={c.busy} />
      {body}
      {c.rows && c.rows.length > 0 && (
        <Pager
          total={c.total}
          page={list.page}
          pageSize={list.pageSize}
          pageSizes={PAGE_SIZES}
          onPageChange={(page) => dispatch(transactionActions.setListPage({ page, knownTotal: c.total }))}
          onPageSizeChange={(size) => dispatch(transactionActions.setListPageSize(size))}
        />
      )}
      {!c.locked && (
        <TotalsPanel
          data={c.totals.data}
          loading={c.totals.isLoading}
          fetching={c.totals.isFetching}
          failed={c.totals.isError}
          onRetry={() => void c.totals.refetch()}
          selectedAccountTypes={filter.accountTypes.mode === 'include' ? filter.accountTypes.codes : []}
          priorityOf={(type) => c.priorities.get(type)}
        />
      )}
      <ConfirmDialog
        open={target !== null}
        onOpenChange={(open) => !open && dispatch(transactionActions.setListDeleteTarget(null))}
        title={t('workshops:txWillBeDeleted')}
        description={t(target?.linked_transaction_id ? 'transaction:deleteWithExpenseConfirm' : 'workshops:deleteTxConfirm')}
        confirmLabel={t('common:delete')}
        destructive
        busy={c.deleting}
        onConfirm={() => void c.confirmDelete()}
      />
    </div>
  );
}
