import { useTranslation } from 'react-i18next';
import { AuthField, AuthInput, AuthPasswordInput, AuthSubmit } from '../../../../ui/auth-field';
import { Button } from '../../../../ui/button';
import type { Registration } from '../../hooks/useRegistration';
import { account_warnings, repeat_differs, sanitize_username } from '../../rules/registrationRules';
import { enter_moves_to } from '../enterMovesTo';
import { PasswordStrength } from '../PasswordStrength';

/** Step 2: the owner's name, sign-in name, address and password. */
export function AccountStep({ r }: { r: Registration }) {
  const { t } = useTranslation();
  const { form, refs, set, fieldErrors, shown, setShown } = r;
  const warnings = account_warnings(form);
  const warning = (key: string | undefined) => key && t(key, { example: t('auth:emailPlaceholder') });

  return (
    <form className="bv-auth-form" data-step="account" onSubmit={r.submitAccount} noValidate>
      <AuthField
        label={t('auth:ownerNameLabel')}
        tone="warning"
        message={warning(warnings.ownerName)}
      >
        <AuthInput
          ref={refs.ownerName}
          name="ownerName"
          autoComplete="name"
          value={form.ownerName}
          placeholder={t('auth:ownerNamePlaceholder')}
          onChange={(e) => set('ownerName', e.target.value)}
          onKeyDown={enter_moves_to(refs.username)}
        />
      </AuthField>
      <AuthField
        label={t('auth:identifierLabelOffline')}
        tone={fieldErrors.username ? 'error' : 'warning'}
        message={fieldErrors.username ?? warning(warnings.username)}
      >
        <AuthInput
          ref={refs.username}
          name="username"
          autoComplete="username"
          autoCapitalize="none"
          spellCheck={false}
          value={form.username}
          maxLength={32}
          placeholder={t('auth:identifierPlaceholderOffline')}
          onChange={(e) => set('username', sanitize_username(e.target.value))}
          onKeyDown={enter_moves_to(refs.email)}
        />
      </AuthField>
      <AuthField
        label={t('auth:emailLabel')}
        tone={fieldErrors.email ? 'error' : 'warning'}
        message={fieldErrors.email ?? warning(warnings.email)}
      >
        <AuthInput
          ref={refs.email}
          name="email"
          type="email"
          autoComplete="email"
          value={form.email}
          placeholder={t('auth:emailPlaceholder')}
          onChange={(e) => set('email', e.target.value)}
          onKeyDown={enter_moves_to(refs.password)}
        />
      </AuthField>
      <AuthField label={t('auth:passwordSetLabel')}>
        <AuthPasswordInput
          ref={refs.password}
          name="password"
          autoComplete="new-password"
          value={form.password}
          shown={shown}
          onShownChange={setShown}
          onChange={(e) => set('password', e.target.value)}
          onKeyDown={enter_moves_to(refs.confirmPassword)}
        />
      </AuthField>
      <AuthField label={t('auth:passwordRepeatLabel')} tone="error" message={repeat_differs(form) ? t('settings:passwordsDoNotMatch') : undefined}>
        <AuthPasswordInput
          ref={refs.confirmPassword}
          name="confirmPassword"
          autoComplete="new-password"
          value={form.confirmPassword}
          shown={shown}
          onShownChange={setShown}
          onChange={(e) => set('confirmPassword', e.target.value)}
        />
      </AuthField>
      <PasswordStrength password={form.password} />
      <div className="bv-auth-actions">
        <Button type="button" variant="outline" onClick={() => r.go_to(1)}>
          {t('common:back')}
        </Button>
        <AuthSubmit disabled={!r.accountValid}>{t('auth:next')}</AuthSubmit>
      </div>
    </form>
  );
}
