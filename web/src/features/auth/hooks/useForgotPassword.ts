// The forgotten password's state: online, address → mailed code → new password; elsewhere,
// recovery code → new password.
import { useState, type FormEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { IS_ONLINE } from '../../../edition';
import { useForgotPasswordMutation, useRedeemRecoveryCodeMutation, useVerifyResetCodeMutation } from '../api';
import { auth_error_key } from '../rules/authErrors';
import { RESET_CODE_DIGITS, reset_code_complete } from '../rules/resetCode';

export type ForgotStep = 'email' | 'code' | 'recovery' | 'password' | 'done';

export function useForgotPassword() {
  const { t } = useTranslation();
  const first: ForgotStep = IS_ONLINE ? 'email' : 'recovery';
  const [step, setStep] = useState<ForgotStep>(first);
  const [email, setEmail] = useState('');
  const [code, setCode] = useState('');
  const [username, setUsername] = useState('');
  const [recoveryCode, setRecoveryCode] = useState('');
  const [token, setToken] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [forgotPassword, forgotState] = useForgotPasswordMutation();
  const [verifyResetCode, verifyState] = useVerifyResetCodeMutation();
  const [redeemRecoveryCode, redeemState] = useRedeemRecoveryCodeMutation();

  const go = (next: ForgotStep) => {
    setError(null);
    setStep(next);
  };

  const sendEmail = async (event: FormEvent) => {
    event.preventDefault();
    const address = email.trim().toLowerCase();
    if (address === '' || forgotState.isLoading) return;
    // The answer never tells whether the address has an account, so it is not looked at.
    await forgotPassword({ email: address })
      .unwrap()
      .catch(() => {});
    setEmail(address);
    go('code');
  };

  const verifyCode = async (event: FormEvent) => {
    event.preventDefault();
    if (verifyState.isLoading) return;
    if (!reset_code_complete(code)) return setError(t('auth:resetCodeLength', { count: RESET_CODE_DIGITS }));
    setError(null);
    try {
      const answer = await verifyResetCode({ email, code: code.trim() }).unwrap();
      setToken(answer.token);
      go('password');
    } catch (failure) {
      setError(t(auth_error_key(failure, IS_ONLINE, 'errors:resetCodeVerifyFailed')));
    }
  };

  const recoveryFilled = username.trim() !== '' && recoveryCode.trim() !== '';
  const redeem = async (event: FormEvent) => {
    event.preventDefault();
    if (!recoveryFilled || redeemState.isLoading) return;
    setError(null);
    try {
      const answer = await redeemRecoveryCode({ username: username.trim(), code: recoveryCode.trim() }).unwrap();
      setToken(answer.token);
      go('password');
    } catch (failure) {
      setError(t(auth_error_key(failure, IS_ONLINE, 'auth:recoveryCodeInvalid')));
    }
  };

  /** The code did not come: back to the address. */
  const askAgain = () => {
    setCode('');
    go('email');
  };

  /** The reset token died (expired, used, unknown): start over and say why. */
  const tokenDied = (message: string) => {
    setToken(null);
    setCode('');
    setStep(first);
    setError(message);
  };

  return {
    step,
    error,
    email,
    setEmail,
    sendEmail,
    sending: forgotState.isLoading,
    code,
    setCode,
    verifyCode,
    verifying: verifyState.isLoading,
    askAgain,
    username,
    setUsername,
    recoveryCode,
    setRecoveryCode,
    recoveryFilled,
    redeem,
    redeeming: redeemState.isLoading,
    token,
    passwordSet: () => go('done'),
    tokenDied,
  };
}

export type ForgotPassword = ReturnType<typeof useForgotPassword>;
