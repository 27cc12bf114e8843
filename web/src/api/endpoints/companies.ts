// Branches (sub-companies), the company itself, its settings, balance PIN and logo.
import { data_of, nothing, rest_of, seg, tag, with_query, type ApiRecord, type Id } from '../shape';
import { vostApi } from '../vostApi';

const BRANCH_TAGS = [tag('SubCompany', 'LIST'), tag('SubCompany', 'BALANCES')];
const COMPANY_INFO = [tag('Company', 'INFO')];

export const companiesApi = vostApi.injectEndpoints({
  endpoints: (build) => ({
    getSubCompanies: build.query<ApiRecord[], void>({
      query: () => '/sub-companies',
      transformResponse: (answer: unknown) => data_of<ApiRecord[] | undefined>(answer) ?? [],
      providesTags: [tag('SubCompany', 'LIST')],
    }),
    getBranchBalances: build.query<ApiRecord, void>({
      query: () => '/sub-companies/balance-summary',
      transformResponse: data_of<ApiRecord>,
      providesTags: [tag('SubCompany', 'BALANCES')],
    }),
    createSubCompany: build.mutation<ApiRecord, ApiRecord>({
      query: (arg) => ({ url: '/sub-companies', method: 'POST', body: arg }),
      transformResponse: data_of<ApiRecord>,
      invalidatesTags: BRANCH_TAGS,
    }),
    updateSubCompany: build.mutation<ApiRecord, { id: Id } & ApiRecord>({
      query: (arg) => ({ url: `/sub-companies/${seg(arg.id)}`, method: 'PUT', body: rest_of(arg, 'id') }),
      transformResponse: data_of<ApiRecord>,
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
    getCompany: build.query<ApiRecord, void>({
      query: () => '/company',
      transformResponse: data_of<ApiRecord>,
      providesTags: COMPANY_INFO,
    }),
    updateCompany: build.mutation<ApiRecord, ApiRecord>({
      query: (arg) => ({ url: '/company', method: 'PUT', body: arg }),
      transformResponse: data_of<ApiRecord>,
      invalidatesTags: COMPANY_INFO,
    }),
    searchCompany: build.query<ApiRecord[], string>({
      query: (q) => with_query('/companies/search', [['q', q]]),
      transformResponse: (answer: unknown) => data_of<ApiRecord[] | undefined>(answer) ?? [],
    }),
    getPublicName: build.query<ApiRecord, Id>({
      query: (id) => `/companies/${seg(id)}/public-name`,
      transformResponse: data_of<ApiRecord>,
      providesTags: (_r, _e, id) => [tag('Company', `PUBLIC_NAME_${id}`)],
    }),
    updatePrivacy: build.mutation<ApiRecord, ApiRecord>({
      query: (arg) => ({ url: '/company/privacy', method: 'PUT', body: arg }),
      transformResponse: data_of<ApiRecord>,
      invalidatesTags: COMPANY_INFO,
    }),
    updateTierFloors: build.mutation<ApiRecord, ApiRecord>({
      query: (arg) => ({ url: '/company/tier-floors', method: 'PUT', body: arg }),
      transformResponse: data_of<ApiRecord>,
      invalidatesTags: COMPANY_INFO,
    }),
    updateLaborMemory: build.mutation<ApiRecord, ApiRecord>({
      query: (arg) => ({ url: '/company/labor-memory', method: 'PUT', body: arg }),
      transformResponse: data_of<ApiRecord>,
      invalidatesTags: COMPANY_INFO,
    }),
    updateRiskTerm: build.mutation<ApiRecord, ApiRecord>({
      query: (arg) => ({ url: '/company/risk-term', method: 'PUT', body: arg }),
      transformResponse: data_of<ApiRecord>,
      invalidatesTags: COMPANY_INFO,
    }),
    verifyBalancePin: build.mutation<ApiRecord, ApiRecord>({
      query: (arg) => ({ url: '/company/balance-pin/verify', method: 'POST', body: arg }),
      transformResponse: data_of<ApiRecord>,
    }),
    setBalancePin: build.mutation<void, ApiRecord>({
      query: (arg) => ({ url: '/company/balance-pin', method: 'PUT', body: arg }),
      transformResponse: nothing,
      invalidatesTags: COMPANY_INFO,
    }),
    requestBalancePinReset: build.mutation<void, void>({
      query: () => ({ url: '/company/balance-pin/reset/request', method: 'POST' }),
      transformResponse: nothing,
    }),
    verifyBalancePinResetCode: build.mutation<ApiRecord, ApiRecord>({
      query: (arg) => ({ url: '/company/balance-pin/reset/verify', method: 'POST', body: arg }),
      transformResponse: data_of<ApiRecord>,
    }),
    uploadCompanyLogo: build.mutation<ApiRecord, Blob>({
      query: (file) => {
        const form = new FormData();
        form.append('logo', file, 'logo');
        return { url: '/company/logo', method: 'POST', body: form };
      },
      transformResponse: data_of<ApiRecord>,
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
