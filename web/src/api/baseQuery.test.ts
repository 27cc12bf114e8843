// The base query against a loopback server: headers, answers read as text then JSON, the
// transport states, the request log and the end of a session on 401.
import type { ServerResponse } from 'node:http';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { BaseQueryApi } from '@reduxjs/toolkit/query';
import type { UnknownAction } from '@reduxjs/toolkit';
import { start_recording_server, type RecordingServer, type Responder } from '../test/recordingServer';
import { DEFAULT_API_BASE } from './address';
import { create_api_base_query, session_headers, type ApiRootState, type ApiSession } from './baseQuery';

let server: RecordingServer;
let lines: Array<[string, string]>;
let dispatched: UnknownAction[];

beforeAll(async () => {
  server = await start_recording_server();
});
afterAll(() => server?.close());
beforeEach(() => {
  server.requests.length = 0;
  lines = [];
  dispatched = [];
});

const SIGNED_IN: ApiSession = { token: 'tok', companyId: 'c1', activeCompanyId: null };

function api_for(state: ApiRootState): BaseQueryApi {
  const controller = new AbortController();
  return {
    signal: controller.signal,
    abort: () => controller.abort(),
    dispatch: ((action: UnknownAction) => dispatched.push(action)) as BaseQueryApi['dispatch'],
    getState: () => state,
    extra: undefined,
    endpoint: 'test',
    type: 'query',
  };
}

function run(
  url: string,
  {
    respond,
    auth = SIGNED_IN,
    serverUrl = server.origin,
    body,
    method,
    timeoutMs,
    fetchFn,
  }: {
    respond?: Responder;
    auth?: ApiSession;
    serverUrl?: string;
    body?: unknown;
    method?: string;
    timeoutMs?: number;
    fetchFn?: (input: RequestInfo, init?: RequestInit) => Promise<Response>;
  } = {},
) {
  if (respond) server.respond = respond;
  const query = create_api_base_query({ log: (level, message) => lines.push([level, message]), timeoutMs, fetchFn });
  return query({ url, method, body }, api_for({ auth, connection: { serverUrl } }), {});
}

const ms = /\(\d+\.\d{2}ms\)$/;

describe('headers', () => {
  it.each<[string, ApiSession, Record<string, string>]>([
    ['signed out', { token: null, companyId: null, activeCompanyId: null }, { 'X-Client-Platform': 'desktop' }],
    ['own company', { token: 't', companyId: 'c1', activeCompanyId: null }, { 'X-Client-Platform': 'desktop', Authorization: 'Bearer t' }],
    ['own company chosen', { token: 't', companyId: 'c1', activeCompanyId: 'c1' }, { 'X-Client-Platform': 'desktop', Authorization: 'Bearer t' }],
    ['a branch', { token: 't', companyId: 'c1', activeCompanyId: 'c7' }, { 'X-Client-Platform': 'desktop', Authorization: 'Bearer t', 'X-Active-Company': 'c7' }],
  ])('%s', async (_name, auth, expected) => {
    expect(session_headers(auth)).toEqual(expected);
    await run('/auth/me', { auth, respond: () => ({ body: { data: 1 } }) });
    const sent = server.requests[0]!.headers;
    expect({
      platform: sent['x-client-platform'],
      authorization: sent.authorization,
      active: sent['x-active-company'],
    }).toEqual({ platform: 'desktop', authorization: expected.Authorization, active: expected['X-Active-Company'] });
  });
});

