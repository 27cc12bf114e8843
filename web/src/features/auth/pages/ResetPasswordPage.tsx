// The new password for a reset link (the token arrives from the desktop's deep link).
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Link, useNavigate, useSearchParams } from 'react-router';
import { AuthError, AuthSubmit } from '../../../ui/auth-field';
import { AuthFrame } from '../components/AuthFrame';
import { NewPasswordForm } from '../components/NewPasswordForm';
import { PasswordResetDone } from '../components/PasswordResetDone';

export function ResetPasswordPage() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const [params] = useSearchParams();
  const token = params.get('token') ?? '';
  const [state, setState] = useState<{ for: string; outcome: 'form' | 'done' | { error: string } }>({ for: token, outcome: 'form' });
  // A newer link starts over.
  const outcome = state.for === token ? state.outcome : 'form';

  if (token === '' || typeof outcome === 'object') {
    return (
      <AuthFrame screen="reset-password" title={t('auth:passwordReset')}>
        <div className="bv-auth-form" data-slot="reset-link-error">
          <AuthError message={typeof outcome === 'object' ? outcome.error : t('auth:invalidResetLink')} />
          <AuthSubmit type="button" autoFocus onClick={() => navigate('/forgot-password')}>
            {t('auth:requestNewLink')}
          </AuthSubmit>
        </div>
      </AuthFrame>
    );
  }
  if (outcome === 'done') {
    return (
      <AuthFrame screen="reset-password" eyebrow={t('auth:passwordReset')} title={t('auth:passwordUpdated')}>
        <PasswordResetDone />
      </AuthFrame>
    );
  }
  return (
    <AuthFrame
      screen="reset-password"
      title={t('auth:setNewPassword')}
      description={t('auth:setNewPasswordBody')}
      footer={<Link to="/login">{t('auth:cancelBackToLogin')}</Link>}
    >
      <NewPasswordForm
        key={token}
        token={token}
        onDone={() => setState({ for: token, outcome: 'done' })}
        onTokenError={(error) => setState({ for: token, outcome: { error } })}
      />
    </AuthFrame>
  );
}
