import { useEffect, useState } from 'react';
import type { Movement, MovementsPage } from '../../../domain/records';
import type { TransactionRecord } from '../../../domain/transaction';
import { useAppDispatch } from '../../../store/hooks';
import { transactionsApi, useListTransactionsQuery } from '../../transactions';
import { useListMovementsQuery, workshopsApi } from '../api';

const PAGE = 200;

/** Reads the pages after the first until the total; a week is compared whole, never on a cut list. */
function useRest<T>(first: T[] | undefined, total: number | undefined, fetchPage: (offset: number) => Promise<T[]>): T[] | undefined {
  const [rest, setRest] = useState<{ of: T[] | undefined; items: T[] } | null>(null);
  useEffect(() => {
    if (!first || total === undefined || total <= first.length) return;
    let live = true;
    void (async () => {
      const items: T[] = [];
      for (let offset = first.length; offset < total; offset += PAGE) {
        const page = await fetchPage(offset);
        if (page.length === 0) break;
        items.push(...page);
      }
      if (live) setRest({ of: first, items });
    })();
    return () => {
      live = false;
    };
    // fetchPage changes with every render; the first page decides when to read again.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [first, total]);
  if (!first) return undefined;
  if (total === undefined || total <= first.length) return first;
  return rest?.of === first ? [...first, ...rest.items] : undefined;
}

export function useWeekMovements(workshopId: string, week: { week: number; year: number } | null): { movements: Movement[] | undefined; refetch: () => void } {
  const dispatch = useAppDispatch();
  const args = { workshop_id: workshopId, week_number: week?.week, week_year: week?.year, limit: PAGE, offset: 0 };
  const q = useListMovementsQuery(args, { skip: week === null });
  const movements = useRest<Movement>(q.data?.movements, q.data?.total, async (offset) => {
    const r = dispatch(workshopsApi.endpoints.listMovements.initiate({ ...args, offset }));
    try {
      return ((await r.unwrap()) as MovementsPage).movements;
    } finally {
      r.unsubscribe();
    }
  });
  return { movements: week === null ? [] : movements, refetch: () => void (week !== null && q.refetch()) };
}

export function useWeekTransactions(accountId: string | null, from: string, to: string, skip: boolean): TransactionRecord[] | undefined {
  const dispatch = useAppDispatch();
  const args = { account_id: accountId ?? undefined, from_date: from, to_date: to, limit: PAGE, offset: 0 } as never;
  const q = useListTransactionsQuery(args, { skip: skip || accountId === null });
  return useRest<TransactionRecord>(q.data?.data, q.data?.meta?.total, async (offset) => {
    const r = dispatch(transactionsApi.endpoints.listTransactions.initiate({ ...(args as object), offset } as never));
    try {
      return (await r.unwrap()).data;
    } finally {
      r.unsubscribe();
    }
  });
}
