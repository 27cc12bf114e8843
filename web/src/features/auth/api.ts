// Sign-in, registration, password reset, the signed-in user and the company's users.
import { data_of, pick, rest_of, seg, tag, with_query, type ApiRecord, type Id } from '../../api/shape';
import { vostApi } from '../../api/vostApi';

export interface Credentials {
  username: string;
  password: string;
}

export interface SetupRequest {
  company_name: string;
  owner_name: string;
  username: string;
  email: string;
  password: string;
  base_currency?: string | null;
}

/** What a successful sign-in or registration answers. */
export interface SessionAnswer extends ApiRecord {
  token: string;
  user_id: string;
  name: string;
  role: string;
  company_id: string;
}

/** What a verified reset code or a redeemed recovery code answers: the token of one reset. */
export interface ResetTokenAnswer extends ApiRecord {
  token: string;
}

/** The ID token the service obtained for the desktop's authorisation code. */
export interface GoogleExchangeAnswer extends ApiRecord {
  id_token: string;
}

const setup_body = (arg: SetupRequest) => {
  const body: ApiRecord = pick(arg, 'company_name', 'owner_name', 'username', 'email', 'password');
  if (arg.base_currency) body.base_currency = arg.base_currency;
  return body;
};

const available = (answer: unknown): boolean => data_of<ApiRecord | undefined>(answer)?.available === true;

