// The sign-in family as the shell sees it: its pages and the verification veil.
export { ForgotPasswordPage } from './pages/ForgotPasswordPage';
export { RegisterPage } from './pages/RegisterPage';
export { ResetPasswordPage } from './pages/ResetPasswordPage';
export { SignInPage } from './pages/SignInPage';
export { EmailVerificationVeil } from './components/EmailVerificationVeil';
export { authApi, useGetMeQuery, useListUsersQuery, useLogoutMutation } from './api';
