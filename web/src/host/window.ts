// The window's close request. Loaded lazily: only the close handler needs it.
import { vost_host, type CloseRequestEvent } from './vostHost';

export type { CloseRequestEvent } from './vostHost';

/** Calls `handler` when the user asks to close the window; resolves to a function that stops it. */
export function on_close_requested(
  handler: (event: CloseRequestEvent) => void | Promise<void>,
): Promise<() => void> {
  const host = vost_host();
  if (!host) return Promise.reject(new Error('no desktop window'));
  return host.onCloseRequested(handler);
}
