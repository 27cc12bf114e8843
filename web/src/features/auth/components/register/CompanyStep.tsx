import { useTranslation } from 'react-i18next';
import { IS_ONLINE } from '../../../../edition';
import { AuthField, AuthInput, AuthSelect, AuthSubmit } from '../../../../ui/auth-field';
import type { Registration } from '../../hooks/useRegistration';
import { BASE_CURRENCIES, currency_label } from '../../rules/registrationRules';
import { AuthDivider } from '../AuthFrame';
import { GoogleButton } from '../GoogleButton';

/** Step 1: the company's name and base currency, or online a registration with Google. */
export function CompanyStep({ r }: { r: Registration }) {
  const { t } = useTranslation();
  return (
    <form className="bv-auth-form" data-step="company" onSubmit={r.submitCompany} noValidate>
      <AuthField label={t('auth:companyNameLabel')}>
        <AuthInput
          ref={r.refs.companyName}
          name="companyName"
          autoComplete="organization"
          value={r.form.companyName}
          placeholder={t('auth:companyNamePlaceholder')}
          onChange={(e) => r.set('companyName', e.target.value)}
        />
      </AuthField>
      <AuthField label={t('auth:baseCurrencyLabel')} message={t('auth:baseCurrencyHint')}>
        <AuthSelect name="baseCurrency" value={r.form.baseCurrency} onChange={(e) => r.set('baseCurrency', e.target.value)}>
          {BASE_CURRENCIES.map((code) => (
            <option key={code} value={code}>
              {currency_label(code)}
            </option>
          ))}
        </AuthSelect>
      </AuthField>
      <AuthSubmit disabled={!r.companyValid}>{t('auth:continueToAccountInfo')}</AuthSubmit>
      {IS_ONLINE && (
        <>
          <AuthDivider />
          <GoogleButton
            data-slot="google-register"
            busy={r.googleBusy}
            disabled={!r.companyValid || r.googleBusy}
            onClick={() => void r.registerWithGoogle()}
          >
            {t('auth:googleRegisterAction')}
          </GoogleButton>
        </>
      )}
    </form>
  );
}
