import { LockKeyhole } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { AuthSubmit } from '../../../../ui/auth-field';
import type { Registration } from '../../hooks/useRegistration';
import { currency_label } from '../../rules/registrationRules';

/** Step 3: what will be registered, and the button that does it. */
export function SummaryStep({ r }: { r: Registration }) {
  const { t } = useTranslation();
  const { form } = r;
  return (
    <form className="bv-auth-form" data-step="summary" onSubmit={r.complete} noValidate>
      <dl className="bv-auth-summary" data-slot="setup-summary">
        <div className="bv-auth-summary-company">
          <dt className="bv-sr-only">{t('auth:companyNameLabel')}</dt>
          <dd>{form.companyName}</dd>
        </div>
        <div>
          <dt>{t('auth:summaryOwner')}</dt>
          <dd>{form.ownerName}</dd>
        </div>
        <div>
          <dt>{t('auth:summaryLoginIdentity')}</dt>
          <dd>@{form.username}</dd>
        </div>
        <div>
          <dt>{t('auth:emailLabel')}</dt>
          <dd>{form.email}</dd>
        </div>
        <div>
          <dt>{t('auth:baseCurrencyLabel')}</dt>
          <dd>
            {currency_label(form.baseCurrency)} <LockKeyhole aria-hidden className="bv-auth-lock-mark" />
          </dd>
        </div>
      </dl>
      <p className="bv-auth-hint">{t('auth:baseCurrencyHint')}</p>
      <AuthSubmit ref={r.refs.complete} busy={r.submitting}>
        {t('auth:completeSetup')}
      </AuthSubmit>
      <button type="button" className="bv-auth-link bv-auth-link-button" onClick={() => r.go_to(2)}>
        {t('auth:summaryEditHint')}
      </button>
    </form>
  );
}
