// Sign-in, registration, password reset, the signed-in user and the company's users.
import type {
  AccountDeletion,
  Acknowledgement,
  Id,
  Me,
  RecoveryCodes,
  RecoveryCodesStatus,
  Session,
  SetupStatus,
  User,
} from '../../domain/records';
import { query_url, seg } from '../../api/query';
import { data_of, pick, rest_of, tag } from '../../api/shape';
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
export type SessionAnswer = Session;

/** What a verified reset code or a redeemed recovery code answers: the token of one reset. */
export interface ResetTokenAnswer {
  token: string;
}

/** The ID token the service obtained for the desktop's authorisation code. */
export interface GoogleExchangeAnswer {
  id_token: string;
}

/** A user as the users screen creates one. */
export interface UserBody {
  username: string;
  name: string;
  email?: string | null;
  role: User['role'];
  password?: string;
}

const setup_body = (arg: SetupRequest): SetupRequest => {
  const body: SetupRequest = pick(arg, 'company_name', 'owner_name', 'username', 'email', 'password');
  if (arg.base_currency) body.base_currency = arg.base_currency;
  return body;
};

const available = (answer: unknown): boolean => data_of<{ available?: boolean } | undefined>(answer)?.available === true;

export const authApi = vostApi.injectEndpoints({
  endpoints: (build) => ({
    getSetupStatus: build.query<SetupStatus, void>({
      query: () => '/auth/status',
      transformResponse: data_of,
    }),
    login: build.mutation<Session, Credentials>({
      query: (arg) => ({ url: '/auth/login', method: 'POST', body: pick(arg, 'username', 'password') }),
      transformResponse: data_of<SessionAnswer>,
    }),
    setup: build.mutation<Session, SetupRequest>({
      query: (arg) => ({ url: '/auth/setup', method: 'POST', body: setup_body(arg) }),
      transformResponse: data_of<SessionAnswer>,
    }),
    register: build.mutation<Session, SetupRequest>({
      query: (arg) => ({ url: '/auth/register', method: 'POST', body: setup_body(arg) }),
      transformResponse: data_of<SessionAnswer>,
    }),
    checkUsernameAvailable: build.query<boolean, string>({
      query: (username) => query_url('/users/username-available', [['username', username]]),
      transformResponse: available,
    }),
    checkEmailAvailable: build.query<boolean, string>({
      query: (email) => query_url('/users/email-available', [['email', email]]),
      transformResponse: available,
    }),
    resendVerify: build.mutation<Acknowledgement, { email: string }>({
      query: (arg) => ({ url: '/auth/resend-verify', method: 'POST', body: pick(arg, 'email') }),
      transformResponse: data_of,
    }),
    forgotPassword: build.mutation<Acknowledgement, { email: string }>({
      query: (arg) => ({ url: '/auth/forgot-password', method: 'POST', body: pick(arg, 'email') }),
      transformResponse: data_of,
    }),
    verifyResetCode: build.mutation<ResetTokenAnswer, { email: string; code: string }>({
      query: (arg) => ({ url: '/auth/reset-password/verify-code', method: 'POST', body: pick(arg, 'email', 'code') }),
      transformResponse: data_of<ResetTokenAnswer>,
    }),
    resetPassword: build.mutation<Acknowledgement, { token: string; new_password: string }>({
      query: (arg) => ({ url: '/auth/reset-password', method: 'POST', body: pick(arg, 'token', 'new_password') }),
      transformResponse: data_of,
    }),
    redeemRecoveryCode: build.mutation<ResetTokenAnswer, { username: string; code: string }>({
      query: (arg) => ({ url: '/auth/recovery-codes/redeem', method: 'POST', body: pick(arg, 'username', 'code') }),
      transformResponse: data_of<ResetTokenAnswer>,
    }),
    generateRecoveryCodes: build.mutation<RecoveryCodes, void>({
      query: () => ({ url: '/users/me/recovery-codes', method: 'POST' }),
      transformResponse: data_of,
      invalidatesTags: ['RecoveryCodes'],
    }),
    recoveryCodesStatus: build.query<RecoveryCodesStatus, void>({
      query: () => '/users/me/recovery-codes',
      transformResponse: data_of,
      providesTags: ['RecoveryCodes'],
    }),
    getSession: build.query<Session, void>({
      query: () => '/auth/session',
      transformResponse: data_of,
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
    logout: build.mutation<Acknowledgement, void>({
      query: () => ({ url: '/auth/logout', method: 'POST' }),
      transformResponse: data_of,
    }),
    changePassword: build.mutation<Acknowledgement, { old_password: string; new_password: string }>({
      query: (arg) => ({ url: '/auth/change-password', method: 'POST', body: pick(arg, 'old_password', 'new_password') }),
      transformResponse: data_of,
    }),
    getMe: build.query<Me, void>({
      query: () => '/auth/me',
      transformResponse: data_of,
      providesTags: [tag('Me', 'SELF')],
    }),
    listUsers: build.query<User[], void>({
      query: () => '/users',
      transformResponse: data_of,
      providesTags: ['Account'],
    }),
    createUser: build.mutation<User, UserBody>({
      query: (arg) => ({ url: '/users', method: 'POST', body: arg }),
      transformResponse: data_of,
      invalidatesTags: ['Account'],
    }),
    updateUser: build.mutation<User, { id: Id } & Partial<UserBody>>({
      query: (arg) => ({ url: `/users/${seg(arg.id)}`, method: 'PUT', body: rest_of(arg, 'id') }),
      transformResponse: data_of,
      invalidatesTags: ['Account'],
    }),
    deactivateUser: build.mutation<User, Id>({
      query: (id) => ({ url: `/users/${seg(id)}/deactivate`, method: 'POST' }),
      transformResponse: data_of,
      invalidatesTags: ['Account'],
    }),
    getAccountDeletion: build.query<AccountDeletion, void>({
      query: () => '/auth/account/deletion',
      transformResponse: data_of,
      providesTags: ['AccountDeletion'],
    }),
    requestAccountDeletion: build.mutation<AccountDeletion, { password?: string; reason?: string }>({
      query: (arg) => ({ url: '/auth/account/deletion', method: 'POST', body: arg }),
      transformResponse: data_of,
      invalidatesTags: ['AccountDeletion', 'Me'],
    }),
    cancelAccountDeletion: build.mutation<AccountDeletion, void>({
      query: () => ({ url: '/auth/account/deletion', method: 'DELETE' }),
      transformResponse: data_of,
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
