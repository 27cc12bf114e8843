// Branches (sub-companies), the company itself, its settings, balance PIN and logo.
import { query_url, seg } from '../../api/query';
import { data_of, nothing, rest_of, tag } from '../../api/shape';
import { vostApi } from '../../api/vostApi';
import type { Amount } from '../../domain/transaction';
import type {
  BranchBalance,
  Company,
  CompanyMatch,
  Id,
  PinCheck,
  PinResetTicket,
  PublicName,
  SubCompany,
  SubCompanyBody,
  Tier,
} from '../../domain/records';

const BRANCH_TAGS = [tag('SubCompany', 'LIST'), tag('SubCompany', 'BALANCES')];
const COMPANY_INFO = [tag('Company', 'INFO')];

export const companiesApi = vostApi.injectEndpoints({
  endpoints: (build) => ({
    getSubCompanies: build.query<SubCompany[], void>({
      query: () => '/sub-companies',
      transformResponse: (answer: unknown) => data_of<SubCompany[] | undefined>(answer) ?? [],
      providesTags: [tag('SubCompany', 'LIST')],
    }),
    getBranchBalances: build.query<BranchBalance[], void>({
      query: () => '/sub-companies/balance-summary',
      transformResponse: data_of,
      providesTags: [tag('SubCompany', 'BALANCES')],
    }),
    createSubCompany: build.mutation<SubCompany, SubCompanyBody>({
      query: (arg) => ({ url: '/sub-companies', method: 'POST', body: arg }),
      transformResponse: data_of,
      invalidatesTags: BRANCH_TAGS,
    }),
    updateSubCompany: build.mutation<SubCompany, { id: Id } & Partial<SubCompanyBody>>({
      query: (arg) => ({ url: `/sub-companies/${seg(arg.id)}`, method: 'PUT', body: rest_of(arg, 'id') }),
      transformResponse: data_of,
      invalidatesTags: BRANCH_TAGS,
    }),
    resetSubCompanyPassword: build.mutation<void, { id: Id; password: string }>({
      query: ({ id, password }) => ({ url: `/sub-companies/${seg(id)}/password`, method: 'PUT', body: { password } }),
      transformResponse: nothing,
    }),
    archiveSubCompany: build.mutation<void, Id>({
      query: (id) => ({ url: `/sub-companies/${seg(id)}`, method: 'DELETE' }),
      transformResponse: nothing,
      invalidatesTags: BRANCH_TAGS,
    }),
    getCompany: build.query<Company, void>({
      query: () => '/company',
      transformResponse: data_of,
      providesTags: COMPANY_INFO,
    }),
    updateCompany: build.mutation<Company, Partial<Company>>({
      query: (arg) => ({ url: '/company', method: 'PUT', body: arg }),
      transformResponse: data_of,
      invalidatesTags: COMPANY_INFO,
    }),
    searchCompany: build.query<CompanyMatch[], string>({
      query: (q) => query_url('/companies/search', [['q', q]]),
      transformResponse: (answer: unknown) => data_of<CompanyMatch[] | undefined>(answer) ?? [],
    }),
    getPublicName: build.query<PublicName, Id>({
      query: (id) => `/companies/${seg(id)}/public-name`,
      transformResponse: data_of,
      providesTags: (_r, _e, id) => [tag('Company', `PUBLIC_NAME_${id}`)],
    }),
    updatePrivacy: build.mutation<Company, Record<string, boolean>>({
      query: (arg) => ({ url: '/company/privacy', method: 'PUT', body: arg }),
      transformResponse: data_of,
      invalidatesTags: COMPANY_INFO,
    }),
    updateTierFloors: build.mutation<Company, Partial<Record<Tier, Amount>>>({
      query: (arg) => ({ url: '/company/tier-floors', method: 'PUT', body: arg }),
      transformResponse: data_of,
      invalidatesTags: COMPANY_INFO,
    }),
    updateLaborMemory: build.mutation<Company, { labor_memory: boolean }>({
      query: (arg) => ({ url: '/company/labor-memory', method: 'PUT', body: arg }),
      transformResponse: data_of,
      invalidatesTags: COMPANY_INFO,
    }),
    updateRiskTerm: build.mutation<Company, { risk_term_days: number }>({
      query: (arg) => ({ url: '/company/risk-term', method: 'PUT', body: arg }),
      transformResponse: data_of,
      invalidatesTags: COMPANY_INFO,
    }),
    verifyBalancePin: build.mutation<PinCheck, { pin: string }>({
      query: (arg) => ({ url: '/company/balance-pin/verify', method: 'POST', body: arg }),
      transformResponse: data_of,
    }),
    setBalancePin: build.mutation<void, { new_pin: string; current_pin?: string; reset_ticket?: string }>({
      query: (arg) => ({ url: '/company/balance-pin', method: 'PUT', body: arg }),
      transformResponse: nothing,
      invalidatesTags: COMPANY_INFO,
    }),
    requestBalancePinReset: build.mutation<void, void>({
      query: () => ({ url: '/company/balance-pin/reset/request', method: 'POST' }),
      transformResponse: nothing,
    }),
    verifyBalancePinResetCode: build.mutation<PinResetTicket, { code: string }>({
      query: (arg) => ({ url: '/company/balance-pin/reset/verify', method: 'POST', body: arg }),
      transformResponse: data_of,
    }),
    uploadCompanyLogo: build.mutation<Pick<Company, 'logo_url'>, Blob>({
      query: (file) => {
        const form = new FormData();
        form.append('logo', file, 'logo');
        return { url: '/company/logo', method: 'POST', body: form };
      },
      transformResponse: data_of,
      invalidatesTags: ['Company'],
    }),
    deleteCompanyLogo: build.mutation<void, void>({
      query: () => ({ url: '/company/logo', method: 'DELETE' }),
      transformResponse: nothing,
      invalidatesTags: ['Company'],
    }),
  }),
});

export const {
  useGetSubCompaniesQuery,
  useGetBranchBalancesQuery,
  useCreateSubCompanyMutation,
  useUpdateSubCompanyMutation,
  useResetSubCompanyPasswordMutation,
  useArchiveSubCompanyMutation,
  useGetCompanyQuery,
  useUpdateCompanyMutation,
  useSearchCompanyQuery,
  useGetPublicNameQuery,
  useUpdatePrivacyMutation,
  useUpdateTierFloorsMutation,
  useUpdateLaborMemoryMutation,
  useUpdateRiskTermMutation,
  useVerifyBalancePinMutation,
  useSetBalancePinMutation,
  useRequestBalancePinResetMutation,
  useVerifyBalancePinResetCodeMutation,
  useUploadCompanyLogoMutation,
  useDeleteCompanyLogoMutation,
} = companiesApi;
