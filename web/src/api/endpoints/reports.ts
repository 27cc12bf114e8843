// The dashboard, the vault's figures and the reports.
import { as_record, data_of, nothing, tag, with_query, type ApiRecord, type Id } from '../shape';
import { vostApi } from '../vostApi';

export interface DateRange {
  from_date?: string;
  to_date?: string;
}

export interface AccountStatementArgs extends DateRange {
  account_id: Id;
}

export interface DailyNetArgs {
  days?: number;
  category?: string;
}

const range_query = (arg: DateRange | void) =>
  [
    ['from_date', arg?.from_date || undefined],
    ['to_date', arg?.to_date || undefined],
  ] as const;

const range_id = (prefix: string, arg: DateRange | void) => `${prefix}:${arg?.from_date || '*'}:${arg?.to_date || '*'}`;

export const reportsApi = vostApi.injectEndpoints({
  endpoints: (build) => ({
    getDashboardStats: build.query<ApiRecord, void>({
      query: () => '/dashboard/stats',
      transformResponse: data_of<ApiRecord>,
      providesTags: [tag('Dashboard', 'STATS')],
    }),
    getGoldBalance: build.query<ApiRecord, void>({
      query: () => '/vault/gold',
      transformResponse: data_of<ApiRecord>,
      providesTags: [tag('Vault', 'GOLD')],
    }),
    getCashBalance: build.query<ApiRecord, void>({
      query: () => '/vault/cash',
      transformResponse: data_of<ApiRecord>,
      providesTags: [tag('Vault', 'CASH')],
    }),
    getBalanceSheet: build.query<ApiRecord, void>({
      query: () => '/vault/balance-sheet',
      transformResponse: data_of<ApiRecord>,
      providesTags: [tag('Vault', 'BALANCE_SHEET')],
    }),
    getProfitLoss: build.query<ApiRecord, number | void>({
      query: (year) => with_query('/vault/profit-loss', [['year', year ?? undefined]]),
      transformResponse: data_of<ApiRecord>,
      providesTags: (_r, _e, year) => [tag('Vault', `PROFIT_LOSS_${year ?? 'ALL'}`)],
    }),
    getVaultTrend: build.query<ApiRecord, string>({
      query: (period) => with_query('/vault/trend', [['period', period]]),
      transformResponse: data_of<ApiRecord>,
      providesTags: (_r, _e, period) => [tag('Vault', `TREND_${period.toUpperCase()}`)],
    }),
    getYearlySummary: build.query<ApiRecord, number>({
      query: (year) => with_query('/vault/yearly-summary', [['year', year]]),
      transformResponse: data_of<ApiRecord>,
      providesTags: (_r, _e, year) => [tag('Vault', `YEARLY_${year}`)],
    }),
    getOpeningBalance: build.query<ApiRecord, void>({
      query: () => '/vault/opening-balance',
      transformResponse: data_of<ApiRecord>,
      providesTags: [tag('Vault', 'OPENING_BALANCE')],
    }),
    setOpeningBalance: build.mutation<void, ApiRecord>({
      query: (arg) => ({ url: '/vault/opening-balance', method: 'PUT', body: arg }),
      transformResponse: nothing,
      invalidatesTags: ['Vault', tag('Dashboard', 'STATS'), tag('Transaction', 'LIST')],
    }),
    getAccountStatement: build.query<ApiRecord, AccountStatementArgs>({
      query: (arg) => with_query('/reports/account-statement', [['account_id', arg.account_id], ...range_query(arg)]),
      transformResponse: data_of<ApiRecord>,
      providesTags: (_r, _e, arg) => [tag('Report', arg.account_id)],
    }),
    getIncomeExpense: build.query<ApiRecord[], DateRange | void>({
      query: (arg) => with_query('/reports/income-expense', range_query(arg)),
      transformResponse: data_of<ApiRecord[]>,
      providesTags: (_r, _e, arg) => [tag('Report', range_id('income-expense', arg))],
    }),
    getActivitySummary: build.query<ApiRecord, DateRange | void>({
      query: (arg) => with_query('/reports/activity-summary', range_query(arg)),
      transformResponse: data_of<ApiRecord>,
      providesTags: (_r, _e, arg) => [tag('Report', range_id('activity', arg))],
    }),
    getDailyNet: build.query<ApiRecord[], DailyNetArgs | void>({
      query: (arg) =>
        with_query('/reports/daily-net', [
          ['days', arg?.days],
          ['category', arg?.category || undefined],
        ]),
      transformResponse: (answer: unknown) => {
        const days = as_record(data_of(answer))?.days;
        return Array.isArray(days) ? (days as ApiRecord[]) : [];
      },
      providesTags: (_r, _e, arg) => [tag('Report', `daily-net:${arg?.days ?? 'default'}:${arg?.category || 'all'}`)],
    }),
    exportReportToDriveExcel: build.mutation<ApiRecord, ApiRecord>({
      query: (arg) => ({ url: '/reports/export/google-drive-sheet', method: 'POST', body: arg }),
      transformResponse: data_of<ApiRecord>,
    }),
  }),
});

export const {
  useGetDashboardStatsQuery,
  useGetGoldBalanceQuery,
  useGetCashBalanceQuery,
  useGetBalanceSheetQuery,
  useGetProfitLossQuery,
  useGetVaultTrendQuery,
  useGetYearlySummaryQuery,
  useGetOpeningBalanceQuery,
  useSetOpeningBalanceMutation,
  useGetAccountStatementQuery,
  useGetIncomeExpenseQuery,
  useGetActivitySummaryQuery,
  useGetDailyNetQuery,
  useExportReportToDriveExcelMutation,
} = reportsApi;
