import { describe, expect, it } from 'vitest';
import { DEFAULT_API_BASE, normalize_api_base, resolve_api_base, service_origin } from './address';
import { error_message } from './errors';

describe('normalize_api_base', () => {
  it.each([
    ['localhost:8894', 'http://localhost:8894/api/v1'],
    ['localhost:8894/', 'http://localhost:8894/api/v1'],
    ['127.0.0.1/api', 'http://127.0.0.1/api/v1'],
    ['http://localhost/api/v1/?x=1#y', 'http://localhost/api/v1'],
    ['  HTTPS://Example.com:8443//  ', 'https://example.com:8443/api/v1'],
    ['https://example.com/base', 'https://example.com/base/api/v1'],
    ['https://example.com/base/api///', 'https://example.com/base/api/v1'],
    ['192.168.1.10:8894', 'http://192.168.1.10:8894/api/v1'],
    ['http://[::1]:8894', 'http://[::1]:8894/api/v1'],
  ])('%j → %s', (input, expected) => {
    expect(normalize_api_base(input)).toBe(expected);
  });

  it.each([[''], ['   '], ['http://'], ['http://exa mple.com'], [null], [42]])('%j is no address', (input) => {
    expect(normalize_api_base(input)).toBeNull();
  });
});

describe('resolve_api_base', () => {
  it('takes the stored address when it normalises, else the default with its source', () => {
    expect(resolve_api_base('localhost:8894/')).toEqual({ base: 'http://localhost:8894/api/v1', source: 'connection' });
    for (const stored of ['', null, undefined, '  ']) {
      expect(resolve_api_base(stored)).toEqual({ base: DEFAULT_API_BASE, source: 'env_or_fallback' });
    }
    expect(DEFAULT_API_BASE).toMatch(/^https:\/\/[^/]+\/api\/v1$/);
  });

  it('finds the service origin under an address', () => {
    expect(service_origin('http://10.0.0.5:8894/api/v1')).toBe('http://10.0.0.5:8894');
    expect(service_origin('http://10.0.0.5:8894/api/v1/')).toBe('http://10.0.0.5:8894');
    expect(service_origin('http://10.0.0.5:8894')).toBe('http://10.0.0.5:8894');
  });
});

describe('error_message', () => {
  const body = (error: unknown) => ({ status: 400, data: { error } });
  it.each([
    ['detail messages, empty ones left out', body({ message: 'm', details: [{ message: 'a' }, {}, { message: '' }, { message: 'b' }] }), 'a, b'],
    ['the message without usable details', body({ message: 'Geçersiz', details: [{ field: 'x' }] }), 'Geçersiz'],
    ['the message', body({ code: 'X', message: 'Kayıt bulunamadı' }), 'Kayıt bulunamadı'],
    ['an error value', new Error('kaput'), 'kaput'],
    ['a transport failure', { status: 'FETCH_ERROR', error: 'TypeError: Failed to fetch' }, 'Hata!'],
    ['a text body', { status: 502, data: '<html>Bad gateway</html>' }, 'Hata!'],
    ['nothing at all', undefined, 'Hata!'],
  ])('%s', (_name, error, expected) => {
    expect(error_message(error, 'Hata!')).toBe(expected);
  });

  it('falls back to the general failure text', () => {
    expect(error_message(null)).toBe('İşlem başarısız oldu.');
  });
});
