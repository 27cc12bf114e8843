/**
 * The one exchange socket of the window: opened by the first subscriber, kept 30 s after the last
 * one leaves, reopened 2.5 s after a close while anybody subscribes.
 */
import { INITIAL_RAW_PRICES, type RawPrices } from '../rules/computePrices';

export const RECONNECT_MS = 2500;
export const CLOSE_DELAY_MS = 30_000;

/** Ticker stream → the fields it updates, in the order the streams are asked for. */
const STREAMS = {
  'paxgusdt@ticker': ['paxgUsdt', 'paxgPct'],
  'usdttry@ticker': ['usdtTry', 'usdtTryPct'],
  'usdtusd@ticker': ['usdtUsd', 'usdtUsdPct'],
  'xagusdt@ticker': ['xagUsdt', 'xagPct'],
  'eurusdt@ticker': ['eurUsdt', 'eurUsdtPct'],
} as const satisfies Record<string, readonly [keyof RawPrices, keyof RawPrices]>;

/** The combined stream's address for a base such as "wss://host:9443/stream". */
export function streamUrl(base: string): string {
  return `${base}?streams=${Object.keys(STREAMS).join('/')}`;
}

/** The part of a WebSocket the feed uses. */
export interface SocketLike {
  onopen: (() => void) | null;
  onmessage: ((event: { data: unknown }) => void) | null;
  onerror: (() => void) | null;
  onclose: (() => void) | null;
  close(): void;
}

export interface FeedTimers {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

const asNumber = (v: unknown) => (typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : NaN);

/** A ticker message to the fields it sets; null for anything unreadable. */
export function readTick(text: unknown): Partial<RawPrices> | null {
  if (typeof text !== 'string') return null;
  let message: unknown;
  try {
    message = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof message !== 'object' || message === null) return null;
  const { stream, data } = message as { stream?: unknown; data?: unknown };
  if (typeof stream !== 'string' || !Object.hasOwn(STREAMS, stream) || typeof data !== 'object' || data === null) return null;
  const c = asNumber((data as { c?: unknown }).c);
  const o = asNumber((data as { o?: unknown }).o);
  if (!Number.isFinite(c) || !Number.isFinite(o) || o === 0) return null;
  const [price, change] = STREAMS[stream as keyof typeof STREAMS];
  return { [price]: c, [change]: ((c - o) / o) * 100 };
}

export interface PriceFeed {
  subscribe(listener: () => void): () => void;
  getState(): RawPrices;
}

export function createPriceFeed(
  url: string,
  openSocket: (url: string) => SocketLike,
  timers: FeedTimers = {
    setTimeout: (fn, ms) => globalThis.setTimeout(fn, ms),
    clearTimeout: (h) => globalThis.clearTimeout(h as ReturnType<typeof globalThis.setTimeout>),
  },
): PriceFeed {
  let state = INITIAL_RAW_PRICES;
  let socket: SocketLike | null = null;
  let subscribers = 0;
  let reconnectTimer: unknown = null;
  let closeTimer: unknown = null;
  const listeners = new Set<() => void>();

  const update = (patch: Partial<RawPrices>) => {
    state = { ...state, ...patch };
    for (const l of [...listeners]) l();
  };

  const open = () => {
    const s = openSocket(url);
    socket = s;
    s.onopen = () => update({ connected: true });
    s.onmessage = (event) => {
      const tick = readTick(event.data);
      if (tick) update(tick);
    };
    s.onerror = () => s.close();
    s.onclose = () => {
      if (socket !== s) return;
      socket = null;
      update({ connected: false });
      if (subscribers > 0 && reconnectTimer === null) {
        reconnectTimer = timers.setTimeout(() => {
          reconnectTimer = null;
          if (subscribers > 0 && socket === null) open();
        }, RECONNECT_MS);
      }
    };
  };

  const close = () => {
    const s = socket;
    socket = null;
    s?.close();
    if (state.connected) update({ connected: false });
  };

  return {
    getState: () => state,
    subscribe(listener) {
      listeners.add(listener);
      subscribers += 1;
      if (closeTimer !== null) {
        timers.clearTimeout(closeTimer);
        closeTimer = null;
      }
      if (socket === null && reconnectTimer === null) open();
      let active = true;
      return () => {
        if (!active) return;
        active = false;
        listeners.delete(listener);
        subscribers = Math.max(0, subscribers - 1);
        if (subscribers > 0) return;
        if (reconnectTimer !== null) {
          timers.clearTimeout(reconnectTimer);
          reconnectTimer = null;
        }
        closeTimer = timers.setTimeout(() => {
          closeTimer = null;
          close();
        }, CLOSE_DELAY_MS);
      };
    },
  };
}
