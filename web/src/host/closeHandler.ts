import type { Flushable } from './sessionTeardown';
import type { StorageAdapter } from './storageAdapter';
import { vost_host } from './vostHost';

export interface CloseHandlerOptions {
  /** Ends the session in the store (dispatches `sessionEnded`). */
  signOut: () => void;
  persistor?: Flushable | null;
  storage?: StorageAdapter;
}

/**
 * Closing the window signs out, removes the stored session and quits the program, even when
 * signing out or clearing failed. Outside the desktop window it does nothing.
 */
export async function install_close_handler(options: CloseHandlerOptions): Promise<void> {
  const host = vost_host();
  if (!host) return;
  try {
    const { on_close_requested } = await import('./window');
    // The bridge waits for this handler before it decides, so the default close is held back
    // only once "quit_app" was accepted: if quitting fails the window still closes.
    await on_close_requested(async (event) => {
      // The stored session goes even when signing out in the store failed.
      try {
        options.signOut();
      } catch (error) {
        console.error('Logout-on-close failed:', error);
      }
      try {
        const { clearPersistedSession } = await import('./sessionTeardown');
        await clearPersistedSession(options.persistor ?? null, options.storage);
      } catch (error) {
        console.error('Logout-on-close failed:', error);
      }
      try {
        await host.invoke('quit_app');
        event.preventDefault();
      } catch (error) {
        console.error('quit_app failed:', error);
      }
    });
  } catch (error) {
    // Without the handler the window closes the default way.
    console.debug('close handler not installed:', error);
  }
}
