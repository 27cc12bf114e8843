import { useTranslation } from 'react-i18next';
import { AuthError, AuthField, AuthInput, AuthSubmit } from '../../../../ui/auth-field';
import type { ForgotPassword } from '../../hooks/useForgotPassword';

/** Online: the address the code is mailed to. */
export function EmailStep({ f }: { f: ForgotPassword }) {
  const { t } = useTranslation();
  return (
    <form className="bv-auth-form" data-step="email" onSubmit={f.sendEmail} noValidate>
      <AuthField label={t('auth:emailLabel')}>
        <AuthInput
          name="email"
          type="email"
          autoComplete="email"
          autoFocus
          value={f.email}
          placeholder={t('auth:emailPlaceholder')}
          onChange={(e) => f.setEmail(e.target.value)}
        />
      </AuthField>
      <AuthError message={f.error} />
      <AuthSubmit busy={f.sending}>{t('auth:send')}</AuthSubmit>
    </form>
  );
}
