import { describe, expect, it, vi } from 'vitest';
import { fake_host } from '../../../test/fakeHost';
import { GoogleHandOffCancelled, GoogleHandOffError, start_google_hand_off } from './googleIdToken';

const t = (key: string) => `«${key}»`;
const pending = { code: '4/x', code_verifier: 'v'.repeat(64), redirect_uri: 'http://127.0.0.1:5/oauth2callback' };

async function started(host: ReturnType<typeof fake_host>) {
  await vi.waitFor(() => expect(host.commands()).toContain('start_google_id_login'));
}

describe('the Google hand-off', () => {
  it('exchanges the code of "google-login-success" for the ID token and stops listening', async () => {
    const host = fake_host({ start_google_id_login: true });
    const exchange = vi.fn(async () => ({ id_token: 'kimlik' }));
    const handOff = start_google_hand_off({ host, exchange, t });
    await started(host);
    host.emit('google-login-success', pending);
    await expect(handOff.idToken).resolves.toBe('kimlik');
    expect(exchange).toHaveBeenCalledWith(pending);
    expect(host.listenerCount('google-login-success') + host.listenerCount('google-login-error')).toBe(0);
    // A later event changes nothing.
    host.emit('google-login-error', { message: 'geç' });
  });

  it.each([
    ['an incomplete payload', () => ({ code: '4/x', code_verifier: 'v' }), async () => ({ id_token: 't' }), '«auth:googleIncompleteResponse»'],
    ['an answer without a token', () => pending, async () => ({}), '«auth:googleIncompleteResponse»'],
    [
      'a refused exchange',
      () => pending,
      async () => Promise.reject({ status: 401, data: { error: { code: 'GOOGLE_INVALID_TOKEN', message: 'Google oturumu doğrulanamadı.' } } }),
      'Google oturumu doğrulanamadı.',
    ],
    ['a failed exchange without a message', () => pending, async () => Promise.reject({ status: 'FETCH_ERROR' }), '«auth:googleAuthIncomplete»'],
  ])('fails on %s', async (_what, payload, exchange, message) => {
    const host = fake_host({ start_google_id_login: true });
    const handOff = start_google_hand_off({ host, exchange, t });
    await started(host);
    host.emit('google-login-success', payload());
    await expect(handOff.idToken).rejects.toEqual(new GoogleHandOffError(message));
  });

  it.each([
    [{ message: 'Google girişi iptal edildi.' }, 'Google girişi iptal edildi.'],
    [{}, '«auth:googleSignInFailedMessage»'],
  ])('takes the message of "google-login-error" %j', async (payload, message) => {
    const host = fake_host({ start_google_id_login: true });
    const handOff = start_google_hand_off({ host, exchange: async () => ({}), t });
    await started(host);
    host.emit('google-login-error', payload);
    await expect(handOff.idToken).rejects.toEqual(new GoogleHandOffError(message));
    expect(host.listenerCount('google-login-success')).toBe(0);
  });

  it.each([
    ['the command fails with a text', fake_host({ start_google_id_login: () => Promise.reject('Tarayıcı açılamadı: x') }), 'Tarayıcı açılamadı: x'],
    ['the command fails without one', fake_host({ start_google_id_login: () => Promise.reject(new Error('x')) }), '«auth:googleSignInStartFailed»'],
    ['there is no desktop', undefined, '«auth:googleSignInStartFailed»'],
  ])('fails to start when %s', async (_what, host, message) => {
    const handOff = start_google_hand_off({ host, exchange: async () => ({}), t });
    await expect(handOff.idToken).rejects.toEqual(new GoogleHandOffError(message));
    if (host) expect(host.listenerCount('google-login-error')).toBe(0);
  });

  it('drops its listeners when cancelled', async () => {
    const host = fake_host({ start_google_id_login: true });
    const handOff = start_google_hand_off({ host, exchange: async () => ({ id_token: 't' }), t });
    await started(host);
    handOff.cancel();
    await expect(handOff.idToken).rejects.toBeInstanceOf(GoogleHandOffCancelled);
    expect(host.listenerCount('google-login-success')).toBe(0);
    expect(host.listenerCount('google-login-error')).toBe(0);
  });
});
