// The forgotten password: online, a code mailed to the address; elsewhere, a recovery code. Both
// end in a new password.
import { useState, type FormEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { Link } from 'react-router';
import { useForgotPasswordMutation, useRedeemRecoveryCodeMutation, useVerifyResetCodeMutation } from './api';
import { IS_ONLINE } from '../../edition';
import { AuthError, AuthField, AuthInput, AuthSubmit } from '../../ui/auth-field';
import { AuthFrame } from './AuthFrame';
import { auth_error_key } from './authErrors';
import { NewPasswordForm, PasswordResetDone } from './NewPasswordForm';

export const RESET_CODE_DIGITS = 6;

/** The code field keeps digits only, at most six. */
export const reset_code_input = (typed: string) => typed.replace(/\D/g, '').slice(0, RESET_CODE_DIGITS);
export const reset_code_complete = (code: string) => new RegExp(`^\\d{${RESET_CODE_DIGITS}}$`).test(code.trim());

type Step = 'email' | 'code' | 'recovery' | 'password' | 'done';

export function ForgotPasswordScreen() {
  const { t } = useTranslation();
  const first: Step = IS_ONLINE ? 'email' : 'recovery';
  const [step, setStep] = useState<Step>(first);
  const [email, setEmail] = useState('');
  const [code, setCode] = useState('');
  const [username, setUsername] = useState('');
  const [recoveryCode, setRecoveryCode] = useState('');
  const [token, setToken] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [forgotPassword, forgotState] = useForgotPasswordMutation();
  const [verifyResetCode, verifyState] = useVerifyResetCodeMutation();
  const [redeemRecoveryCode, redeemState] = useRedeemRecoveryCodeMutation();

  const go = (next: Step) => {
    setError(null);
    setStep(next);
  };

  const send_email = async (event: FormEvent) => {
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

  const verify_code = async (event: FormEvent) => {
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

  const redeem = async (event: FormEvent) => {
    event.preventDefault();
    if (username.trim() === '' || recoveryCode.trim() === '' || redeemState.isLoading) return;
    setError(null);
    try {
      const answer = await redeemRecoveryCode({ username: username.trim(), code: recoveryCode.trim() }).unwrap();
      setToken(answer.token);
      go('password');
    } catch (failure) {
      setError(t(auth_error_key(failure, IS_ONLINE, 'auth:recoveryCodeInvalid')));
    }
  };

  const token_died = (message: string) => {
    setToken(null);
    setCode('');
    setStep(first);
    setError(message);
  };

  const view = (() => {
    switch (step) {
      case 'email':
        return {
          title: t('auth:forgotMyPassword'),
          description: t('auth:enterRegisteredEmail'),
          body: (
            <form className="bv-auth-form" data-step="email" onSubmit={send_email} noValidate>
              <AuthField label={t('auth:emailLabel')}>
                <AuthInput
                  name="email"
                  type="email"
                  autoComplete="email"
                  autoFocus
                  value={email}
                  placeholder={t('auth:emailPlaceholder')}
                  onChange={(e) => setEmail(e.target.value)}
                />
              </AuthField>
              <AuthError message={error} />
              <AuthSubmit busy={forgotState.isLoading}>{t('auth:send')}</AuthSubmit>
            </form>
          ),
        };
      case 'code':
        return {
          title: t('auth:checkYourEmail'),
          description: t('auth:codeSentHint'),
          body: (
            <form className="bv-auth-form" data-step="code" onSubmit={verify_code} noValidate>
              <AuthField label={t('auth:verificationCode')}>
                <AuthInput
                  name="code"
                  inputMode="numeric"
                  autoComplete="one-time-code"
                  autoFocus
                  maxLength={RESET_CODE_DIGITS}
                  value={code}
                  placeholder="123456"
                  onChange={(e) => setCode(reset_code_input(e.target.value))}
                />
              </AuthField>
              <AuthError message={error} />
              <AuthSubmit busy={verifyState.isLoading}>{t('auth:verify')}</AuthSubmit>
              <button
                type="button"
                className="bv-auth-link bv-auth-link-button"
                onClick={() => {
                  setCode('');
                  go('email');
                }}
              >
                {t('auth:codeNotReceived')}
              </button>
            </form>
          ),
        };
      case 'recovery':
        return {
          title: t('auth:forgotMyPassword'),
          description: t('auth:recoveryCodeIntro'),
          body: (
            <form className="bv-auth-form" data-step="recovery" onSubmit={redeem} noValidate>
              <AuthField label={t('auth:identifierLabelOffline')}>
                <AuthInput
                  name="username"
                  autoComplete="username"
                  autoFocus
                  value={username}
                  placeholder={t('auth:yourUsername')}
                  onChange={(e) => setUsername(e.target.value)}
                  onKeyDown={(e) => {
                    if (e.key !== 'Enter') return;
                    e.preventDefault();
                    e.currentTarget.form?.querySelector<HTMLInputElement>('input[name="recoveryCode"]')?.focus();
                  }}
                />
              </AuthField>
              <AuthField label={t('auth:recoveryCodeLabel')} message={t('auth:recoveryCodeHint')}>
                <AuthInput
                  name="recoveryCode"
                  autoComplete="off"
                  autoCapitalize="characters"
                  spellCheck={false}
                  value={recoveryCode}
                  placeholder="XXXXX-XXXXX"
                  onChange={(e) => setRecoveryCode(e.target.value)}
                />
              </AuthField>
              <AuthError message={error} />
              <AuthSubmit busy={redeemState.isLoading} disabled={username.trim() === '' || recoveryCode.trim() === ''}>
                {t('common:continueAction')}
              </AuthSubmit>
              <div className="bv-auth-note" data-slot="no-recovery-code">
                <strong>{t('auth:noCode')}</strong>
                <p>
                  <b>{t('auth:staffAccountLabel')}</b> {t('auth:ownerCanResetHint')}
                </p>
                <p>
                  <b>{t('auth:ownerAccountLabel')}</b> {t('auth:contactSupport')}
                </p>
              </div>
            </form>
          ),
        };
      case 'password':
        return {
          title: t('auth:setNewPassword'),
          description: t('auth:setNewPasswordBody'),
          body: <NewPasswordForm token={token ?? ''} onDone={() => go('done')} onTokenError={token_died} />,
        };
      case 'done':
        return { title: t('auth:passwordUpdated'), description: undefined, body: <PasswordResetDone /> };
    }
  })();

  return (
    <AuthFrame
      screen="forgot-password"
      eyebrow={t('auth:passwordReset')}
      title={view.title}
      description={view.description}
      footer={<Link to="/login">{t('auth:backToLogin')}</Link>}
    >
      {view.body}
    </AuthFrame>
  );
}
