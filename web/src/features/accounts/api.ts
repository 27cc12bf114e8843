// Current accounts: the list, one account, its balances, risk, legacy history, labour rates and
// notes.
import { query_url, seg, type Scalar } from '../../api/query';
import { data_of, list_tags, nothing, rest_of, tag } from '../../api/shape';
import { vostApi } from '../../api/vostApi';
import type {
  Account,
  AccountBalance,
  AccountBody,
  AccountNote,
  AccountNotesPage,
  AccountRisk,
  AccountsSummary,
  Id,
  LaborRate,
  LaborRateBody,
  LaborRateRecord,
  LegacyTrade,
  RiskRecompute,
  TradeSummary,
} from '../../domain/records';
import { laborRateOf } from '../../domain/records';

export type { AccountNotesPage };

/** The summary's filters, each sent as a query value under its own name. */
export type AccountSummaryArgs = Readonly<Record<string, Scalar | null | undefined>>;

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
  return query_url(
    '/accounts',
    [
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
    ],
    'repeat',
  );
}

export const NOTES_PAGE_SIZE = 20;

export const accountsApi = vostApi.injectEndpoints({
  endpoints: (build) => ({
    getAccountSummary: build.query<AccountsSummary, AccountSummaryArgs | void>({
      query: (arg) => query_url('/accounts/summary', arg ?? {}),
      transformResponse: data_of,
      providesTags: ['AccountSummary'],
    }),
    listAccounts: build.query<Account[], ListAccountsArgs | void>({
      query: (arg) => list_accounts_url(arg ?? {}),
      transformResponse: data_of,
      providesTags: (result) => list_tags('Account', result),
    }),
    getAccount: build.query<Account, Id>({
      query: (id) => `/accounts/${seg(id)}`,
      transformResponse: data_of,
      providesTags: (_r, _e, id) => [tag('Account', id)],
    }),
    createAccount: build.mutation<Account, AccountBody>({
      query: (arg) => ({ url: '/accounts', method: 'POST', body: arg }),
      transformResponse: data_of,
      invalidatesTags: [tag('Account', 'LIST'), tag('Dashboard', 'STATS')],
    }),
    updateAccount: build.mutation<Account, { id: Id } & AccountBody>({
      query: (arg) => ({ url: `/accounts/${seg(arg.id)}`, method: 'PUT', body: rest_of(arg, 'id') }),
      transformResponse: data_of,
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
    updateAccountGeneralNote: build.mutation<Account, { id: Id; notes: string }>({
      query: ({ id, notes }) => ({ url: `/accounts/${seg(id)}/general-note`, method: 'PUT', body: { notes } }),
      transformResponse: data_of,
      invalidatesTags: (_r, _e, { id }) => [tag('Account', id)],
    }),
    toggleNotificationMute: build.mutation<Pick<Account, 'id' | 'notifications_muted'>, Id>({
      query: (id) => ({ url: `/accounts/${seg(id)}/notification-mute`, method: 'POST' }),
      transformResponse: data_of,
      invalidatesTags: (_r, _e, id) => [tag('Account', id)],
      // The cached account shows the new state as soon as the answer is in.
      async onQueryStarted(id, { dispatch, queryFulfilled }) {
        try {
          const { data } = await queryFulfilled;
          const muted = data?.notifications_muted;
          dispatch(
            accountsApi.util.updateQueryData('getAccount', id, (draft) => {
              if (draft && typeof muted === 'boolean') draft.notifications_muted = muted;
            }),
          );
        } catch {
          /* the failure reaches the caller */
        }
      },
    }),
    getAccountBalance: build.query<AccountBalance, Id>({
      query: (id) => `/accounts/${seg(id)}/balance`,
      transformResponse: data_of,
      providesTags: (_r, _e, id) => [tag('Account', `BALANCE_${id}`)],
    }),
    getAccountTradeSummary: build.query<TradeSummary, Id>({
      query: (id) => `/accounts/${seg(id)}/summary`,
      transformResponse: data_of,
      providesTags: (_r, _e, id) => [tag('Account', `SUMMARY_${id}`)],
    }),
    getAccountRisk: build.query<AccountRisk, Id>({
      query: (id) => `/accounts/${seg(id)}/risk`,
      transformResponse: data_of,
      providesTags: (_r, _e, id) => [tag('Account', `RISK_${id}`)],
    }),
    listAccountRisk: build.query<AccountRisk[], void>({
      query: () => '/accounts/risk-summary',
      transformResponse: data_of,
      providesTags: [tag('Account', 'RISK_LIST')],
    }),
    recomputeRisk: build.mutation<RiskRecompute, void>({
      query: () => ({ url: '/accounts/risk-recompute', method: 'POST' }),
      transformResponse: data_of,
      invalidatesTags: ['Account'],
    }),
    getTopCustomers: build.query<Account[], number | void>({
      query: (limit) => query_url('/accounts/top', [['limit', limit ?? 5]]),
      transformResponse: (answer: unknown) => data_of<Account[] | undefined>(answer) ?? [],
      providesTags: [tag('Account', 'LIST')],
    }),
    getLegacyTrade: build.query<LegacyTrade | null, Id>({
      query: (id) => `/accounts/${seg(id)}/legacy-history`,
      transformResponse: (answer: unknown) => data_of<LegacyTrade | undefined>(answer) ?? null,
      providesTags: (_r, _e, id) => [tag('Account', `LEGACY-${id}`)],
    }),
    upsertLegacyTrade: build.mutation<LegacyTrade | null, { accountId: Id; body: Partial<LegacyTrade> }>({
      query: ({ accountId, body }) => ({ url: `/accounts/${seg(accountId)}/legacy-history`, method: 'PUT', body }),
      transformResponse: (answer: unknown) => data_of<LegacyTrade | undefined>(answer) ?? null,
      invalidatesTags: (_r, _e, { accountId }) => [tag('Account', `LEGACY-${accountId}`), 'AccountSummary'],
    }),
    listLaborRates: build.query<LaborRate[], Id>({
      query: (accountId) => `/accounts/${seg(accountId)}/labor-rates`,
      transformResponse: (answer: unknown) => (data_of<LaborRateRecord[] | undefined>(answer) ?? []).map(laborRateOf),
      providesTags: (_r, _e, accountId) => [tag('LaborRate', accountId), 'LaborRate'],
    }),
    createLaborRate: build.mutation<LaborRate, { accountId: Id; body: LaborRateBody }>({
      query: ({ accountId, body }) => ({ url: `/accounts/${seg(accountId)}/labor-rates`, method: 'POST', body }),
      transformResponse: (answer: unknown) => laborRateOf(data_of<LaborRateRecord>(answer)),
      invalidatesTags: (_r, _e, { accountId }) => [tag('LaborRate', accountId), tag('ProductKind', 'LIST')],
    }),
    updateLaborRate: build.mutation<LaborRate, { accountId: Id; rateId: Id; body: LaborRateBody }>({
      query: ({ accountId, rateId, body }) => ({
        url: `/accounts/${seg(accountId)}/labor-rates/${seg(rateId)}`,
        method: 'PUT',
        body,
      }),
      transformResponse: (answer: unknown) => laborRateOf(data_of<LaborRateRecord>(answer)),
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
        query_url(`/accounts/${seg(queryArg)}/notes`, [
          ['limit', NOTES_PAGE_SIZE],
          ['offset', pageParam],
        ]),
      transformResponse: data_of,
      providesTags: (_r, _e, id) => [tag('AccountNote', id)],
    }),
    createAccountNote: build.mutation<AccountNote, { accountId: Id; body: string }>({
      query: ({ accountId, body }) => ({ url: `/accounts/${seg(accountId)}/notes`, method: 'POST', body: { body } }),
      transformResponse: data_of,
      invalidatesTags: (_r, _e, { accountId }) => [tag('AccountNote', accountId)],
    }),
    updateAccountNote: build.mutation<AccountNote, { accountId: Id; noteId: Id; body: string }>({
      query: ({ accountId, noteId, body }) => ({
        url: `/accounts/${seg(accountId)}/notes/${seg(noteId)}`,
        method: 'PUT',
        body: { body },
      }),
      transformResponse: data_of,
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
