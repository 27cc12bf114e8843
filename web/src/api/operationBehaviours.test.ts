// The operations that do more than one request and one answer: optimistic writes with undo, the
// preferences mirror, paged lists, answers written into other cached answers, cache lifetimes.
import type { ServerResponse } from 'node:http';
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { make_api_store } from '../test/apiStore';
import { start_recording_server, type RecordedRequest, type RecordingServer, type Reply } from '../test/recordingServer';
import { sessionEnded, sessionStarted, setActiveCompany } from '../store/slices/auth';
import { preferencesOf } from '../store/slices/preferences';
import { accountsApi } from '../features/accounts';
import { preferencesApi } from './endpoints/preferences';
import { distinct_tags, transaction_tags, transactionsApi } from '../features/transactions';
import { workshopsApi } from '../features/workshops';
import { vostApi } from './vostApi';

let server: RecordingServer;
let routes: Record<string, (r: RecordedRequest) => Reply | ((res: ServerResponse) => void)>;

beforeAll(async () => {
  server = await start_recording_server((r) => {
    const key = `${r.method} ${r.url.replace(/^\/api\/v1/, '')}`;
    const route = routes[key];
    return route ? route(r) : { status: 500, body: { error: { code: 'UNEXPECTED', message: key } } };
  });
});
afterAll(() => server?.close());
afterEach(() => {
  server.requests.length = 0;
  vi.useRealTimers();
});

const signed_in = (preferences = {}) =>
  make_api_store({ serverUrl: server.origin, auth: { token: 'tok', companyId: 'c1', activeCompanyId: null }, preferences });

const settle = (store: Awaited<ReturnType<typeof signed_in>>) => Promise.all(store.dispatch(vostApi.util.getRunningQueriesThunk()));

describe('answers written into other cached answers', () => {
  it('toggleNotificationMute puts the new state into the cached account at once', async () => {
    routes = {
      'GET /accounts/a1': () => ({ body: { data: { id: 'a1', name: 'Ali', notifications_muted: false } } }),
      'POST /accounts/a1/notification-mute': () => ({ body: { data: { notifications_muted: true } } }),
    };
    const store = await signed_in();
    const account = store.dispatch(accountsApi.endpoints.getAccount.initiate('a1'));
    await account;
    // Answered before the refetch that the invalidation starts.
    routes['GET /accounts/a1'] = () => (res) => setTimeout(() => res.end('{"data":{"id":"a1","name":"Ali","notifications_muted":true}}'), 300);
    await store.dispatch(accountsApi.endpoints.toggleNotificationMute.initiate('a1')).unwrap();
    expect(accountsApi.endpoints.getAccount.select('a1')(store.getState()).data).toEqual({ id: 'a1', name: 'Ali', notifications_muted: true });
    account.unsubscribe();
    await settle(store);
  });
});

describe('deactivateWorkshop', () => {
  const workshops = [{ id: 'w1', name: 'Hasan Usta' }, { id: 'w2', name: 'Mehmet Usta' }];

  it.each([
    ['accepted', 200, [{ id: 'w2', name: 'Mehmet Usta' }]],
    ['refused: the workshop comes back', 409, workshops],
  ])('%s', async (_name, status, after) => {
    let release!: () => void;
    routes = {
      'GET /workshops?include_inactive=false': () => ({ body: { data: workshops } }),
      'GET /workshops?include_inactive=true': () => ({ body: { data: workshops } }),
      'POST /workshops/w1/deactivate': () => (res) => {
        release = () => {
          res.writeHead(status, { 'Content-Type': 'application/json' });
          res.end(status === 200 ? '{"data":null}' : '{"error":{"code":"CONFLICT","message":"Açık bakiye var","details":[]}}');
        };
      },
    };
    const store = await signed_in();
    await store.dispatch(workshopsApi.endpoints.listWorkshops.initiate());
    await store.dispatch(workshopsApi.endpoints.listWorkshops.initiate({ include_inactive: true }));
    // Later answers of the list after the invalidation: as the service would give them.
    routes['GET /workshops?include_inactive=false'] = () => ({ body: { data: after } });

    const deactivation = store.dispatch(workshopsApi.endpoints.deactivateWorkshop.initiate('w1'));
    const active = () => workshopsApi.endpoints.listWorkshops.select()(store.getState()).data;
    const all = () => workshopsApi.endpoints.listWorkshops.select({ include_inactive: true })(store.getState()).data;
    await vi.waitFor(() => expect(server.requests.some((r) => r.method === 'POST')).toBe(true));
    expect(active()).toEqual([{ id: 'w2', name: 'Mehmet Usta' }]);
    expect(all()).toEqual(workshops);

    release();
    const outcome = await deactivation;
    expect('error' in outcome).toBe(status !== 200);
    expect(active()).toEqual(after);
    await settle(store);
    expect(active()).toEqual(after);
  });
});

