// Sign-in with a name (or, online, an address) and password, or with Google in the online
// edition. Five failures lock the screen for fifteen minutes.
import { useRef } from 'react';
import { useTranslation } from 'react-i18next';
import { Link } from 'react-router';
import { IS_ONLINE } from '../../../edition';
import { AuthError, AuthField, AuthInput, AuthPasswordInput, AuthSubmit } from '../../../ui/auth-field';
import { AuthDivider, AuthFrame } from '../components/AuthFrame';
import { GoogleButton } from '../components/GoogleButton';
import { useSignIn } from '../hooks/useSignIn';
import { enter_moves_to } from '../components/enterMovesTo';
import { LOCK_MINUTES } from '../rules/signInLock';

export function SignInPage() {
  const { t } = useTranslation();
  const s = useSignIn();
  const passwordRef = useRef<HTMLInputElement>(null);

  return (
    <AuthFrame
      screen="login"
      title={t('auth:signInTitle')}
      footer={
        <p>
          {t('auth:noAccountPrompt')} <Link to="/setup">{t('auth:createCompanyNow')}</Link>
        </p>
      }
    >
      <form className="bv-auth-form" onSubmit={s.submit} noValidate aria-busy={s.signingIn || undefined}>
        <AuthField label={IS_ONLINE ? t('auth:identifierLabelOnline') : t('auth:userIdentity')}>
          <AuthInput
            name="identity"
            autoComplete="username"
            autoFocus
            value={s.identity}
            placeholder={IS_ONLINE ? t('auth:identifierPlaceholderOnline') : t('auth:identifierLabelOffline')}
            disabled={s.locked}
            onChange={(e) => s.setIdentity(e.target.value)}
            onKeyDown={enter_moves_to(passwordRef)}
          />
        </AuthField>
        <AuthField
          label={t('auth:securityKey')}
          aside={
            <Link to="/forgot-password" className="bv-auth-link">
              {t('auth:forgotPassword')}
            </Link>
          }
        >
          <AuthPasswordInput
            ref={passwordRef}
            name="password"
            autoComplete="current-password"
            value={s.password}
            placeholder="••••••••"
            disabled={s.locked}
            onChange={(e) => s.setPassword(e.target.value)}
          />
        </AuthField>
        <AuthError message={s.error} />
        {s.locked && (
          <p className="bv-auth-lock" role="status" data-slot="sign-in-lock">
            {t('auth:clientLockNotice', { count: LOCK_MINUTES })}
          </p>
        )}
        <AuthSubmit busy={s.signingIn} disabled={!s.canSubmit}>
          {t('auth:signIn')}
        </AuthSubmit>
      </form>
      {IS_ONLINE && (
        <>
          <AuthDivider />
          <GoogleButton
            data-slot="google-sign-in"
            busy={s.googleBusy}
            disabled={s.locked || s.signingIn || s.googleBusy}
            onClick={() => void s.signInWithGoogle()}
          >
            {t('auth:googleSignInTitle')}
          </GoogleButton>
        </>
      )}
    </AuthFrame>
  );
}
