// Current accounts: the list, one account, its balances, risk, legacy history, labour rates and
// notes.
import { as_record, data_of, list_tags, nothing, rest_of, seg, tag, with_query, type ApiRecord, type Id, type QueryValue } from '../shape';
import { vostApi } from '../vostApi';

export interface ListAccountsArgs {
  /** An account type code, or "ALL" for every type. */
  type?: string;
  hasBalance?: boolean | null;
  isArchived?: boolean | null;
  isSystem?: boolean | null;
  directions?: readonly string[];
  search?: string;
  sortBy?: string;
  excludeIntercompany?: boolean;
  includeBalance?: boolean;
  limit?: number;
  offset?: number;
}

const flag = (value: boolean | null | undefined) => (typeof value === 'boolean' ? String(value) : undefined);
const text = (value: string | undefined) => (value ? value : undefined);

export function list_accounts_url(arg: ListAccountsArgs = {}): string {
  return with_query('/accounts', [
    ['type', arg.type && arg.type !== 'ALL' ? arg.type : undefined],
    ['has_balance', flag(arg.hasBalance)],
    ['is_archived', flag(arg.isArchived)],
    ['is_system', flag(arg.isSystem)],
    ['direction', arg.directions && arg.directions.length > 0 ? arg.directions : undefined],
    ['search', text(arg.search)],
    ['sort_by', text(arg.sortBy)],
    ['exclude_intercompany', arg.excludeIntercompany ? true : undefined],
    ['include_balance', arg.includeBalance ? true : undefined],
    ['limit', arg.limit || undefined],
    ['offset', arg.offset || undefined],
  ]);
}

/** One page of an account's notes. */
export interface AccountNotesPage extends ApiRecord {
  notes: ApiRecord[];
}
export const NOTES_PAGE_SIZE = 20;

