// The account list's endless pages: page 1 replaces what is loaded (keeping unchanged rows), each
// further page appends the accounts not loaded yet; archive, delete and mute change the loaded
// rows in place.
import { useCallback, useEffect, useMemo, useState } from 'react';
import type { Account } from '../../../domain/records';
import { type ListAccountsArgs, useListAccountsQuery } from '../api';
import { PAGE_SIZE, appendPage, mergeFirstPage } from './listRules';

export type PageArgs = Omit<ListAccountsArgs, 'limit' | 'offset'>;

export interface AccountPages {
  accounts: readonly Account[];
  /** Nothing loaded yet for any query. */
  firstLoad: boolean;
  /** Page 1 is being asked for again. */
  reloading: boolean;
  loadingMore: boolean;
  hasMore: boolean;
  error: unknown;
  loadMore: () => void;
  remove: (id: string) => void;
  patch: (id: string, change: Partial<Account>) => void;
}

export function useAccountPages(args: PageArgs): AccountPages {
  const key = JSON.stringify(args);
  const [state, setState] = useState({ key, offset: 0 });
  // A new query starts again at page 1; the loaded rows stay until it answers.
  const offset = state.key === key ? state.offset : 0;
  if (state.key !== key) setState({ key, offset: 0 });

  const q = useListAccountsQuery({ ...args, limit: PAGE_SIZE, offset });
  const [accounts, setAccounts] = useState<readonly Account[]>([]);
  const [loadedOnce, setLoadedOnce] = useState(false);
  const page = q.currentData;

  useEffect(() => {
    if (!page) return;
    setAccounts((loaded) => (offset === 0 ? mergeFirstPage(loaded, page) : appendPage(loaded, page)));
    setLoadedOnce(true);
  }, [page, offset]);

  const fetching = q.isFetching;
  // Read from this render's page, not from state an effect sets later: an observer that fires
  // between the two must not ask past a short last page.
  const hasMore = !fetching && !!page && page.length === PAGE_SIZE;
  const loadMore = useCallback(() => {
    if (!hasMore) return;
    setState((s) => (s.key === key ? { key, offset: s.offset + PAGE_SIZE } : s));
  }, [hasMore, key]);

  const remove = useCallback((id: string) => setAccounts((loaded) => loaded.filter((a) => a.id !== id)), []);
  const patch = useCallback(
    (id: string, change: Partial<Account>) => setAccounts((loaded) => loaded.map((a) => (a.id === id ? { ...a, ...change } : a))),
    [],
  );

  return useMemo(
    () => ({
      accounts,
      firstLoad: !loadedOnce && (q.isLoading || q.isFetching),
      reloading: loadedOnce && fetching && offset === 0,
      loadingMore: fetching && offset > 0,
      hasMore,
      error: q.error,
      loadMore,
      remove,
      patch,
    }),
    [accounts, loadedOnce, q.isLoading, q.isFetching, fetching, offset, hasMore, q.error, loadMore, remove, patch],
  );
}
