import { beforeAll, describe, expect, it } from 'vitest';
import { setup_translations } from '../../../i18n';
import { auth_error_key, is_reset_token_error } from './authErrors';

const failure = (status: number, code: string) => ({ status, data: { error: { code, message: 'x', details: [] } } });

describe('auth_error_key', () => {
  beforeAll(() => setup_translations());

  it.each([
    [{ status: 'FETCH_ERROR', error: 'TypeError: Failed to fetch' }, true, 'errors:serverUnreachableOnline'],
    [{ status: 'TIMEOUT_ERROR', error: 'timeout' }, false, 'errors:serverUnreachable'],
    [failure(401, 'INVALID_CREDENTIALS'), true, 'errors:INVALID_CREDENTIALS'],
    [failure(429, 'TOO_MANY_ATTEMPTS'), false, 'errors:TOO_MANY_ATTEMPTS'],
    [failure(409, 'GOOGLE_ALREADY_REGISTERED'), true, 'auth:fallback'],
    [failure(500, 'INTERNAL_ERROR'), true, 'auth:fallback'],
    [{ status: 'PARSING_ERROR', originalStatus: 502, data: '<html>', error: 'x' }, true, 'auth:fallback'],
    [{ status: 400, data: 'not json' }, true, 'auth:fallback'],
    [new Error('boom'), true, 'auth:fallback'],
  ])('%j (online %j) reads %s', (error, online, key) => {
    expect(auth_error_key(error, online, 'auth:fallback')).toBe(key);
  });

  it('tells the reset-token errors apart', () => {
    expect(['RESET_TOKEN_EXPIRED', 'RESET_TOKEN_USED', 'RESET_TOKEN_INVALID'].every((c) => is_reset_token_error(failure(410, c)))).toBe(true);
    expect(is_reset_token_error(failure(400, 'RESET_CODE_INVALID'))).toBe(false);
    expect(is_reset_token_error({ status: 'FETCH_ERROR' })).toBe(false);
  });
});