describe('answers', () => {
  it.each([
    ['JSON', { body: { data: { id: 1 } } }, { data: { id: 1 } }],
    ['an empty body', { status: 204 }, null],
    ['text that is not JSON', { body: 'merhaba', headers: { 'Content-Type': 'application/json' } }, 'merhaba'],
  ])('%s', async (_name, reply, expected) => {
    const answer = await run('/x', { respond: () => reply });
    expect(answer.data).toEqual(expected);
    expect(lines).toEqual([
      ['info', `📡 /x -> ${server.origin}/api/v1/x [source=connection]`],
      ['info', expect.stringMatching(new RegExp(`^OK - ${server.origin}/api/v1/x ${ms.source}`))],
    ]);
  });

  it('hands a failed answer on with its status and body, text kept as text', async () => {
    const envelope = { error: { code: 'NOT_FOUND', message: 'Yok', details: [] } };
    let answer = await run('/y', { respond: () => ({ status: 404, body: envelope }) });
    expect(answer.error).toEqual({ status: 404, data: envelope });
    expect(lines[1]).toEqual(['error', expect.stringMatching(new RegExp(`^${JSON.stringify(envelope).replace(/[{}[\]]/g, '\\$&')} - ${server.origin}/api/v1/y ${ms.source}`))]);

    lines = [];
    answer = await run('/y', { respond: () => ({ status: 502, body: '<h1>Bad gateway</h1>' }) });
    expect(answer.error).toEqual({ status: 502, data: '<h1>Bad gateway</h1>' });
    expect(lines[1]![1]).toMatch(/^<h1>Bad gateway<\/h1> - /);

    lines = [];
    answer = await run('/y', { respond: () => ({ status: 500 }) });
    expect(answer.error).toEqual({ status: 500, data: null });
    expect(lines[1]![1]).toMatch(new RegExp(`^500 - ${server.origin}/api/v1/y `));
  });

  it('sends JSON bodies as JSON and resolves the base anew for each request', async () => {
    const other = await start_recording_server(() => ({ body: { data: 'other' } }));
    try {
      await run('/auth/login', { method: 'POST', body: { username: 'ş' }, respond: () => ({ body: { data: 1 } }) });
      const answer = await run('/auth/login', { method: 'POST', body: { username: 'ş' }, serverUrl: `${other.origin.replace('http://', '')}/api` });
      expect(answer.data).toEqual({ data: 'other' });
      for (const sent of [server.requests[0]!, other.requests[0]!]) {
        expect(sent.url).toBe('/api/v1/auth/login');
        expect(sent.headers['content-type']).toBe('application/json');
        expect(sent.body).toBe('{"username":"ş"}');
      }
    } finally {
      await other.close();
    }
  });

  it('goes to the default address, logged as such, when none is stored', async () => {
    const seen: string[] = [];
    const fetchFn = async (input: RequestInfo) => {
      seen.push(typeof input === 'string' ? input : input.url);
      return new Response('{"data":1}', { status: 200 });
    };
    await run('/auth/status', { serverUrl: '', fetchFn });
    expect(seen).toEqual([`${DEFAULT_API_BASE}/auth/status`]);
    expect(lines[0]).toEqual(['info', `📡 /auth/status -> ${DEFAULT_API_BASE}/auth/status [source=env_or_fallback]`]);
  });
});

describe('transport states', () => {
  it('FETCH_ERROR when nothing listens', async () => {
    const closed = await start_recording_server();
    const origin = closed.origin;
    await closed.close();
    const answer = await run('/auth/me', { serverUrl: origin });
    expect(answer.error).toMatchObject({ status: 'FETCH_ERROR', error: expect.stringContaining('fetch failed') });
    expect(lines.at(-1)).toEqual(['error', expect.stringMatching(new RegExp(`^FETCH_ERROR - TypeError: fetch failed - ${origin}/api/v1/auth/me ${ms.source}`))]);
  });

  it('a blocked request is told as a likely CORS or network block', async () => {
    const fetchFn = () => Promise.reject(new TypeError('Failed to fetch'));
    const answer = await run('/auth/me', { fetchFn });
    expect(answer.error).toMatchObject({ status: 'FETCH_ERROR' });
    expect(lines.at(-1)).toEqual(['error', `Likely CORS/network block - origin=unknown-origin request=${server.origin}/api/v1/auth/me`]);
  });

  it('TIMEOUT_ERROR when the answer takes longer than the time-out', async () => {
    const held: ServerResponse[] = [];
    const answer = await run('/slow', { timeoutMs: 150, respond: () => (res: ServerResponse) => void held.push(res) });
    expect(answer.error).toMatchObject({ status: 'TIMEOUT_ERROR' });
    expect(lines.at(-1)![1]).toMatch(/^TIMEOUT_ERROR - .* - http:\/\/127\.0\.0\.1:\d+\/api\/v1\/slow \(\d+\.\d{2}ms\)$/);
    for (const res of held) res.destroy();
  });

  it('PARSING_ERROR when the body breaks off', async () => {
    const answer = await run('/cut', {
      respond: () => (res: ServerResponse) => {
        res.writeHead(200, { 'Content-Type': 'application/json', 'Content-Length': '100' });
        res.write('{"data":');
        setTimeout(() => res.destroy(), 20);
      },
    });
    expect(answer.error).toMatchObject({ status: 'PARSING_ERROR', originalStatus: 200 });
  });

  it('logs a request that could not be sent and passes the failure on', async () => {
    await expect(run('/bad', { method: 'POST', body: { n: 10n } })).rejects.toThrow(/BigInt/);
    expect(lines.at(-1)).toEqual(['error', expect.stringMatching(new RegExp(`^Network/exception - ${server.origin}/api/v1/bad - TypeError: .*BigInt.* \\| stack: `))]);
    expect(server.requests).toEqual([]);
  });
});

describe('401', () => {
  it.each([
    ['with a token: the session ends', SIGNED_IN, true],
    ['without a token (a wrong password): handed to the screen', { token: null, companyId: null, activeCompanyId: null }, false],
  ])('%s', async (_name, auth, ends) => {
    const body = { error: { code: 'UNAUTHORIZED', message: 'Oturum süresi doldu', details: [] } };
    const answer = await run('/auth/me', { auth, respond: () => ({ status: 401, body }) });
    expect(answer.error).toEqual({ status: 401, data: body });
    expect(dispatched).toEqual(ends ? [{ type: 'auth/sessionEnded', payload: undefined }] : []);
    expect(lines.some(([level, m]) => level === 'info' && m === 'Unauthorized - /auth/me - dispatching sessionEnded')).toBe(ends);
  });
});
