// Transactions, lookups, rates and the product kinds of the company's dictionary.
import { query_url, seg } from '../../api/query';
import { data_of, each_id, nothing, rest_of, tag } from '../../api/shape';
import { vostApi, type Tag } from '../../api/vostApi';
import type {
  BulkTransactionsBody,
  BulkTransactionsResult,
  ExchangeRate,
  GoldPrice,
  Id,
  ListPage,
  Lookups,
  ProductKind,
  ProductKindUsage,
  TransactionBody,
  TransactionTotals,
  TransactionTypeMeta,
} from '../../domain/records';
import type { TransactionRecord } from '../../domain/transaction';
import type { QueryFields as FilterFields } from '../../domain/transactionFilter';

export type { FilterFields };

/**
 * The query of the transaction list and totals: every field under its own name, except those
 * that are null, false, empty text or a number that is not finite; a list joined by ",".
 */
export function filter_query_url(path: string, fields: FilterFields): string {
  const kept = Object.entries(fields).filter(
    ([, value]) => value !== false && value !== '' && !(typeof value === 'number' && !Number.isFinite(value)),
  );
  return query_url(path, kept, 'comma');
}

const present = (id: Id | null | undefined): id is Id => id !== null && id !== undefined && id !== '';

/** Everything a transaction of `accountId` may change. */
export function transaction_tags(accountId?: Id | null): Tag[] {
  return [
    tag('Transaction', 'LIST'),
    tag('Account', 'LIST'),
    ...(present(accountId)
      ? [tag('Account', accountId), tag('Account', `BALANCE_${accountId}`), tag('Account', `SUMMARY_${accountId}`)]
      : []),
    'AccountSummary',
    'Vault',
    tag('Dashboard', 'STATS'),
    'Report',
    tag('SubCompany', 'BALANCES'),
    'LaborRate',
    tag('ProductKind', 'LIST'),
  ];
}

const tag_key = (t: Tag) => (typeof t === 'string' ? t : `${t.type}:${t.id}`);

/** Each tag once, in the order first met. */
export function distinct_tags(tags: readonly Tag[]): Tag[] {
  const seen = new Set<string>();
  return tags.filter((t) => !seen.has(tag_key(t)) && (seen.add(tag_key(t)), true));
}

export interface SearchProductKindsArgs {
  limit?: number;
  offset?: number;
  q?: string;
}

export const PRODUCT_KINDS_PAGE_SIZE = 50;

