// The application's store for tests of the REST client: in-memory persistence, no sounds, a
// session and a service address set as the interface would set them, and every family's
// operations injected.
import { vi } from 'vitest';
import '../features/accounts';
import '../features/company';
import '../features/notifications';
import '../features/personnel';
import '../features/reports';
import '../features/settings';
import '../features/transactions';
import '../features/workshops';
import type { ApiSession } from '../api/baseQuery';
import { setServerUrl } from '../store/slices/connection';
import type { StorageAdapter } from '../host/storageAdapter';
import { sessionStarted } from '../store/slices/auth';
import { preferencesActions, type PreferencesState } from '../store/slices/preferences';
import { makeStore } from '../store/store';

export function memory_storage(): StorageAdapter {
  const map = new Map<string, string>();
  return {
    getItem: async (k) => map.get(k) ?? null,
    setItem: async (k, v) => void map.set(k, v),
    removeItem: async (k) => void map.delete(k),
  };
}

export interface ApiStoreOptions {
  serverUrl: string;
  auth?: Partial<ApiSession>;
  preferences?: PreferencesState;
}

export async function make_api_store({ serverUrl, auth, preferences }: ApiStoreOptions) {
  const { store, persistor } = makeStore({ storage: memory_storage(), playSound: () => {} });
  await vi.waitFor(() => {
    if (!persistor.getState().bootstrapped) throw new Error('not yet rehydrated');
  });
  store.dispatch(setServerUrl(serverUrl));
  if (auth?.token) store.dispatch(sessionStarted(auth));
  if (preferences) store.dispatch(preferencesActions.hydratePreferences(preferences));
  return store;
}

export type ApiStore = Awaited<ReturnType<typeof make_api_store>>;
