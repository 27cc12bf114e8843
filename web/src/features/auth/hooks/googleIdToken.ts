// Google sign-in through the desktop: the host opens the provider's page in the browser and
// hands back an authorisation code in "google-login-success" (or a message in
// "google-login-error"); the service turns the code into an ID token.
import { error_message } from '../../../api/errors';
import type { VostHost } from '../../../host/vostHost';

export interface PendingExchange {
  code: string;
  code_verifier: string;
  redirect_uri: string;
}

/** A hand-off that ended without an ID token; `message` is the text to show. */
export class GoogleHandOffError extends Error {
  override name = 'GoogleHandOffError';
}

/** The attempt was dropped (the screen was left, or a newer attempt began). */
export class GoogleHandOffCancelled extends Error {
  override name = 'GoogleHandOffCancelled';
}

export interface GoogleHandOffDeps {
  host: VostHost | undefined;
  /** `googleDesktopExchange`: the service's answer, or a thrown request error. */
  exchange: (pending: PendingExchange) => Promise<unknown>;
  t: (key: string) => string;
}

export interface GoogleHandOff {
  idToken: Promise<string>;
  /** Removes the listeners; the promise then rejects with GoogleHandOffCancelled. */
  cancel(): void;
}

const text = (value: unknown): string | null => (typeof value === 'string' && value.trim() !== '' ? value : null);

function pending_of(payload: unknown): PendingExchange | null {
  if (typeof payload !== 'object' || payload === null) return null;
  const p = payload as Record<string, unknown>;
  const code = text(p.code);
  const code_verifier = text(p.code_verifier);
  const redirect_uri = text(p.redirect_uri);
  return code && code_verifier && redirect_uri ? { code, code_verifier, redirect_uri } : null;
}

/** Starts one hand-off; the first outcome wins and removes both listeners. */
export function start_google_hand_off({ host, exchange, t }: GoogleHandOffDeps): GoogleHandOff {
  let settled = false;
  const unlisteners: Array<() => void> = [];
  let resolve!: (token: string) => void;
  let reject!: (error: Error) => void;
  const idToken = new Promise<string>((res, rej) => {
    resolve = res;
    reject = rej;
  });

  const finish = (outcome: { token: string } | { error: Error }) => {
    if (settled) return;
    settled = true;
    for (const off of unlisteners.splice(0)) off();
    if ('token' in outcome) resolve(outcome.token);
    else reject(outcome.error);
  };
  const fail = (message: string) => finish({ error: new GoogleHandOffError(message) });

  const on_success = async (payload: unknown) => {
    const pending = pending_of(payload);
    if (!pending) return fail(t('auth:googleIncompleteResponse'));
    try {
      const answer = await exchange(pending);
      const token = text((answer as { id_token?: unknown } | null)?.id_token);
      if (token) finish({ token });
      else fail(t('auth:googleIncompleteResponse'));
    } catch (error) {
      fail(error_message(error, t('auth:googleAuthIncomplete')));
    }
  };
  const on_error = (payload: unknown) => {
    fail(text((payload as { message?: unknown } | null)?.message) ?? t('auth:googleSignInFailedMessage'));
  };

  void (async () => {
    try {
      if (!host) throw new Error('no desktop host');
      const offs = await Promise.all([
        host.listen('google-login-success', (e) => void on_success(e.payload)),
        host.listen('google-login-error', (e) => on_error(e.payload)),
      ]);
      if (settled) return offs.forEach((off) => off());
      unlisteners.push(...offs);
      await host.invoke('start_google_id_login');
    } catch (error) {
      fail(text(error) ?? t('auth:googleSignInStartFailed'));
    }
  })();

  return {
    idToken,
    cancel: () => finish({ error: new GoogleHandOffCancelled('cancelled') }),
  };
}
