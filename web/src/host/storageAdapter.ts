// Where persisted state lives: the page's local storage when it works, else a map that lasts as
// long as the page. Shaped like redux-persist's storage.

export const AUTH_PERSIST_KEY = 'persist:auth';
const PROBE_KEY = '__vost_storage_probe__';

export interface StorageAdapter {
  getItem(key: string): Promise<string | null>;
  setItem(key: string, value: string): Promise<void>;
  removeItem(key: string): Promise<void>;
}

function works(storage: Storage | undefined): storage is Storage {
  try {
    if (!storage || typeof storage.getItem !== 'function') return false;
    storage.setItem(PROBE_KEY, '1');
    storage.removeItem(PROBE_KEY);
    return true;
  } catch {
    return false;
  }
}

export function create_storage_adapter(storage: Storage | undefined): StorageAdapter {
  if (works(storage)) {
    // A single failing call (quota, a revoked permission) must not break the store.
    return {
      getItem: async (key) => {
        try {
          return storage.getItem(key);
        } catch {
          return null;
        }
      },
      setItem: async (key, value) => {
        try {
          storage.setItem(key, value);
        } catch {
          /* not kept */
        }
      },
      removeItem: async (key) => {
        try {
          storage.removeItem(key);
        } catch {
          /* left as it was */
        }
      },
    };
  }
  const memory = new Map<string, string>();
  return {
    getItem: async (key) => memory.get(key) ?? null,
    setItem: async (key, value) => void memory.set(key, value),
    removeItem: async (key) => void memory.delete(key),
  };
}

function page_local_storage(): Storage | undefined {
  try {
    return typeof window === 'undefined' ? undefined : window.localStorage;
  } catch {
    return undefined; // reading it can throw where storage is forbidden
  }
}

export const storage_adapter: StorageAdapter = create_storage_adapter(page_local_storage());
