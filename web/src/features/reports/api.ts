// The dashboard, the vault's figures and the reports.
import { query_url } from '../../api/query';
import { as_record, data_of, nothing, tag } from '../../api/shape';
import { vostApi } from '../../api/vostApi';
import type {
  AccountStatement,
  ActivitySummary,
  BalanceSheet,
  DailyNet,
  DashboardStats,
  DriveExport,
  Id,
  IncomeExpense,
  OpeningBalance,
  OpeningBalanceChange,
  ProfitLoss,
  VaultTrend,
  VaultBalance,
  YearlySummary,
} from '../../domain/records';

export interface DateRange {
  from_date?: string;
  to_date?: string;
}

/** A report as rows of texts, for a spreadsheet in the user's Drive. */
export interface DriveSheet {
  company_name?: string;
  report_name: string;
  headers: string[];
  rows: string[][];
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
    getDashboardStats: build.query<DashboardStats, void>({
      query: () => '/dashboard/stats',
      transformResponse: data_of,
      providesTags: [tag('Dashboard', 'STATS')],
    }),
    getGoldBalance: build.query<VaultBalance, void>({
      query: () => '/vault/gold',
      transformResponse: data_of,
      providesTags: [tag('Vault', 'GOLD')],
    }),
    getCashBalance: build.query<VaultBalance, void>({
      query: () => '/vault/cash',
      transformResponse: data_of,
      providesTags: [tag('Vault', 'CASH')],
    }),
    getBalanceSheet: build.query<BalanceSheet, void>({
      query: () => '/vault/balance-sheet',
      transformResponse: data_of,
      providesTags: [tag('Vault', 'BALANCE_SHEET')],
    }),
    getProfitLoss: build.query<ProfitLoss, number | void>({
      query: (year) => query_url('/vault/profit-loss', [['year', year ?? undefined]]),
      transformResponse: data_of,
      providesTags: (_r, _e, year) => [tag('Vault', `PROFIT_LOSS_${year ?? 'ALL'}`)],
    }),
    getVaultTrend: build.query<VaultTrend, string>({
      query: (period) => query_url('/vault/trend', [['period', period]]),
      transformResponse: data_of,
      providesTags: (_r, _e, period) => [tag('Vault', `TREND_${period.toUpperCase()}`)],
    }),
    getYearlySummary: build.query<YearlySummary, number>({
      query: (year) => query_url('/vault/yearly-summary', [['year', year]]),
      transformResponse: data_of,
      providesTags: (_r, _e, year) => [tag('Vault', `YEARLY_${year}`)],
    }),
    getOpeningBalance: build.query<OpeningBalance, void>({
      query: () => '/vault/opening-balance',
      transformResponse: data_of,
      providesTags: [tag('Vault', 'OPENING_BALANCE')],
    }),
    setOpeningBalance: build.mutation<void, OpeningBalanceChange>({
      query: (arg) => ({ url: '/vault/opening-balance', method: 'PUT', body: arg }),
      transformResponse: nothing,
      invalidatesTags: ['Vault', tag('Dashboard', 'STATS'), tag('Transaction', 'LIST')],
    }),
    getAccountStatement: build.query<AccountStatement, AccountStatementArgs>({
      query: (arg) => query_url('/reports/account-statement', [['account_id', arg.account_id], ...range_query(arg)]),
      transformResponse: data_of,
      providesTags: (_r, _e, arg) => [tag('Report', arg.account_id)],
    }),
    getIncomeExpense: build.query<IncomeExpense, DateRange | void>({
      query: (arg) => query_url('/reports/income-expense', range_query(arg)),
      transformResponse: data_of,
      providesTags: (_r, _e, arg) => [tag('Report', range_id('income-expense', arg))],
    }),
    getActivitySummary: build.query<ActivitySummary, DateRange | void>({
      query: (arg) => query_url('/reports/activity-summary', range_query(arg)),
      transformResponse: data_of,
      providesTags: (_r, _e, arg) => [tag('Report', range_id('activity', arg))],
    }),
    getDailyNet: build.query<DailyNet[], DailyNetArgs | void>({
      query: (arg) =>
        query_url('/reports/daily-net', [
          ['days', arg?.days],
          ['category', arg?.category || undefined],
        ]),
      transformResponse: (answer: unknown) => {
        const days = as_record(data_of(answer))?.days;
        return Array.isArray(days) ? (days as DailyNet[]) : [];
      },
      providesTags: (_r, _e, arg) => [tag('Report', `daily-net:${arg?.days ?? 'default'}:${arg?.category || 'all'}`)],
    }),
    exportReportToDriveExcel: build.mutation<DriveExport, DriveSheet>({
      query: (arg) => ({ url: '/reports/export/google-drive-sheet', method: 'POST', body: arg }),
      transformResponse: data_of,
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
