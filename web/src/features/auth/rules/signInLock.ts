// The sign-in screen's own lock: the fifth failed attempt locks it for fifteen minutes and the
// count starts again. The lock belongs to the screen; the service keeps its own, which a reload
// does not end.

export const LOCK_AFTER_FAILURES = 5;
export const LOCK_MINUTES = 15;
const LOCK_MS = LOCK_MINUTES * 60_000;

export interface SignInLock {
  failures: number;
  /** Epoch milliseconds until which the screen is locked. */
  lockedUntil: number | null;
}

export const UNLOCKED: SignInLock = { failures: 0, lockedUntil: null };

export function after_failure(state: SignInLock, now: number): SignInLock {
  const failures = state.failures + 1;
  return failures >= LOCK_AFTER_FAILURES ? { failures: 0, lockedUntil: now + LOCK_MS } : { ...state, failures };
}

export const is_locked = (state: SignInLock, now: number): boolean => state.lockedUntil !== null && now < state.lockedUntil;

/** Whether "Giriş Yap" may be pressed. */
export function sign_in_enabled(identity: string, password: string, busy: boolean, locked: boolean): boolean {
  return identity.trim() !== '' && password.length >= 3 && !busy && !locked;
}

/** What `login` is sent: the identity trimmed and lower-cased, the password as typed. */
export const login_request = (identity: string, password: string) => ({ username: identity.trim().toLowerCase(), password });
