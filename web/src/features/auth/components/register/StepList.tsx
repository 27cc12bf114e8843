import { Check } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { REGISTRATION_STEPS, step_state, type RegistrationStep } from '../../rules/registrationRules';

/** Beside the form: the three steps as complete, current or upcoming. */
export function StepList({ step }: { step: RegistrationStep }) {
  const { t } = useTranslation();
  return (
    <div className="bv-auth-steps-aside">
      <h2 className="bv-auth-aside-title">{t('auth:registerTitle')}</h2>
      <p className="bv-auth-aside-text">{t('auth:registerSubtitle')}</p>
      <ol className="bv-auth-steps" aria-label={t('auth:setupStepsLabel')}>
        {REGISTRATION_STEPS.map((s, i) => {
          const n = i + 1;
          const state = step_state(n, step);
          return (
            <li key={s.title} data-state={state} aria-current={state === 'current' ? 'step' : undefined}>
              <span className="bv-auth-step-mark" aria-hidden>
                {state === 'complete' ? <Check /> : n}
              </span>
              <span>
                <strong>{t(s.title)}</strong>
                <small>{t(s.hint)}</small>
              </span>
            </li>
          );
        })}
      </ol>
    </div>
  );
}
