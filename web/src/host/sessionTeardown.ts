// What closing the window clears on the page's side. Loaded lazily, at the close request.
import { AUTH_PERSIST_KEY, storage_adapter, type StorageAdapter } from './storageAdapter';

export interface Flushable {
  flush(): Promise<unknown>;
}

/** Writes what the persistence layer still holds, then drops the stored session. */
export async function clearPersistedSession(
  persistor: Flushable | null,
  storage: StorageAdapter = storage_adapter,
): Promise<void> {
  try {
    await persistor?.flush();
  } catch {
    // The session key is removed below whatever the flush did.
  }
  await storage.removeItem(AUTH_PERSIST_KEY);
}
