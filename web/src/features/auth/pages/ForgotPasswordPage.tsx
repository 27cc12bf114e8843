// The forgotten password: online, a code mailed to the address; elsewhere, a recovery code. Both
// end in a new password.
import { useTranslation } from 'react-i18next';
import { Link } from 'react-router';
import { AuthFrame } from '../components/AuthFrame';
import { CodeStep } from '../components/forgot/CodeStep';
import { EmailStep } from '../components/forgot/EmailStep';
import { RecoveryStep } from '../components/forgot/RecoveryStep';
import { NewPasswordForm } from '../components/NewPasswordForm';
import { PasswordResetDone } from '../components/PasswordResetDone';
import { useForgotPassword, type ForgotPassword } from '../hooks/useForgotPassword';

/** Each step's title, text and form. */
function useStepView(f: ForgotPassword) {
  const { t } = useTranslation();
  switch (f.step) {
    case 'email':
      return { title: t('auth:forgotMyPassword'), description: t('auth:enterRegisteredEmail'), body: <EmailStep f={f} /> };
    case 'code':
      return { title: t('auth:checkYourEmail'), description: t('auth:codeSentHint'), body: <CodeStep f={f} /> };
    case 'recovery':
      return { title: t('auth:forgotMyPassword'), description: t('auth:recoveryCodeIntro'), body: <RecoveryStep f={f} /> };
    case 'password':
      return {
        title: t('auth:setNewPassword'),
        description: t('auth:setNewPasswordBody'),
        body: <NewPasswordForm token={f.token ?? ''} onDone={f.passwordSet} onTokenError={f.tokenDied} />,
      };
    case 'done':
      return { title: t('auth:passwordUpdated'), description: undefined, body: <PasswordResetDone /> };
  }
}

export function ForgotPasswordPage() {
  const { t } = useTranslation();
  const view = useStepView(useForgotPassword());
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
