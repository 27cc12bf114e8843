import { configureStore, createListenerMiddleware } from '@reduxjs/toolkit';
import { describe, expect, it } from 'vitest';
import { DEFAULT_API_BASE } from '../../api/address';
import type { Edition } from '../../edition';
import {
  CONNECTION_STORAGE_KEY,
  create_connection_reducer,
  initial_connection_state,
  setConnectionMode,
  setServerUrl,
  store_connection_changes,
  type ConnectionStorage,
} from './connection';

function memory(initial?: string): ConnectionStorage & { map: Map<string, string> } {
  const map = new Map<string, string>();
  if (initial !== undefined) map.set(CONNECTION_STORAGE_KEY, initial);
  return { map, getItem: (k) => map.get(k) ?? null, setItem: (k, v) => void map.set(k, v) };
}

const stored = (mode: string, serverUrl: string) => JSON.stringify({ mode, serverUrl });

describe('initial state', () => {
  it.each<[Edition, string | undefined, { mode: string; serverUrl: string }]>([
    ['standalone', stored('lan_client', '10.0.0.5:8894'), { mode: 'standalone', serverUrl: DEFAULT_API_BASE }],
    ['lan-client', stored('standalone', '10.0.0.5:8894'), { mode: 'lan_client', serverUrl: 'http://10.0.0.5:8894/api/v1' }],
    ['lan-client', stored('lan_client', 'http://'), { mode: 'lan_client', serverUrl: '' }],
    ['lan-client', undefined, { mode: 'lan_client', serverUrl: '' }],
    ['mobile', stored('mobile', '192.168.1.10'), { mode: 'mobile', serverUrl: 'http://192.168.1.10/api/v1' }],
    ['mobile', '{broken', { mode: 'mobile', serverUrl: '' }],
    ['online', undefined, { mode: 'standalone', serverUrl: DEFAULT_API_BASE }],
    ['online', '{broken', { mode: 'standalone', serverUrl: DEFAULT_API_BASE }],
    ['online', stored('lan_client', 'localhost:8894/'), { mode: 'lan_client', serverUrl: 'http://localhost:8894/api/v1' }],
    ['online', stored('lan_client', ''), { mode: 'lan_client', serverUrl: DEFAULT_API_BASE }],
    ['default', stored('mobile', '10.0.0.7'), { mode: 'mobile', serverUrl: 'http://10.0.0.7/api/v1' }],
  ])('%s with %s', (edition, text, expected) => {
    expect(initial_connection_state(edition, memory(text))).toEqual(expected);
  });

  it('a storage that cannot be read counts as nothing stored', () => {
    const broken: ConnectionStorage = {
      getItem: () => {
        throw new Error('denied');
      },
      setItem: () => {},
    };
    expect(initial_connection_state('online', broken)).toEqual({ mode: 'standalone', serverUrl: DEFAULT_API_BASE });
  });
});

function store_with(storage: ConnectionStorage, edition: Edition = 'online') {
  const listener = createListenerMiddleware();
  store_connection_changes(listener, storage);
  return configureStore({
    reducer: { connection: create_connection_reducer(edition, storage) },
    middleware: (getDefault) => getDefault().prepend(listener.middleware),
  });
}

describe('actions', () => {
  it('store every change under vost_connection', () => {
    const storage = memory();
    const store = store_with(storage);
    const steps: Array<[ReturnType<typeof setServerUrl> | ReturnType<typeof setConnectionMode>, { mode: string; serverUrl: string }]> = [
      [setConnectionMode('lan_client'), { mode: 'lan_client', serverUrl: DEFAULT_API_BASE }],
      [setServerUrl('192.168.1.10:8894'), { mode: 'lan_client', serverUrl: 'http://192.168.1.10:8894/api/v1' }],
      [setServerUrl('   '), { mode: 'lan_client', serverUrl: DEFAULT_API_BASE }],
      [setServerUrl('10.0.0.2'), { mode: 'lan_client', serverUrl: 'http://10.0.0.2/api/v1' }],
      [setConnectionMode('standalone'), { mode: 'standalone', serverUrl: DEFAULT_API_BASE }],
      [setServerUrl('http://localhost:8894/api/v1'), { mode: 'standalone', serverUrl: 'http://localhost:8894/api/v1' }],
    ];
    for (const [action, expected] of steps) {
      store.dispatch(action);
      expect(store.getState().connection).toEqual(expected);
      expect(JSON.parse(storage.map.get(CONNECTION_STORAGE_KEY)!)).toEqual(expected);
    }
    // What was stored is what the next page starts with.
    expect(initial_connection_state('online', storage)).toEqual(steps.at(-1)![1]);
  });

  it('a failed write leaves the slice working', () => {
    const storage: ConnectionStorage = {
      getItem: () => null,
      setItem: () => {
        throw new Error('quota');
      },
    };
    const store = store_with(storage);
    store.dispatch(setServerUrl('10.0.0.9'));
    expect(store.getState().connection.serverUrl).toBe('http://10.0.0.9/api/v1');
  });
});