describe('user preferences', () => {
  it('signed out: no request; reads the mirror, writes into it', async () => {
    const store = await make_api_store({ serverUrl: server.origin, preferences: { theme_mode: 'dark' } });
    const read = store.dispatch(preferencesApi.endpoints.getUserPreferences.initiate());
    expect(await read.unwrap()).toEqual({ theme_mode: 'dark' });
    expect(await store.dispatch(preferencesApi.endpoints.updateUserPreferences.initiate({ ui_scale: 'large' })).unwrap()).toEqual({ ui_scale: 'large' });
    expect(preferencesOf(store.getState().preferences)).toEqual({ theme_mode: 'dark', ui_scale: 'large' });
    expect(preferencesApi.endpoints.getUserPreferences.select()(store.getState()).data).toEqual({ theme_mode: 'dark', ui_scale: 'large' });
    expect(server.requests).toEqual([]);
    read.unsubscribe();
  });

  it('signed in: the answer replaces the mirror; a write shows at once and merges the answer', async () => {
    let release!: () => void;
    routes = {
      'GET /user/preferences': () => ({ body: { data: { theme_mode: 'light', timezone: 'Europe/Istanbul' } } }),
      'PUT /user/preferences': (r) => (res) => {
        release = () => res.end(JSON.stringify({ data: { ...JSON.parse(r.body), updated_at: 'now' } }));
      },
    };
    const store = await signed_in({ stale: true });
    const read = store.dispatch(preferencesApi.endpoints.getUserPreferences.initiate());
    await read;
    expect(preferencesOf(store.getState().preferences)).toEqual({ theme_mode: 'light', timezone: 'Europe/Istanbul' });

    const write = store.dispatch(preferencesApi.endpoints.updateUserPreferences.initiate({ theme_mode: 'dark' }));
    await vi.waitFor(() => expect(server.requests.some((r) => r.method === 'PUT')).toBe(true));
    expect(preferencesApi.endpoints.getUserPreferences.select()(store.getState()).data).toEqual({ theme_mode: 'dark', timezone: 'Europe/Istanbul' });
    expect(preferencesOf(store.getState().preferences)).toEqual({ theme_mode: 'dark', timezone: 'Europe/Istanbul' });
    release();
    await write;
    expect(preferencesOf(store.getState().preferences)).toEqual({ theme_mode: 'dark', timezone: 'Europe/Istanbul', updated_at: 'now' });
    read.unsubscribe();
  });

  it('a refused write takes the change back out of the cached answer', async () => {
    routes = {
      'GET /user/preferences': () => ({ body: { data: { theme_mode: 'light' } } }),
      'PUT /user/preferences': () => ({ status: 400, body: { error: { code: 'VALIDATION', message: 'Geçersiz', details: [] } } }),
    };
    const store = await signed_in();
    const read = store.dispatch(preferencesApi.endpoints.getUserPreferences.initiate());
    await read;
    const outcome = await store.dispatch(preferencesApi.endpoints.updateUserPreferences.initiate({ theme_mode: 'neon' }));
    expect(outcome.error).toMatchObject({ status: 400 });
    expect(preferencesApi.endpoints.getUserPreferences.select()(store.getState()).data).toEqual({ theme_mode: 'light' });
    read.unsubscribe();
  });
  it('writes after a failed read and a refused write patch the mirror only', async () => {
    let refuse = true;
    routes = {
      'GET /user/preferences': () => ({ status: 503, body: { error: { code: 'BUSY', message: 'Meşgul', details: [] } } }),
      'PUT /user/preferences': () =>
        refuse ? { status: 503, body: { error: { code: 'BUSY', message: 'Meşgul', details: [] } } } : { body: { data: { ui_font: 'roboto' } } },
    };
    const store = await signed_in();
    const read = store.dispatch(preferencesApi.endpoints.getUserPreferences.initiate());
    await read;
    expect((await store.dispatch(preferencesApi.endpoints.updateUserPreferences.initiate({ ui_font: 'outfit' }))).error).toBeDefined();
    refuse = false;
    await store.dispatch(preferencesApi.endpoints.updateUserPreferences.initiate({ ui_font: 'roboto' })).unwrap();
    expect(preferencesOf(store.getState().preferences)).toEqual({ ui_font: 'roboto' });
    read.unsubscribe();
  });
});

