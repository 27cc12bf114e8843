import { useTranslation } from 'react-i18next';
import { AuthError, AuthField, AuthInput, AuthSubmit } from '../../../../ui/auth-field';
import type { ForgotPassword } from '../../hooks/useForgotPassword';
import { RESET_CODE_DIGITS, reset_code_input } from '../../rules/resetCode';

/** Online: the six digits of the mailed code. */
export function CodeStep({ f }: { f: ForgotPassword }) {
  const { t } = useTranslation();
  return (
    <form className="bv-auth-form" data-step="code" onSubmit={f.verifyCode} noValidate>
      <AuthField label={t('auth:verificationCode')}>
        <AuthInput
          name="code"
          inputMode="numeric"
          autoComplete="one-time-code"
          autoFocus
          maxLength={RESET_CODE_DIGITS}
          value={f.code}
          placeholder="123456"
          onChange={(e) => f.setCode(reset_code_input(e.target.value))}
        />
      </AuthField>
      <AuthError message={f.error} />
      <AuthSubmit busy={f.verifying}>{t('auth:verify')}</AuthSubmit>
      <button type="button" className="bv-auth-link bv-auth-link-button" onClick={f.askAgain}>
        {t('auth:codeNotReceived')}
      </button>
    </form>
  );
}
