import { useRef } from 'react';
import { useTranslation } from 'react-i18next';
import { AuthError, AuthField, AuthInput, AuthSubmit } from '../../../../ui/auth-field';
import type { ForgotPassword } from '../../hooks/useForgotPassword';
import { enter_moves_to } from '../enterMovesTo';

/** Who to ask when there is no recovery code. */
function NoRecoveryCode() {
  const { t } = useTranslation();
  return (
    <div className="bv-auth-note" data-slot="no-recovery-code">
      <strong>{t('auth:noCode')}</strong>
      <p>
        <b>{t('auth:staffAccountLabel')}</b> {t('auth:ownerCanResetHint')}
      </p>
      <p>
        <b>{t('auth:ownerAccountLabel')}</b> {t('auth:contactSupport')}
      </p>
    </div>
  );
}

/** Other editions: the sign-in name and one of its recovery codes. */
export function RecoveryStep({ f }: { f: ForgotPassword }) {
  const { t } = useTranslation();
  const codeRef = useRef<HTMLInputElement>(null);
  return (
    <form className="bv-auth-form" data-step="recovery" onSubmit={f.redeem} noValidate>
      <AuthField label={t('auth:identifierLabelOffline')}>
        <AuthInput
          name="username"
          autoComplete="username"
          autoFocus
          value={f.username}
          placeholder={t('auth:yourUsername')}
          onChange={(e) => f.setUsername(e.target.value)}
          onKeyDown={enter_moves_to(codeRef)}
        />
      </AuthField>
      <AuthField label={t('auth:recoveryCodeLabel')} message={t('auth:recoveryCodeHint')}>
        <AuthInput
          ref={codeRef}
          name="recoveryCode"
          autoComplete="off"
          autoCapitalize="characters"
          spellCheck={false}
          value={f.recoveryCode}
          placeholder="XXXXX-XXXXX"
          onChange={(e) => f.setRecoveryCode(e.target.value)}
        />
      </AuthField>
      <AuthError message={f.error} />
      <AuthSubmit busy={f.redeeming} disabled={!f.recoveryFilled}>
        {t('common:continueAction')}
      </AuthSubmit>
      <NoRecoveryCode />
    </form>
  );
}
