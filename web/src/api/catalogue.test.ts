// Every operation of the catalogue against a recording loopback server: what goes over the wire
// (method, path, query, body, headers), what the operation yields, and which cache tags it
// provides or invalidates. The route list of brenvika-api must name the same operations with the
// same methods and paths.
import { readFileSync } from 'node:fs';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { vostApi } from '.';
// Families that keep their endpoints in their feature folder add them to the one API here.
import '../features/auth/api';
import { make_api_store, type ApiStore } from '../test/apiStore';
import { start_recording_server, type RecordingServer } from '../test/recordingServer';
import type { QueryCacheKey } from '@reduxjs/toolkit/query';
import { D, ROWS, type Row } from './catalogueRows';
import { TAG_TYPES, type TagType } from './vostApi';

// ---------------------------------------------------------------------------------------------
// Tags as text, and probes that tell which tags a mutation invalidated.

type Described = { type: string; id?: string | number };
const tag_text = (t: string | Described) => (typeof t === 'string' ? t : t.id === undefined ? t.type : `${t.type}:${t.id}`);
const sorted = (list: string[]) => [...new Set(list)].sort();

function parse_tag(text: string): TagType | { type: TagType; id: string } {
  const at = text.indexOf(':');
  return at < 0 ? (text as TagType) : { type: text.slice(0, at) as TagType, id: text.slice(at + 1) };
}

const refetched = new Set<string>();
const probeApi = vostApi.injectEndpoints({
  endpoints: (build) => ({
    tagProbe: build.query<number, string>({
      queryFn: (key) => {
        refetched.add(key);
        return { data: Date.now() };
      },
      providesTags: (_r, _e, key) => [parse_tag(key)],
    }),
  }),
});

/** What the probes saw invalidated: a whole type, or single ids of it. */
function invalidated_by_probes(): string[] {
  const whole = new Set([...refetched].filter((k) => !k.includes(':')));
  return sorted([...refetched].filter((k) => whole.has(k) || !whole.has(k.slice(0, k.indexOf(':')))));
}

// ---------------------------------------------------------------------------------------------

type AnyEndpoint = {
  initiate: (arg: unknown, options?: unknown) => unknown;
  useMutation?: unknown;
  useInfiniteQuery?: unknown;
};
const endpoint = (op: string) => (vostApi.endpoints as unknown as Record<string, AnyEndpoint>)[op]!;

let server: RecordingServer;
let store: ApiStore;
let current: Row;

beforeAll(async () => {
  server = await start_recording_server(() => ({ status: current.status ?? 200, body: 'reply' in current ? current.reply : { data: D } }));
  store = await make_api_store({
    serverUrl: `${server.origin}/`,
    auth: { token: 'tok-123', companyId: 'c1', activeCompanyId: 'c2' },
  });
  const universe = new Set<string>([...TAG_TYPES, ...ROWS.flatMap((r) => r.tags)]);
  await Promise.all([...universe].map((key) => store.dispatch(probeApi.endpoints.tagProbe.initiate(key))));
});

afterAll(async () => {
  await server?.close();
});


type Pending = { unwrap(): Promise<unknown>; unsubscribe?: () => void; reset?: () => void; queryCacheKey?: QueryCacheKey };

async function check(row: Row, kind: 'mutation' | 'infinite' | 'query', pending: Pending) {
  const result = await pending.unwrap();
  await Promise.all(store.dispatch(vostApi.util.getRunningQueriesThunk()));

  expect(server.requests).toHaveLength(1);
  const [sent] = server.requests;
  expect({ method: sent!.method, url: sent!.url }).toEqual({ method: row.method, url: `/api/v1${row.url}` });
  expect(sent!.headers['x-client-platform']).toBe('desktop');
  expect(sent!.headers.authorization).toBe('Bearer tok-123');
  expect(sent!.headers['x-active-company']).toBe('c2');
  if (row.body === 'multipart') {
    expect(sent!.headers['content-type']).toMatch(/^multipart\/form-data; boundary=/);
    expect(sent!.body).toMatch(/Content-Disposition: form-data; name="logo"; filename="logo"\r\nContent-Type: image\/png\r\n\r\nPNG\r\n/);
  } else if (row.body !== undefined) {
    expect(sent!.headers['content-type']).toBe('application/json');
    expect(JSON.parse(sent!.body)).toEqual(row.body);
  } else {
    expect(sent!.body).toBe('');
  }
  expect(result).toEqual('result' in row ? row.result : D);

  if (kind === 'mutation') {
    expect(invalidated_by_probes()).toEqual(sorted(row.tags));
  } else {
    const provided = store.getState().vostApi.provided.keys[pending.queryCacheKey!] ?? [];
    expect(sorted(provided.map(tag_text))).toEqual(sorted(row.tags));
    expect(refetched.size).toBe(0);
  }
}

describe('the catalogue', () => {
  it.each(ROWS.map((row, i) => [`${row.op} #${i}`, row] as const))('%s', async (_name, row) => {
    current = row;
    server.requests.length = 0;
    refetched.clear();
    const ep = endpoint(row.op);
    const kind = ep.useMutation ? 'mutation' : ep.useInfiniteQuery ? 'infinite' : 'query';

    const pending = store.dispatch(ep.initiate(row.arg) as never) as unknown as Pending;
    try {
      await check(row, kind, pending);
    } finally {
      // A failed row must not leave a subscription behind for later rows to refetch.
      pending.unsubscribe?.();
      pending.reset?.();
    }
  });

  it('covers every operation, each with the method and path brenvika-api routes', () => {
    const source = readFileSync(new URL('../../../api/src/catalogue.cpp', import.meta.url), 'utf8');
    const routes = new Map(
      [...source.matchAll(/\{"(\w+)", "([A-Z]+)", "([^"]+)"\}/g)].map(([, name, method, path]) => [name!, { method: method!, path: path! }]),
    );
    // Served by the service beside the catalogue, reached without the cache.
    for (const outside of ['streamNotifications', 'exportBackup', 'importBackup']) expect(routes.delete(outside)).toBe(true);

    const operations = Object.keys(vostApi.endpoints).filter((name) => name !== 'tagProbe');
    expect(sorted(operations)).toEqual(sorted([...routes.keys()]));
    expect(sorted(ROWS.map((r) => r.op))).toEqual(sorted(operations).filter((op, i, all) => all.indexOf(op) === i));

    for (const row of ROWS) {
      const route = routes.get(row.op)!;
      const pattern = new RegExp(`^${route.path.replace(/\{\w+\}/g, '[^/?]+').replace(/\/$/, '/?')}(\\?|$)`);
      expect({ op: row.op, method: row.method }).toEqual({ op: row.op, method: route.method });
      expect(row.url, row.op).toMatch(pattern);
    }
  });
});