export const transactionsApi = vostApi.injectEndpoints({
  endpoints: (build) => ({
    getLookups: build.query<Lookups, void>({
      query: () => '/lookup',
      transformResponse: data_of,
      providesTags: [tag('Lookup', 'ALL')],
    }),
    getExchangeRates: build.query<ExchangeRate[], void>({
      query: () => '/exchange-rates',
      transformResponse: data_of,
    }),
    getGoldPrice: build.query<GoldPrice, void>({
      query: () => '/gold-price',
      transformResponse: data_of,
    }),
    updateTransactionTypeMeta: build.mutation<void, { id: Id } & TransactionTypeMeta>({
      query: (arg) => ({ url: `/lookup/transaction-types/${seg(arg.id)}/`, method: 'PUT', body: rest_of(arg, 'id') }),
      transformResponse: nothing,
      invalidatesTags: [tag('Lookup', 'ALL')],
    }),
    listTransactions: build.query<ListPage<TransactionRecord>, FilterFields>({
      query: (filters) => filter_query_url('/transactions', filters),
      transformResponse: (answer: unknown) => answer as ListPage<TransactionRecord>,
      providesTags: (result) => [...each_id('Transaction', result?.data), tag('Transaction', 'LIST')],
    }),
    getTransactionTotals: build.query<TransactionTotals, FilterFields>({
      query: (filters) => filter_query_url('/transactions/totals', filters),
      transformResponse: data_of,
      providesTags: [tag('Transaction', 'LIST')],
    }),
    getTransaction: build.query<TransactionRecord, Id>({
      query: (id) => `/transactions/${seg(id)}`,
      transformResponse: data_of,
      providesTags: (_r, _e, id) => [tag('Transaction', id)],
    }),
    createTransaction: build.mutation<TransactionRecord, TransactionBody>({
      query: (arg) => ({ url: '/transactions', method: 'POST', body: arg }),
      transformResponse: data_of,
      invalidatesTags: (_r, _e, arg) => transaction_tags(arg.account_id),
    }),
    bulkCreateTransactions: build.mutation<BulkTransactionsResult, BulkTransactionsBody>({
      query: (arg) => ({ url: '/transactions/bulk', method: 'POST', body: arg }),
      transformResponse: data_of,
      invalidatesTags: (_r, _e, arg) => {
        const accounts = [...new Set((arg.transactions ?? []).map((t) => t.account_id))];
        return distinct_tags(accounts.flatMap((id) => transaction_tags(id)));
      },
    }),
    deleteTransaction: build.mutation<void, { id: Id; accountId?: Id | null }>({
      query: ({ id }) => ({ url: `/transactions/${seg(id)}`, method: 'DELETE' }),
      transformResponse: nothing,
      invalidatesTags: (_r, _e, { id, accountId }) => [
        tag('Transaction', id),
        ...transaction_tags(accountId).filter(
          (t) => t !== 'LaborRate' && !(typeof t !== 'string' && t.type === 'ProductKind' && t.id === 'LIST'),
        ),
      ],
    }),
    restoreTransaction: build.mutation<void, Id>({
      query: (id) => ({ url: `/transactions/${seg(id)}/restore`, method: 'POST' }),
      transformResponse: nothing,
      invalidatesTags: [
        tag('AuditLog', 'LIST'),
        tag('Transaction', 'LIST'),
        tag('Account', 'LIST'),
        'AccountSummary',
        'Vault',
        tag('Dashboard', 'STATS'),
        'Report',
      ],
    }),
    searchProductKinds: build.query<ListPage<ProductKind>, SearchProductKindsArgs | void>({
      query: (arg) =>
        query_url('/product-kinds', [
          ['limit', arg?.limit ?? 8],
          ['offset', arg?.offset ?? 0],
          ['q', arg?.q?.trim() || undefined],
        ]),
      transformResponse: (answer: unknown) => answer as ListPage<ProductKind>,
      providesTags: [tag('ProductKind', 'LIST')],
    }),
    listProductKinds: build.infiniteQuery<ListPage<ProductKind>, string | void, number>({
      infiniteQueryOptions: {
        initialPageParam: 0,
        getNextPageParam: (lastPage) => {
          const meta = lastPage?.meta;
          if (typeof meta?.offset !== 'number' || typeof meta.limit !== 'number' || typeof meta.total !== 'number') {
            return undefined;
          }
          const next = meta.offset + meta.limit;
          return next < meta.total ? next : undefined;
        },
      },
      query: ({ queryArg, pageParam }) =>
        query_url('/product-kinds', [
          ['limit', PRODUCT_KINDS_PAGE_SIZE],
          ['offset', pageParam],
          ['q', queryArg?.trim() || undefined],
        ]),
      transformResponse: (answer: unknown) => answer as ListPage<ProductKind>,
      providesTags: [tag('ProductKind', 'LIST')],
    }),
    createProductKind: build.mutation<ProductKind & { created: boolean }, { name: string }>({
      query: (arg) => ({ url: '/product-kinds', method: 'POST', body: arg }),
      transformResponse: (answer: unknown, meta) => ({
        ...data_of<ProductKind>(answer),
        created: meta?.response?.status === 201,
      }),
      invalidatesTags: [tag('ProductKind', 'LIST')],
    }),
    getProductKindUsage: build.query<ProductKindUsage, string>({
      query: (name) => `/product-kinds/${seg(name)}/usage`,
      transformResponse: data_of,
    }),
    renameProductKind: build.mutation<void, { id: Id; name: string }>({
      query: ({ id, name }) => ({ url: `/product-kinds/${seg(id)}`, method: 'PATCH', body: { name } }),
      transformResponse: nothing,
      invalidatesTags: [tag('ProductKind', 'LIST'), 'LaborRate'],
    }),
    deleteProductKind: build.mutation<void, { id: Id; cascade?: boolean }>({
      query: ({ id, cascade }) => ({
        url: `/product-kinds/${seg(id)}${cascade ? '?cascade=1' : ''}`,
        method: 'DELETE',
      }),
      transformResponse: nothing,
      invalidatesTags: [tag('ProductKind', 'LIST'), 'LaborRate'],
    }),
  }),
});

export const {
  useGetLookupsQuery,
  useGetExchangeRatesQuery,
  useGetGoldPriceQuery,
  useUpdateTransactionTypeMetaMutation,
  useListTransactionsQuery,
  useGetTransactionTotalsQuery,
  useGetTransactionQuery,
  useCreateTransactionMutation,
  useBulkCreateTransactionsMutation,
  useDeleteTransactionMutation,
  useRestoreTransactionMutation,
  useSearchProductKindsQuery,
  useListProductKindsInfiniteQuery,
  useCreateProductKindMutation,
  useGetProductKindUsageQuery,
  useRenameProductKindMutation,
  useDeleteProductKindMutation,
} = transactionsApi;
