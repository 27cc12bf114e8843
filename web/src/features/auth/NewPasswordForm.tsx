// A new password for a reset token, and the panel that follows a successful reset.
import { CircleCheck } from 'lucide-react';
import { useState, type FormEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { useResetPasswordMutation } from './api';
import { IS_ONLINE } from '../../edition';
import { AuthError, AuthField, AuthPasswordInput, AuthSubmit } from '../../ui/auth-field';
import { PasswordStrength } from './PasswordStrength';
import { auth_error_key, is_reset_token_error } from './authErrors';
import { password_rules } from './passwordRules';

export interface NewPasswordFormProps {
  token: string;
  onDone: () => void;
  /** The token is dead (expired, used, unknown); `message` says which. */
  onTokenError: (message: string) => void;
}

export function NewPasswordForm({ token, onDone, onTokenError }: NewPasswordFormProps) {
  const { t } = useTranslation();
  const [resetPassword, { isLoading }] = useResetPasswordMutation();
  const [password, setPassword] = useState('');
  const [repeat, setRepeat] = useState('');
  const [error, setError] = useState<string | null>(null);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (isLoading) return;
    if (!password_rules(password).valid) return setError(t('auth:passwordTooWeak'));
    if (repeat === '' || repeat !== password) return setError(t('errors:passwordsDoNotMatch'));
    setError(null);
    try {
      await resetPassword({ token, new_password: password }).unwrap();
      onDone();
    } catch (failure) {
      const message = t(auth_error_key(failure, IS_ONLINE, 'errors:passwordResetFailed'));
      if (is_reset_token_error(failure)) return onTokenError(message);
      setError(message);
    }
  };

  return (
    <form className="bv-auth-form" data-slot="new-password-form" onSubmit={submit} noValidate>
      <AuthField label={t('settings:newPasswordLabel')}>
        <AuthPasswordInput
          name="newPassword"
          autoComplete="new-password"
          autoFocus
          value={password}
          onChange={(e) => setPassword(e.target.value)}
          onKeyDown={(e) => {
            if (e.key !== 'Enter') return;
            e.preventDefault();
            e.currentTarget.form?.querySelector<HTMLInputElement>('input[name="newPasswordRepeat"]')?.focus();
          }}
        />
      </AuthField>
      <PasswordStrength password={password} />
      <AuthField label={t('auth:passwordRepeatLabel')}>
        <AuthPasswordInput name="newPasswordRepeat" autoComplete="new-password" value={repeat} onChange={(e) => setRepeat(e.target.value)} />
      </AuthField>
      <AuthError message={error} />
      <AuthSubmit busy={isLoading}>{t('auth:resetPassword')}</AuthSubmit>
    </form>
  );
}

/** Under the title "Şifreniz güncellendi": the way back to the sign-in. */
export function PasswordResetDone() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  return (
    <div className="bv-auth-done" data-slot="password-reset-done" role="status">
      <CircleCheck aria-hidden className="bv-auth-done-mark" />
      <p>{t('auth:passwordResetDone')}</p>
      <AuthSubmit type="button" autoFocus onClick={() => navigate('/login')}>
        {t('auth:backToLogin')}
      </AuthSubmit>
    </div>
  );
}
