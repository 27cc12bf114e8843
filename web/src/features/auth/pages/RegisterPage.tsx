// Registration of a new company in three steps: the company, the owner's account, a summary.
// Online, a company can be registered with a Google account instead.
import { useTranslation } from 'react-i18next';
import { Link } from 'react-router';
import { AuthFrame } from '../components/AuthFrame';
import { AccountStep } from '../components/register/AccountStep';
import { CompanyStep } from '../components/register/CompanyStep';
import { StepList } from '../components/register/StepList';
import { SummaryStep } from '../components/register/SummaryStep';
import { useRegistration } from '../hooks/useRegistration';
import { REGISTRATION_STEPS } from '../rules/registrationRules';

export function RegisterPage() {
  const { t } = useTranslation();
  const r = useRegistration();
  return (
    <AuthFrame
      screen="setup"
      eyebrow={t('auth:stepProgress', { current: r.step, total: REGISTRATION_STEPS.length })}
      title={t(REGISTRATION_STEPS[r.step - 1]!.title)}
      description={r.step === 3 ? t('auth:checkDetails') : undefined}
      aside={<StepList step={r.step} />}
      footer={
        <p>
          {t('auth:alreadyHaveAccount')} <Link to="/login">{t('auth:signInAction')}</Link>
        </p>
      }
    >
      {r.step === 1 && <CompanyStep r={r} />}
      {r.step === 2 && <AccountStep r={r} />}
      {r.step === 3 && <SummaryStep r={r} />}
    </AuthFrame>
  );
}