export const authApi = vostApi.injectEndpoints({
  endpoints: (build) => ({
    getSetupStatus: build.query<ApiRecord, void>({
      query: () => '/auth/status',
      transformResponse: data_of<ApiRecord>,
    }),
    login: build.mutation<SessionAnswer, Credentials>({
      query: (arg) => ({ url: '/auth/login', method: 'POST', body: pick(arg, 'username', 'password') }),
      transformResponse: data_of<SessionAnswer>,
    }),
    setup: build.mutation<SessionAnswer, SetupRequest>({
      query: (arg) => ({ url: '/auth/setup', method: 'POST', body: setup_body(arg) }),
      transformResponse: data_of<SessionAnswer>,
    }),
    register: build.mutation<SessionAnswer, SetupRequest>({
      query: (arg) => ({ url: '/auth/register', method: 'POST', body: setup_body(arg) }),
      transformResponse: data_of<SessionAnswer>,
    }),
    checkUsernameAvailable: build.query<boolean, string>({
      query: (username) => with_query('/users/username-available', [['username', username]]),
      transformResponse: available,
    }),
    checkEmailAvailable: build.query<boolean, string>({
      query: (email) => with_query('/users/email-available', [['email', email]]),
      transformResponse: available,
    }),
    resendVerify: build.mutation<ApiRecord, { email: string }>({
      query: (arg) => ({ url: '/auth/resend-verify', method: 'POST', body: pick(arg, 'email') }),
      transformResponse: data_of<ApiRecord>,
    }),
    forgotPassword: build.mutation<ApiRecord, { email: string }>({
      query: (arg) => ({ url: '/auth/forgot-password', method: 'POST', body: pick(arg, 'email') }),
      transformResponse: data_of<ApiRecord>,
    }),
    verifyResetCode: build.mutation<ResetTokenAnswer, { email: string; code: string }>({
      query: (arg) => ({ url: '/auth/reset-password/verify-code', method: 'POST', body: pick(arg, 'email', 'code') }),
      transformResponse: data_of<ResetTokenAnswer>,
    }),
    resetPassword: build.mutation<ApiRecord, { token: string; new_password: string }>({
      query: (arg) => ({ url: '/auth/reset-password', method: 'POST', body: pick(arg, 'token', 'new_password') }),
      transformResponse: data_of<ApiRecord>,
    }),
    redeemRecoveryCode: build.mutation<ResetTokenAnswer, { username: string; code: string }>({
      query: (arg) => ({ url: '/auth/recovery-codes/redeem', method: 'POST', body: pick(arg, 'username', 'code') }),
      transformResponse: data_of<ResetTokenAnswer>,
    }),
    generateRecoveryCodes: build.mutation<ApiRecord, void>({
      query: () => ({ url: '/users/me/recovery-codes', method: 'POST' }),
      transformResponse: data_of<ApiRecord>,
      invalidatesTags: ['RecoveryCodes'],
    }),
    recoveryCodesStatus: build.query<ApiRecord, void>({
      query: () => '/users/me/recovery-codes',
      transformResponse: data_of<ApiRecord>,
      providesTags: ['RecoveryCodes'],
    }),
    getSession: build.query<ApiRecord, void>({
      query: () => '/auth/session',
      transformResponse: data_of<ApiRecord>,
    }),
    googleDesktopExchange: build.mutation<GoogleExchangeAnswer, { code: string; code_verifier: string; redirect_uri: string }>({
      query: (arg) => ({
        url: '/auth/google-desktop-exchange',
        method: 'POST',
        body: pick(arg, 'code', 'code_verifier', 'redirect_uri'),
      }),
      transformResponse: data_of<GoogleExchangeAnswer>,
    }),
    googleLogin: build.mutation<SessionAnswer, { id_token: string }>({
      query: (arg) => ({ url: '/auth/google-login', method: 'POST', body: pick(arg, 'id_token') }),
      transformResponse: data_of<SessionAnswer>,
    }),
    googleRegister: build.mutation<SessionAnswer, { id_token: string; company_name: string }>({
      query: (arg) => ({ url: '/auth/google-register', method: 'POST', body: pick(arg, 'id_token', 'company_name') }),
      transformResponse: data_of<SessionAnswer>,
    }),
    logout: build.mutation<ApiRecord, void>({
      query: () => ({ url: '/auth/logout', method: 'POST' }),
      transformResponse: data_of<ApiRecord>,
    }),
    changePassword: build.mutation<ApiRecord, { old_password: string; new_password: string }>({
      query: (arg) => ({ url: '/auth/change-password', method: 'POST', body: pick(arg, 'old_password', 'new_password') }),
      transformResponse: data_of<ApiRecord>,
    }),
    getMe: build.query<ApiRecord, void>({
      query: () => '/auth/me',
      transformResponse: data_of<ApiRecord>,
      providesTags: [tag('Me', 'SELF')],
    }),
    listUsers: build.query<ApiRecord[], void>({
      query: () => '/users',
      transformResponse: data_of<ApiRecord[]>,
      providesTags: ['Account'],
    }),
    createUser: build.mutation<ApiRecord, ApiRecord>({
      query: (arg) => ({ url: '/users', method: 'POST', body: arg }),
      transformResponse: data_of<ApiRecord>,
      invalidatesTags: ['Account'],
    }),
    updateUser: build.mutation<ApiRecord, { id: Id } & ApiRecord>({
      query: (arg) => ({ url: `/users/${seg(arg.id)}`, method: 'PUT', body: rest_of(arg, 'id') }),
      transformResponse: data_of<ApiRecord>,
      invalidatesTags: ['Account'],
    }),
    deactivateUser: build.mutation<ApiRecord, Id>({
      query: (id) => ({ url: `/users/${seg(id)}/deactivate`, method: 'POST' }),
      transformResponse: data_of<ApiRecord>,
      invalidatesTags: ['Account'],
    }),
    getAccountDeletion: build.query<ApiRecord, void>({
      query: () => '/auth/account/deletion',
      transformResponse: data_of<ApiRecord>,
      providesTags: ['AccountDeletion'],
    }),
    requestAccountDeletion: build.mutation<ApiRecord, ApiRecord>({
      query: (arg) => ({ url: '/auth/account/deletion', method: 'POST', body: arg }),
      transformResponse: data_of<ApiRecord>,
      invalidatesTags: ['AccountDeletion', 'Me'],
    }),
    cancelAccountDeletion: build.mutation<ApiRecord, void>({
      query: () => ({ url: '/auth/account/deletion', method: 'DELETE' }),
      transformResponse: data_of<ApiRecord>,
      invalidatesTags: ['AccountDeletion', 'Me'],
    }),
  }),
});

export const {
  useGetSetupStatusQuery,
  useLoginMutation,
  useSetupMutation,
  useRegisterMutation,
  useCheckUsernameAvailableQuery,
  useCheckEmailAvailableQuery,
  useResendVerifyMutation,
  useForgotPasswordMutation,
  useVerifyResetCodeMutation,
  useResetPasswordMutation,
  useRedeemRecoveryCodeMutation,
  useGenerateRecoveryCodesMutation,
  useRecoveryCodesStatusQuery,
  useGetSessionQuery,
  useGoogleDesktopExchangeMutation,
  useGoogleLoginMutation,
  useGoogleRegisterMutation,
  useLogoutMutation,
  useChangePasswordMutation,
  useGetMeQuery,
  useListUsersQuery,
  useCreateUserMutation,
  useUpdateUserMutation,
  useDeactivateUserMutation,
  useGetAccountDeletionQuery,
  useRequestAccountDeletionMutation,
  useCancelAccountDeletionMutation,
} = authApi;
