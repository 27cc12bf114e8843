/**
 * The one loop that follows the service's event stream while a user is signed in. It lives
 * outside React: the shell starts it, and stops it before starting the next one.
 */
import { createByteEventParser } from './eventParser';
import { createTagBatch, realTimers, type Timers } from './tagBatch';

/** After this long without a connection, everything is fetched again. */
export const REFETCH_AFTER_DOWN_MS = 10_000;
export const MAX_FAILURES = 6;

/** The wait before the next attempt after `failures` failures in a row (0–500 ms jitter on top). */
export function retryDelay(failures: number, random: () => number = Math.random): number {
  return Math.min(1000 * 2 ** failures, 30_000) + Math.floor(random() * 500);
}

export interface StreamOptions {
  url: string;
  headers: Record<string, string>;
  onNotification(): void;
  onInvalidate(tags: string[]): void;
  onRefetchAll(): void;
  fetch?: typeof globalThis.fetch;
  timers?: Timers;
  now?: () => number;
  random?: () => number;
  log?: (message: string) => void;
}

export interface StreamHandle {
  stop(): void;
}

export function startNotificationStream(options: StreamOptions): StreamHandle {
  const fetchFn = options.fetch ?? globalThis.fetch.bind(globalThis);
  const timers = options.timers ?? realTimers;
  const now = options.now ?? Date.now;
  let stopped = false;
  let controller: AbortController | null = null;
  let retryTimer: unknown = null;
  let failures = 0;
  let wasConnected = false;
  let downSince: number | null = null;
  const batch = createTagBatch(options.onInvalidate, timers);

  const attempt = async () => {
    retryTimer = null;
    if (stopped) return;
    controller = new AbortController();
    let connected = false;
    try {
      const response = await fetchFn(options.url, {
        headers: { Accept: 'text/event-stream', ...options.headers },
        signal: controller.signal,
      });
      if (!response.ok || !response.body) throw new Error(`notification stream: HTTP ${response.status}`);
      connected = true;
      failures = 0;
      if (wasConnected && downSince !== null && now() - downSince >= REFETCH_AFTER_DOWN_MS) options.onRefetchAll();
      wasConnected = true;
      downSince = null;
      const reader = response.body.getReader();
      const parser = createByteEventParser();
      for (;;) {
        const { done, value } = await reader.read();
        if (done || stopped) break;
        for (const e of parser.push(value)) {
          if (e.kind === 'notification') options.onNotification();
          else batch.add(e.tags);
        }
      }
    } catch (e) {
      if (!stopped) options.log?.(e instanceof Error ? e.message : String(e));
    }
    if (stopped) return;
    if (connected && downSince === null) downSince = now();
    failures = Math.min(failures + 1, MAX_FAILURES);
    retryTimer = timers.setTimeout(() => void attempt(), retryDelay(failures, options.random));
  };

  void attempt();
  return {
    stop() {
      stopped = true;
      controller?.abort();
      if (retryTimer !== null) timers.clearTimeout(retryTimer);
      batch.cancel();
    },
  };
}
