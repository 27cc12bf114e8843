// The sign-in family as the shell sees it: its screens and the verification veil.
export { ForgotPasswordScreen } from './ForgotPasswordScreen';
export { RegisterScreen } from './RegisterScreen';
export { ResetPasswordScreen } from './ResetPasswordScreen';
export { SignInScreen } from './SignInScreen';
export { EmailVerificationVeil } from './EmailVerificationVeil';