describe('paged lists', () => {
  it('account notes: a full page of 20 has a next page 20 further on', async () => {
    const notes = (from: number, n: number) => Array.from({ length: n }, (_, i) => ({ id: `o${from + i}` }));
    routes = {
      'GET /accounts/a1/notes?limit=20&offset=0': () => ({ body: { data: { notes: notes(0, 20) } } }),
      'GET /accounts/a1/notes?limit=20&offset=20': () => ({ body: { data: { notes: notes(20, 3) } } }),
    };
    const store = await signed_in();
    const sub = store.dispatch(accountsApi.endpoints.listAccountNotes.initiate('a1'));
    await sub;
    const state = () => accountsApi.endpoints.listAccountNotes.select('a1')(store.getState());
    expect(state().hasNextPage).toBe(true);
    await store.dispatch(accountsApi.endpoints.listAccountNotes.initiate('a1', { direction: 'forward' }));
    expect(state().data?.pageParams).toEqual([0, 20]);
    expect(state().data?.pages.flatMap((p) => p.notes)).toHaveLength(23);
    expect(state().hasNextPage).toBe(false);
    sub.unsubscribe();
  });

  it('product kinds: the next offset follows meta while it is below the total', async () => {
    const page = (offset: number, n: number) => ({
      body: { data: Array.from({ length: n }, (_, i) => ({ id: `k${offset + i}` })), meta: { total: 120, limit: 50, offset } },
    });
    routes = {
      'GET /product-kinds?limit=50&offset=0&q=al': () => page(0, 50),
      'GET /product-kinds?limit=50&offset=50&q=al': () => page(50, 50),
      'GET /product-kinds?limit=50&offset=100&q=al': () => page(100, 20),
    };
    const store = await signed_in();
    const sub = store.dispatch(transactionsApi.endpoints.listProductKinds.initiate(' al '));
    await sub;
    const state = () => transactionsApi.endpoints.listProductKinds.select(' al ')(store.getState());
    while (state().hasNextPage) {
      await store.dispatch(transactionsApi.endpoints.listProductKinds.initiate(' al ', { direction: 'forward' }));
    }
    expect(state().data?.pageParams).toEqual([0, 50, 100]);
    expect(server.requests).toHaveLength(3);
    sub.unsubscribe();
  });
});

describe('cache lifetimes', () => {
  it.each([
    ['an answer is dropped 60 s after its last use', () => accountsApi.endpoints.getAccount, 'a9', 60],
    ['the preferences stay 300 s', () => preferencesApi.endpoints.getUserPreferences, undefined, 300],
  ])('%s', async (_name, endpoint, arg, seconds) => {
    routes = {
      'GET /accounts/a9': () => ({ body: { data: { id: 'a9' } } }),
      'GET /user/preferences': () => ({ body: { data: {} } }),
    };
    const store = await signed_in();
    const ep = endpoint() as typeof accountsApi.endpoints.getAccount;
    const sub = store.dispatch(ep.initiate(arg as string));
    await sub;
    vi.useFakeTimers();
    sub.unsubscribe();
    const cached = () => ep.select(arg as string)(store.getState()).status;
    vi.advanceTimersByTime(seconds * 1000 - 1000);
    expect(cached()).toBe('fulfilled');
    vi.advanceTimersByTime(2000);
    expect(cached()).toBe('uninitialized');
  });
});

describe('transaction tags', () => {
  it('a bulk of three transactions for two accounts names each account once', () => {
    const tags = distinct_tags(['a1', 'a2', 'a1'].flatMap((id) => transaction_tags(id)));
    const text = tags.map((t) => (typeof t === 'string' ? t : `${t.type}:${t.id}`));
    expect(text.filter((t) => /a[12]$/.test(t)).sort()).toEqual([
      'Account:BALANCE_a1', 'Account:BALANCE_a2', 'Account:SUMMARY_a1', 'Account:SUMMARY_a2', 'Account:a1', 'Account:a2',
    ]);
    expect(new Set(text).size).toBe(text.length);
  });
});

describe('cache resets', () => {
  it('every cached answer goes at the start and end of a session and when the viewed company changes', async () => {
    routes = { 'GET /accounts/a1': () => ({ body: { data: { id: 'a1' } } }) };
    const store = await signed_in();
    for (const action of [setActiveCompany('branch-2'), setActiveCompany(null), sessionEnded(), sessionStarted({ token: 'tok2', companyId: 'c1' })]) {
      const sub = store.dispatch(accountsApi.endpoints.getAccount.initiate('a1'));
      await sub;
      expect(Object.keys(store.getState().vostApi.queries)).toHaveLength(1);
      store.dispatch(action);
      expect(store.getState().vostApi.queries).toEqual({});
      sub.unsubscribe();
    }
  });
});
