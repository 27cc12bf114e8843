// Which service the interface uses: its mode and address, kept under their own storage key.
import {
  createSlice,
  isAnyOf,
  type ListenerMiddlewareInstance,
  type PayloadAction,
  type Reducer,
  type UnknownAction,
} from '@reduxjs/toolkit';
import { DEFAULT_API_BASE, normalize_api_base } from '../../api/address';
import type { Edition } from '../../edition';

export type ConnectionMode = 'standalone' | 'lan_client' | 'mobile';

export interface ConnectionState {
  mode: ConnectionMode;
  /** A normalised service address, or empty. */
  serverUrl: string;
}

export const CONNECTION_STORAGE_KEY = 'vost_connection';

/** The part of the page's storage the slice uses. */
export interface ConnectionStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

const MODES: readonly ConnectionMode[] = ['standalone', 'lan_client', 'mobile'];
const is_mode = (value: unknown): value is ConnectionMode => MODES.includes(value as ConnectionMode);

/** The page's local storage when it can be reached; failures count as nothing stored. */
export function page_connection_storage(): ConnectionStorage | undefined {
  try {
    return globalThis.localStorage ?? undefined;
  } catch {
    return undefined;
  }
}

function read_stored(storage: ConnectionStorage | undefined): { mode?: unknown; serverUrl?: unknown } | null {
  try {
    const text = storage?.getItem(CONNECTION_STORAGE_KEY);
    if (!text) return null;
    const value = JSON.parse(text) as unknown;
    return typeof value === 'object' && value !== null ? (value as { mode?: unknown; serverUrl?: unknown }) : null;
  } catch {
    return null;
  }
}

/** The state a page starts with, by edition and what is stored. */
export function initial_connection_state(edition: Edition, storage: ConnectionStorage | undefined): ConnectionState {
  if (edition === 'standalone') return { mode: 'standalone', serverUrl: DEFAULT_API_BASE };
  const stored = read_stored(storage);
  if (edition === 'lan-client' || edition === 'mobile') {
    const mode: ConnectionMode = edition === 'mobile' ? 'mobile' : 'lan_client';
    return { mode, serverUrl: stored?.serverUrl ? (normalize_api_base(stored.serverUrl) ?? '') : '' };
  }
  if (!stored) return { mode: 'standalone', serverUrl: DEFAULT_API_BASE };
  return {
    mode: is_mode(stored.mode) ? stored.mode : 'standalone',
    serverUrl: normalize_api_base(stored.serverUrl) ?? DEFAULT_API_BASE,
  };
}

const connectionSlice = createSlice({
  name: 'connection',
  initialState: { mode: 'standalone', serverUrl: DEFAULT_API_BASE } as ConnectionState,
  reducers: {
    setConnectionMode(state, action: PayloadAction<ConnectionMode>) {
      state.mode = action.payload;
      if (action.payload === 'standalone') state.serverUrl = DEFAULT_API_BASE;
    },
    setServerUrl(state, action: PayloadAction<string>) {
      state.serverUrl = normalize_api_base(action.payload) ?? DEFAULT_API_BASE;
    },
  },
});

export const { setConnectionMode, setServerUrl } = connectionSlice.actions;
export const connectionActions = connectionSlice.actions;

/** The slice's reducer starting from what `storage` holds for `edition`. */
export function create_connection_reducer(
  edition: Edition,
  storage: ConnectionStorage | undefined = page_connection_storage(),
): Reducer<ConnectionState, UnknownAction> {
  const initial = initial_connection_state(edition, storage);
  return (state = initial, action) => connectionSlice.reducer(state, action);
}

/** Writes the slice to its storage key after each change; a failed write is ignored. */
export function store_connection_changes(
  listener: ListenerMiddlewareInstance,
  storage: ConnectionStorage | undefined = page_connection_storage(),
): void {
  listener.startListening({
    matcher: isAnyOf(setConnectionMode, setServerUrl),
    effect: (_action, api) => {
      const { mode, serverUrl } = (api.getState() as WithConnection).connection;
      try {
        storage?.setItem(CONNECTION_STORAGE_KEY, JSON.stringify({ mode, serverUrl }));
      } catch {
        /* kept for this page only */
      }
    },
  });
}

type WithConnection = { connection: ConnectionState };
export const selectConnection = (state: WithConnection) => state.connection;
export const selectServerUrl = (state: WithConnection) => state.connection.serverUrl;
export const selectConnectionMode = (state: WithConnection) => state.connection.mode;