export const accountsApi = vostApi.injectEndpoints({
  endpoints: (build) => ({
    getAccountSummary: build.query<ApiRecord, Record<string, QueryValue> | void>({
      query: (arg) => with_query('/accounts/summary', Object.entries(arg ?? {})),
      transformResponse: data_of<ApiRecord>,
      providesTags: ['AccountSummary'],
    }),
    listAccounts: build.query<ApiRecord[], ListAccountsArgs | void>({
      query: (arg) => list_accounts_url(arg ?? {}),
      transformResponse: data_of<ApiRecord[]>,
      providesTags: (result) => list_tags('Account', result),
    }),
    getAccount: build.query<ApiRecord, Id>({
      query: (id) => `/accounts/${seg(id)}`,
      transformResponse: data_of<ApiRecord>,
      providesTags: (_r, _e, id) => [tag('Account', id)],
    }),
    createAccount: build.mutation<ApiRecord, ApiRecord>({
      query: (arg) => ({ url: '/accounts', method: 'POST', body: arg }),
      transformResponse: data_of<ApiRecord>,
      invalidatesTags: [tag('Account', 'LIST'), tag('Dashboard', 'STATS')],
    }),
    updateAccount: build.mutation<ApiRecord, { id: Id } & ApiRecord>({
      query: (arg) => ({ url: `/accounts/${seg(arg.id)}`, method: 'PUT', body: rest_of(arg, 'id') }),
      transformResponse: data_of<ApiRecord>,
      invalidatesTags: (_r, _e, { id }) => [tag('Account', id), tag('Account', 'LIST')],
    }),
    archiveAccount: build.mutation<void, Id>({
      query: (id) => ({ url: `/accounts/${seg(id)}/archive`, method: 'POST' }),
      transformResponse: nothing,
      invalidatesTags: (_r, _e, id) => [tag('Account', id), tag('Account', 'LIST'), tag('Dashboard', 'STATS')],
    }),
    deleteAccount: build.mutation<void, Id>({
      query: (id) => ({ url: `/accounts/${seg(id)}`, method: 'DELETE' }),
      transformResponse: nothing,
      invalidatesTags: (_r, _e, id) => [tag('Account', id), tag('Account', 'LIST')],
    }),
    updateAccountGeneralNote: build.mutation<ApiRecord, { id: Id; notes: string }>({
      query: ({ id, notes }) => ({ url: `/accounts/${seg(id)}/general-note`, method: 'PUT', body: { notes } }),
      transformResponse: data_of<ApiRecord>,
      invalidatesTags: (_r, _e, { id }) => [tag('Account', id)],
    }),
    toggleNotificationMute: build.mutation<ApiRecord, Id>({
      query: (id) => ({ url: `/accounts/${seg(id)}/notification-mute`, method: 'POST' }),
      transformResponse: data_of<ApiRecord>,
      invalidatesTags: (_r, _e, id) => [tag('Account', id)],
      // The cached account shows the new state as soon as the answer is in.
      async onQueryStarted(id, { dispatch, queryFulfilled }) {
        try {
          const { data } = await queryFulfilled;
          const muted = as_record(data)?.notifications_muted;
          dispatch(
            accountsApi.util.updateQueryData('getAccount', id, (draft) => {
              if (draft) draft.notifications_muted = muted;
            }),
          );
        } catch {
          /* the failure reaches the caller */
        }
      },
    }),
    getAccountBalance: build.query<ApiRecord, Id>({
      query: (id) => `/accounts/${seg(id)}/balance`,
      transformResponse: data_of<ApiRecord>,
      providesTags: (_r, _e, id) => [tag('Account', `BALANCE_${id}`)],
    }),
    getAccountTradeSummary: build.query<ApiRecord, Id>({
      query: (id) => `/accounts/${seg(id)}/summary`,
      transformResponse: data_of<ApiRecord>,
      providesTags: (_r, _e, id) => [tag('Account', `SUMMARY_${id}`)],
    }),
    getAccountRisk: build.query<ApiRecord, Id>({
      query: (id) => `/accounts/${seg(id)}/risk`,
      transformResponse: data_of<ApiRecord>,
      providesTags: (_r, _e, id) => [tag('Account', `RISK_${id}`)],
    }),
    listAccountRisk: build.query<ApiRecord[], void>({
      query: () => '/accounts/risk-summary',
      transformResponse: data_of<ApiRecord[]>,
      providesTags: [tag('Account', 'RISK_LIST')],
    }),
    recomputeRisk: build.mutation<ApiRecord, void>({
      query: () => ({ url: '/accounts/risk-recompute', method: 'POST' }),
      transformResponse: data_of<ApiRecord>,
      invalidatesTags: ['Account'],
    }),
    getTopCustomers: build.query<ApiRecord[], number | void>({
      query: (limit) => with_query('/accounts/top', [['limit', limit ?? 5]]),
      transformResponse: (answer: unknown) => data_of<ApiRecord[] | undefined>(answer) ?? [],
      providesTags: [tag('Account', 'LIST')],
    }),
    getLegacyTrade: build.query<ApiRecord | null, Id>({
      query: (id) => `/accounts/${seg(id)}/legacy-history`,
      transformResponse: (answer: unknown) => data_of<ApiRecord | undefined>(answer) ?? null,
      providesTags: (_r, _e, id) => [tag('Account', `LEGACY-${id}`)],
    }),
    upsertLegacyTrade: build.mutation<ApiRecord | null, { accountId: Id; body: ApiRecord }>({
      query: ({ accountId, body }) => ({ url: `/accounts/${seg(accountId)}/legacy-history`, method: 'PUT', body }),
      transformResponse: (answer: unknown) => data_of<ApiRecord | undefined>(answer) ?? null,
      invalidatesTags: (_r, _e, { accountId }) => [tag('Account', `LEGACY-${accountId}`), 'AccountSummary'],
    }),
    listLaborRates: build.query<ApiRecord[], Id>({
      query: (accountId) => `/accounts/${seg(accountId)}/labor-rates`,
      transformResponse: data_of<ApiRecord[]>,
      providesTags: (_r, _e, accountId) => [tag('LaborRate', accountId), 'LaborRate'],
    }),
    createLaborRate: build.mutation<ApiRecord, { accountId: Id; body: ApiRecord }>({
      query: ({ accountId, body }) => ({ url: `/accounts/${seg(accountId)}/labor-rates`, method: 'POST', body }),
      transformResponse: data_of<ApiRecord>,
      invalidatesTags: (_r, _e, { accountId }) => [tag('LaborRate', accountId), tag('ProductKind', 'LIST')],
    }),
    updateLaborRate: build.mutation<ApiRecord, { accountId: Id; rateId: Id; body: ApiRecord }>({
      query: ({ accountId, rateId, body }) => ({
        url: `/accounts/${seg(accountId)}/labor-rates/${seg(rateId)}`,
        method: 'PUT',
        body,
      }),
      transformResponse: data_of<ApiRecord>,
      invalidatesTags: (_r, _e, { accountId }) => [tag('LaborRate', accountId)],
    }),
    deleteLaborRate: build.mutation<void, { accountId: Id; rateId: Id }>({
      query: ({ accountId, rateId }) => ({ url: `/accounts/${seg(accountId)}/labor-rates/${seg(rateId)}`, method: 'DELETE' }),
      transformResponse: nothing,
      invalidatesTags: (_r, _e, { accountId }) => [tag('LaborRate', accountId)],
    }),
    listAccountNotes: build.infiniteQuery<AccountNotesPage, Id, number>({
      infiniteQueryOptions: {
        initialPageParam: 0,
        // A full page may have more behind it.
        getNextPageParam: (lastPage, _all, lastOffset) =>
          Array.isArray(lastPage?.notes) && lastPage.notes.length === NOTES_PAGE_SIZE ? lastOffset + NOTES_PAGE_SIZE : undefined,
      },
      query: ({ queryArg, pageParam }) =>
        with_query(`/accounts/${seg(queryArg)}/notes`, [
          ['limit', NOTES_PAGE_SIZE],
          ['offset', pageParam],
        ]),
      transformResponse: data_of<AccountNotesPage>,
      providesTags: (_r, _e, id) => [tag('AccountNote', id)],
    }),
    createAccountNote: build.mutation<ApiRecord, { accountId: Id; body: string }>({
      query: ({ accountId, body }) => ({ url: `/accounts/${seg(accountId)}/notes`, method: 'POST', body: { body } }),
      transformResponse: data_of<ApiRecord>,
      invalidatesTags: (_r, _e, { accountId }) => [tag('AccountNote', accountId)],
    }),
    updateAccountNote: build.mutation<ApiRecord, { accountId: Id; noteId: Id; body: string }>({
      query: ({ accountId, noteId, body }) => ({
        url: `/accounts/${seg(accountId)}/notes/${seg(noteId)}`,
        method: 'PUT',
        body: { body },
      }),
      transformResponse: data_of<ApiRecord>,
      invalidatesTags: (_r, _e, { accountId }) => [tag('AccountNote', accountId)],
    }),
    deleteAccountNote: build.mutation<void, { accountId: Id; noteId: Id }>({
      query: ({ accountId, noteId }) => ({ url: `/accounts/${seg(accountId)}/notes/${seg(noteId)}`, method: 'DELETE' }),
      transformResponse: nothing,
      invalidatesTags: (_r, _e, { accountId }) => [tag('AccountNote', accountId)],
    }),
  }),
});

export const {
  useGetAccountSummaryQuery,
  useListAccountsQuery,
  useGetAccountQuery,
  useCreateAccountMutation,
  useUpdateAccountMutation,
  useArchiveAccountMutation,
  useDeleteAccountMutation,
  useUpdateAccountGeneralNoteMutation,
  useToggleNotificationMuteMutation,
  useGetAccountBalanceQuery,
  useGetAccountTradeSummaryQuery,
  useGetAccountRiskQuery,
  useListAccountRiskQuery,
  useRecomputeRiskMutation,
  useGetTopCustomersQuery,
  useGetLegacyTradeQuery,
  useUpsertLegacyTradeMutation,
  useListLaborRatesQuery,
  useCreateLaborRateMutation,
  useUpdateLaborRateMutation,
  useDeleteLaborRateMutation,
  useListAccountNotesInfiniteQuery,
  useCreateAccountNoteMutation,
  useUpdateAccountNoteMutation,
  useDeleteAccountNoteMutation,
} = accountsApi;
