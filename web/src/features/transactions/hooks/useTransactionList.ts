// The list's controller: the store's list state, the list, totals and lookups requests, arrivals
// and the delete flow. The components only render what this hands them.
import { useCallback, useDeferredValue, useEffect, useMemo, useRef, useState } from 'react';
import { error_message } from '../../../api';
import type { FilterSeed, ListQuery } from '../../../domain/transactionFilter';
import { totalsQuery } from '../../../domain/transactionFilter';
import type { TransactionRecord } from '../../../domain/transaction';
import { baseCurrencyOf } from '../../../domain/units';
import { useAppDispatch, useAppSelector, useAppStore } from '../../../store/hooks';
import { transactionActions } from '../../../store/slices/transaction';
import { show_error_toast } from '../../../ui/toast';
import { useGetCompanyQuery } from '../../company';
import { useDeleteTransactionMutation, useGetLookupsQuery, useGetTransactionTotalsQuery, useListTransactionsQuery } from '../api';
import { arrivals } from '../rules/listBehaviour';

export interface ListOptions {
  accountId?: string | null;
  pageSize?: number;
  hideNewButton?: boolean;
  seed?: FilterSeed | null;
}

const sameQuery = (a: object, b: object) => JSON.stringify(a) === JSON.stringify(b);

/** The ids of the rows that just arrived at the top of page 1, cleared by `settle`. */
function useArrivals(rows: readonly TransactionRecord[] | undefined, query: object, page: number) {
  const previous = useRef<{ query: object; rows: readonly TransactionRecord[] } | null>(null);
  const [arrived, setArrived] = useState<ReadonlySet<string>>(new Set());
  useEffect(() => {
    if (!rows) return;
    const before = previous.current;
    previous.current = { query, rows };
    if (!before || before.rows === rows || page !== 1 || !sameQuery(before.query, query)) return;
    const ids = arrivals(before.rows, rows);
    if (ids.length > 0) setArrived(new Set(ids));
  }, [rows, query, page]);
  const settle = useCallback((id: string) => {
    setArrived((s) => {
      if (!s.has(id)) return s;
      const next = new Set(s);
      next.delete(id);
      return next;
    });
  }, []);
  return { arrived, settle };
}

export function useTransactionList(options: ListOptions) {
  const dispatch = useAppDispatch();
  const list = useAppSelector((s) => s.transaction.list);
  const { accountId = null, pageSize = 25, hideNewButton = false, seed = null } = options;
  const seedKey = JSON.stringify(seed);

  const store = useAppStore();
  const [initialQuery, setInitialQuery] = useState<ListQuery | null>(null);
  useEffect(() => {
    dispatch(transactionActions.initList({ accountId, pageSize, hideNewButton, seed: JSON.parse(seedKey) as FilterSeed | null }));
    setInitialQuery(store.getState().transaction.list.appliedFilters);
  }, [dispatch, store, accountId, pageSize, hideNewButton, seedKey]);
  useEffect(() => () => void dispatch(transactionActions.resetList()), [dispatch]);

  // The list follows the applied query through a deferred copy; while it lags the list is busy.
  const applied = list.appliedFilters;
  const deferred = useDeferredValue(applied);
  const lagging = deferred !== applied;
  const locked = list.lockedAccountId;

  // Nothing is asked before the list's own query stands: the store's state before `initList`
  // belongs to no screen.
  const [started, setStarted] = useState(false);
  if (!started && initialQuery !== null && deferred === initialQuery) setStarted(true);

  const listing = useListTransactionsQuery(deferred, { skip: !started });
  const totals = useGetTransactionTotalsQuery(totalsQuery(deferred), { skip: !started || !!locked });
  const lookups = useGetLookupsQuery();
  const company = useGetCompanyQuery();
  const rows = listing.data?.data;
  const total = listing.data?.meta?.total ?? rows?.length ?? 0;
  const { arrived, settle } = useArrivals(rows, deferred, list.page);

  const [remove, removal] = useDeleteTransactionMutation();
  const confirmDelete = useCallback(async () => {
    const target = list.deleteTarget;
    if (!target) return;
    dispatch(transactionActions.setListDeleteTarget(null));
    try {
      await remove({ id: target.id, accountId: target.accountId ?? null }).unwrap();
    } catch (e) {
      // The error sound comes with the rejected request; the toast says what went wrong.
      show_error_toast(e, error_message(e));
    }
  }, [dispatch, list.deleteTarget, remove]);

  const priorities = useMemo(() => {
    const map = new Map<string, number>();
    for (const a of lookups.data?.account_types ?? []) if (typeof a.priority === 'number') map.set(a.code, a.priority);
    return map;
  }, [lookups.data]);

  return {
    list,
    /** The query the shown page was asked with. */
    query: deferred,
    locked,
    rows,
    total,
    listing,
    totals,
    lookups: lookups.data,
    priorities,
    baseCurrency: baseCurrencyOf(company.data),
    busy: lagging || listing.isFetching,
    firstLoad: !started || listing.isLoading || (lagging && !rows),
    arrived,
    settleArrival: settle,
    deleting: removal.isLoading,
    confirmDelete,
  };
}
