// Sign-in with a name (or, online, an address) and password, or with Google in the online
// edition. Five failures lock the screen for fifteen minutes.
import { useEffect, useRef, useState, type FormEvent, type KeyboardEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { Link, useNavigate } from 'react-router';
import { useGoogleLoginMutation, useLoginMutation } from './api';
import { IS_ONLINE } from '../../edition';
import { useAppDispatch } from '../../store/hooks';
import { sessionStarted } from '../../store/slices/auth';
import { AuthError, AuthField, AuthInput, AuthPasswordInput, AuthSubmit } from '../../ui/auth-field';
import { Button } from '../../ui/button';
import { Spinner } from '../../ui/spinner';
import { show_toast } from '../../ui/toast';
import { AuthDivider, AuthFrame } from './AuthFrame';
import { auth_error_key, error_code } from './authErrors';
import { GoogleHandOffCancelled, GoogleHandOffError } from './googleIdToken';
import { session_of_sign_in } from './session';
import { LOCK_MINUTES, UNLOCKED, after_failure, is_locked, login_request, sign_in_enabled, type SignInLock } from './signInLock';
import { useGoogleIdToken } from './useGoogleIdToken';

/** Whether the lock holds now; re-renders when it runs out. */
function useLockState(lock: SignInLock): boolean {
  const [, setTick] = useState(0);
  const locked = is_locked(lock, Date.now());
  useEffect(() => {
    if (!locked || lock.lockedUntil === null) return;
    const timer = setTimeout(() => setTick((n) => n + 1), Math.max(lock.lockedUntil - Date.now(), 0) + 50);
    return () => clearTimeout(timer);
  }, [locked, lock.lockedUntil]);
  return locked;
}

export function SignInScreen() {
  const { t } = useTranslation();
  const dispatch = useAppDispatch();
  const navigate = useNavigate();
  const [login, { isLoading: signingIn }] = useLoginMutation();
  const [googleLogin, { isLoading: googleSigningIn }] = useGoogleLoginMutation();
  const google = useGoogleIdToken();
  const [identity, setIdentity] = useState('');
  const [password, setPassword] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [lock, setLock] = useState<SignInLock>(UNLOCKED);
  const locked = useLockState(lock);
  const passwordRef = useRef<HTMLInputElement>(null);
  const googleBusy = google.pending || googleSigningIn;

  const canSubmit = sign_in_enabled(identity, password, signingIn, locked);

  const submit = async (event?: FormEvent) => {
    event?.preventDefault();
    if (!canSubmit) return;
    setError(null);
    try {
      const answer = await login(login_request(identity, password)).unwrap();
      dispatch(sessionStarted(session_of_sign_in(answer)));
    } catch (failure) {
      setLock((current) => after_failure(current, Date.now()));
      setError(t(auth_error_key(failure, IS_ONLINE, 'errors:signInFailed')));
    }
  };

  const identityKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key !== 'Enter') return;
    event.preventDefault();
    passwordRef.current?.focus();
  };

  const signInWithGoogle = async () => {
    setError(null);
    try {
      const idToken = await google.request();
      const answer = await googleLogin({ id_token: idToken }).unwrap();
      dispatch(sessionStarted(session_of_sign_in(answer)));
    } catch (failure) {
      if (failure instanceof GoogleHandOffCancelled) return;
      if (failure instanceof GoogleHandOffError) return setError(failure.message);
      if (error_code(failure) === 'GOOGLE_NOT_REGISTERED') {
        show_toast('info', t('auth:googleNotRegistered'));
        return navigate('/setup');
      }
      setError(t(auth_error_key(failure, IS_ONLINE, 'auth:googleSignInFailedMessage')));
    }
  };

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
      <form className="bv-auth-form" onSubmit={submit} noValidate aria-busy={signingIn || undefined}>
        <AuthField label={IS_ONLINE ? t('auth:identifierLabelOnline') : t('auth:userIdentity')}>
          <AuthInput
            name="identity"
            autoComplete="username"
            autoFocus
            value={identity}
            placeholder={IS_ONLINE ? t('auth:identifierPlaceholderOnline') : t('auth:identifierLabelOffline')}
            disabled={locked}
            onChange={(e) => setIdentity(e.target.value)}
            onKeyDown={identityKeyDown}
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
            value={password}
            placeholder="••••••••"
            disabled={locked}
            onChange={(e) => setPassword(e.target.value)}
          />
        </AuthField>
        <AuthError message={error} />
        {locked && (
          <p className="bv-auth-lock" role="status" data-slot="sign-in-lock">
            {t('auth:clientLockNotice', { count: LOCK_MINUTES })}
          </p>
        )}
        <AuthSubmit busy={signingIn} disabled={!canSubmit}>
          {t('auth:signIn')}
        </AuthSubmit>
      </form>
      {IS_ONLINE && (
        <>
          <AuthDivider />
          <Button
            type="button"
            variant="outline"
            className="bv-auth-google"
            data-slot="google-sign-in"
            disabled={locked || signingIn || googleBusy}
            aria-busy={googleBusy || undefined}
            onClick={() => void signInWithGoogle()}
          >
            {googleBusy ? <Spinner /> : <GoogleMark />}
            {t('auth:googleSignInTitle')}
          </Button>
        </>
      )}
    </AuthFrame>
  );
}

/** Google's "G" in its four colours. */
export function GoogleMark() {
  return (
    <svg viewBox="0 0 18 18" width="18" height="18" aria-hidden>
      <path fill="#4285F4" d="M17.64 9.2c0-.64-.06-1.25-.16-1.84H9v3.48h4.84a4.14 4.14 0 0 1-1.8 2.72v2.26h2.92c1.7-1.57 2.68-3.88 2.68-6.62z" />
      <path fill="#34A853" d="M9 18c2.43 0 4.47-.8 5.96-2.18l-2.92-2.26c-.8.54-1.84.86-3.04.86-2.34 0-4.32-1.58-5.03-3.7H.96v2.33A9 9 0 0 0 9 18z" />
      <path fill="#FBBC05" d="M3.97 10.72A5.4 5.4 0 0 1 3.68 9c0-.6.1-1.18.29-1.72V4.95H.96A9 9 0 0 0 0 9c0 1.45.35 2.83.96 4.05l3.01-2.33z" />
      <path fill="#EA4335" d="M9 3.58c1.32 0 2.5.45 3.44 1.35l2.58-2.58A9 9 0 0 0 .96 4.95l3.01 2.33C4.68 5.16 6.66 3.58 9 3.58z" />
    </svg>
  );
}
