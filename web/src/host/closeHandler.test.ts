import { afterEach, describe, expect, it, vi } from 'vitest';
import { install_close_handler } from './closeHandler';
import { create_storage_adapter } from './storageAdapter';
import type { CloseRequestEvent, VostHost } from './vostHost';

// Stands where the desktop window's bridge stands: it keeps the close handler and, like the
// bridge, closes the window itself unless the handler prevented it.
function fake_host(quit: () => Promise<unknown> = async () => null) {
  let handler: ((e: CloseRequestEvent) => void | Promise<void>) | null = null;
  const invoked: string[] = [];
  const host = {
    invoke: async (cmd: string) => {
      invoked.push(cmd);
      if (cmd === 'quit_app') return quit();
      throw `unknown command ${cmd}`;
    },
    onCloseRequested: async (h: (e: CloseRequestEvent) => void | Promise<void>) => {
      handler = h;
      return () => (handler = null);
    },
  } as unknown as VostHost;
  const requestClose = async () => {
    let prevented = false;
    await handler?.({ preventDefault: () => (prevented = true) });
    return { closedByDefault: !prevented };
  };
  return { host, invoked, requestClose, installed: () => handler !== null };
}

function signed_in_storage() {
  const map = new Map<string, string>();
  const local = {
    getItem: (k: string) => map.get(k) ?? null,
    setItem: (k: string, v: string) => void map.set(k, v),
    removeItem: (k: string) => void map.delete(k),
  } as unknown as Storage;
  map.set('persist:auth', '{"token":"\\"t\\""}');
  map.set('persist:settings', '{}');
  return { map, storage: create_storage_adapter(local) };
}

describe('closing the window', () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it('signs out, flushes, removes persist:auth and quits', async () => {
    const { host, invoked, requestClose } = fake_host();
    vi.stubGlobal('window', { vostHost: host });
    const { map, storage } = signed_in_storage();
    const steps: string[] = [];
    await install_close_handler({
      signOut: () => steps.push('signOut'),
      persistor: { flush: async () => steps.push('flush') },
      storage,
    });

    const result = await requestClose();
    expect(steps).toEqual(['signOut', 'flush']);
    expect(map.has('persist:auth')).toBe(false);
    expect(map.has('persist:settings')).toBe(true);
    expect(invoked).toEqual(['quit_app']);
    expect(result.closedByDefault).toBe(false);
  });

  it.each([
    ['signing out throws', { signOut: () => { throw new Error('store gone'); } }, true],
    ['the flush fails', { signOut: () => {}, persistor: { flush: () => Promise.reject(new Error('disk')) } }, false],
  ])('still clears and quits when %s', async (_, options, logged) => {
    const { host, invoked, requestClose } = fake_host();
    vi.stubGlobal('window', { vostHost: host });
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { map, storage } = signed_in_storage();
    await install_close_handler({ ...options, storage });

    await requestClose();
    expect(map.has('persist:auth')).toBe(false);
    expect(invoked).toEqual(['quit_app']);
    // A failed flush is part of clearing and ignored there.
    expect(error.mock.calls.some((c) => c[0] === 'Logout-on-close failed:')).toBe(logged);
  });

  it('still quits when the stored session cannot be removed', async () => {
    const { host, invoked, requestClose } = fake_host();
    vi.stubGlobal('window', { vostHost: host });
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const storage = {
      getItem: async () => null,
      setItem: async () => {},
      removeItem: () => Promise.reject(new Error('locked')),
    };
    await install_close_handler({ signOut: () => {}, storage });

    await requestClose();
    expect(invoked).toEqual(['quit_app']);
    expect(error).toHaveBeenCalledWith('Logout-on-close failed:', expect.any(Error));
  });

  it('lets the window close the default way when quitting is refused', async () => {
    const { host, invoked, requestClose } = fake_host(() => Promise.reject('unknown command quit_app'));
    vi.stubGlobal('window', { vostHost: host });
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { map, storage } = signed_in_storage();
    await install_close_handler({ signOut: () => {}, storage });

    const result = await requestClose();
    expect(invoked).toEqual(['quit_app']);
    expect(map.has('persist:auth')).toBe(false);
    expect(result.closedByDefault).toBe(true);
    expect(error).toHaveBeenCalledWith('quit_app failed:', 'unknown command quit_app');
  });

  it('does nothing outside the desktop window', async () => {
    vi.stubGlobal('window', {});
    const signOut = vi.fn();
    await expect(install_close_handler({ signOut })).resolves.toBeUndefined();
    expect(signOut).not.toHaveBeenCalled();
  });
});
