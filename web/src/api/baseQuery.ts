// Every catalogue request goes through here: the base is resolved anew each time from the stored
// address, the session's headers are added, the answer is read as text and then as JSON, and the
// request is written to the request log. A 401 to a request that carried a token ends the session.
import { fetchBaseQuery, type BaseQueryFn, type FetchBaseQueryMeta } from '@reduxjs/toolkit/query';
import { native_log } from '../host/consoleForwarding';
import type { LogLevel } from '../host/vostHost';
import { resolve_api_base } from './address';
import type { ApiError } from './errors';
import { sessionEnded, type ApiRootState, type ApiSession } from './session';

export type { ApiRootState, ApiSession };

/** A request relative to the base: the path with its query, the method and the body. */
export interface ApiRequest {
  url: string;
  method?: string;
  body?: unknown;
}

export type ApiMeta = FetchBaseQueryMeta;

export const REQUEST_TIMEOUT_MS = 30_000;
export const CLIENT_PLATFORM = 'desktop';

/** An empty body is null; JSON is parsed; anything else is kept as text. */
export async function read_body(response: Response): Promise<unknown> {
  const text = await response.text();
  if (text === '') return null;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return text;
  }
}

/** The headers of a request in `session`. */
export function session_headers(session: ApiSession | undefined): Record<string, string> {
  const headers: Record<string, string> = { 'X-Client-Platform': CLIENT_PLATFORM };
  if (session?.token) headers.Authorization = `Bearer ${session.token}`;
  const active = session?.activeCompanyId;
  if (active && active !== session?.companyId) headers['X-Active-Company'] = active;
  return headers;
}

function join(base: string, path: string): string {
  if (path === '') return base;
  return path.startsWith('/') || path.startsWith('?') ? `${base}${path}` : `${base}/${path}`;
}

function describe_payload(data: unknown): string {
  if (typeof data === 'string') return data;
  try {
    return JSON.stringify(data) ?? String(data);
  } catch {
    return '[unserializable error payload]';
  }
}

function describe_error(error: ApiError): string {
  if ('error' in error && error.error) return `${error.status} - ${error.error}`;
  if (error.data !== undefined && error.data !== null) return describe_payload(error.data);
  return String(error.status);
}

function describe_exception(value: unknown): string {
  if (value instanceof Error) {
    return `${value.name}: ${value.message}${value.stack ? ` | stack: ${value.stack}` : ''}`;
  }
  if (typeof value === 'string') return value;
  try {
    return JSON.stringify(value) ?? String(value);
  } catch {
    return String(value);
  }
}

function page_origin(): string {
  try {
    const origin = globalThis.location?.origin;
    return origin && origin !== 'null' ? origin : 'unknown-origin';
  } catch {
    return 'unknown-origin';
  }
}

const elapsed = (since: number) => (performance.now() - since).toFixed(2);

/** Where the request log goes: the native log inside the desktop window. */
export type RequestLog = (level: LogLevel, message: string) => void;

export interface BaseQueryOptions {
  log?: RequestLog;
  timeoutMs?: number;
  fetchFn?: (input: RequestInfo, init?: RequestInit) => Promise<Response>;
}

export type ApiBaseQuery = BaseQueryFn<string | ApiRequest, unknown, ApiError, object, ApiMeta>;

export function create_api_base_query(options: BaseQueryOptions = {}): ApiBaseQuery {
  const log = options.log ?? native_log;
  const raw = fetchBaseQuery({
    timeout: options.timeoutMs ?? REQUEST_TIMEOUT_MS,
    responseHandler: read_body,
    ...(options.fetchFn ? { fetchFn: options.fetchFn } : {}),
  });

  return async (args, api, extra) => {
    const request: ApiRequest = typeof args === 'string' ? { url: args } : args;
    const state = api.getState() as ApiRootState;
    const { base, source } = resolve_api_base(state.connection?.serverUrl);
    const address = join(base, request.url);
    const headers = session_headers(state.auth);
    const tokenSent = 'Authorization' in headers;

    log('info', `📡 ${request.url} -> ${address} [source=${source}]`);
    const started = performance.now();
    let result: Awaited<ReturnType<typeof raw>>;
    try {
      result = await raw(
        {
          url: address,
          method: request.method ?? 'GET',
          headers,
          ...(request.body !== undefined ? { body: request.body } : {}),
        },
        api,
        extra,
      );
    } catch (exception) {
      log('error', `Network/exception - ${address} - ${describe_exception(exception)}`);
      throw exception;
    }

    if (result.error) {
      const error = result.error as ApiError;
      log('error', `${describe_error(error)} - ${address} (${elapsed(started)}ms)`);
      if (error.status === 'FETCH_ERROR' && /failed to fetch|cors/i.test(error.error)) {
        log('error', `Likely CORS/network block - origin=${page_origin()} request=${address}`);
      }
      if (error.status === 401 && tokenSent) {
        log('info', `Unauthorized - ${request.url} - dispatching sessionEnded`);
        api.dispatch(sessionEnded());
      }
      return { error, meta: result.meta };
    }
    log('info', `OK - ${address} (${elapsed(started)}ms)`);
    return { data: result.data, meta: result.meta };
  };
}

export const api_base_query = create_api_base_query();
