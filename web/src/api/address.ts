// Which service the interface talks to: the stored address when there is one, else the default
// address of the build.

export const API_PATH = '/api/v1';
/** The service on this computer; a build may move it (VITE_LOCAL_API_URL, for tests). */
export const LOCAL_API_BASE: string = (import.meta.env.VITE_LOCAL_API_URL as string | undefined) || 'http://localhost:8894/api/v1';
/** The cloud service; a build may name another one with VITE_API_URL. */
const CLOUD_API_URL: string = (import.meta.env.VITE_API_URL as string | undefined) || 'https://api.brenvika.app/api/v1';

export type ApiBaseSource = 'connection' | 'env_or_fallback';

/**
 * A service address in its one written form: scheme, host, port and a path that ends in
 * "/api/v1", without a query, a fragment or a final slash. Null when the text is no address.
 */
export function normalize_api_base(input: unknown): string | null {
  if (typeof input !== 'string') return null;
  const text = input.trim();
  if (text === '') return null;
  const withScheme = /^https?:\/\//i.test(text) ? text : `http://${text}`;
  let url: URL;
  try {
    url = new URL(withScheme);
  } catch {
    return null;
  }
  const path = url.pathname.replace(/\/+$/, '');
  if (path === '') url.pathname = API_PATH;
  else if (path.endsWith(API_PATH)) url.pathname = path;
  else if (path.endsWith('/api')) url.pathname = `${path}/v1`;
  else url.pathname = `${path}${API_PATH}`;
  url.search = '';
  url.hash = '';
  return url.toString().replace(/\/+$/, '');
}

export const DEFAULT_API_BASE: string = normalize_api_base(CLOUD_API_URL) ?? (normalize_api_base(LOCAL_API_BASE) as string);

/** The base every request goes to, and where it came from. */
export function resolve_api_base(serverUrl: string | null | undefined): { base: string; source: ApiBaseSource } {
  const stored = normalize_api_base(serverUrl);
  return stored ? { base: stored, source: 'connection' } : { base: DEFAULT_API_BASE, source: 'env_or_fallback' };
}

/** The service's origin part: the address without its "/api/v1" (the health check lives there). */
export function service_origin(address: string): string {
  return address.replace(/\/api\/v1\/?$/, '');
}
