import { CircleCheck } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { AuthSubmit } from '../../../ui/auth-field';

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
