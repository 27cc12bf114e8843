// The sign-in screen's state: the two fields, the lock after five failures, and both ways in.
import { useEffect, useState, type FormEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { IS_ONLINE } from '../../../edition';
import { useAppDispatch } from '../../../store/hooks';
import { sessionStarted } from '../../../store/slices/auth';
import { show_toast } from '../../../ui/toast';
import { useGoogleLoginMutation, useLoginMutation } from '../api';
import { auth_error_key, error_code } from '../rules/authErrors';
import { session_of_sign_in } from '../rules/session';
import { UNLOCKED, after_failure, is_locked, login_request, sign_in_enabled, type SignInLock } from '../rules/signInLock';
import { GoogleHandOffCancelled, GoogleHandOffError } from './googleIdToken';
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

export function useSignIn() {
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

  return {
    identity,
    setIdentity,
    password,
    setPassword,
    error,
    locked,
    signingIn,
    canSubmit,
    submit,
    googleBusy: google.pending || googleSigningIn,
    signInWithGoogle,
  };
}
