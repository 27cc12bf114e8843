// A new password for a reset token.
import { useRef, useState, type FormEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { useResetPasswordMutation } from '../api';
import { IS_ONLINE } from '../../../edition';
import { AuthError, AuthField, AuthPasswordInput, AuthSubmit } from '../../../ui/auth-field';
import { enter_moves_to } from './enterMovesTo';
import { PasswordStrength } from './PasswordStrength';
import { auth_error_key, is_reset_token_error } from '../rules/authErrors';
import { password_rules } from '../rules/passwordRules';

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
  const repeatRef = useRef<HTMLInputElement>(null);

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
          onKeyDown={enter_moves_to(repeatRef)}
        />
      </AuthField>
      <PasswordStrength password={password} />
      <AuthField label={t('auth:passwordRepeatLabel')}>
        <AuthPasswordInput ref={repeatRef} name="newPasswordRepeat" autoComplete="new-password" value={repeat} onChange={(e) => setRepeat(e.target.value)} />
      </AuthField>
      <AuthError message={error} />
      <AuthSubmit busy={isLoading}>{t('auth:resetPassword')}</AuthSubmit>
    </form>
  );
}
