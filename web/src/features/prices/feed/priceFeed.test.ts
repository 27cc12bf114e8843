import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CLOSE_DELAY_MS, RECONNECT_MS, createPriceFeed, readTick, streamUrl, type SocketLike } from './priceFeed';

describe('ticker messages', () => {
  const msg = (stream: unknown, data: unknown) => JSON.stringify({ stream, data });
  it.each([
    ['a gold tick', msg('paxgusdt@ticker', { c: '2626', o: '2600' }), { paxgUsdt: 2626, paxgPct: 1 }],
    ['numbers as numbers', msg('eurusdt@ticker', { c: 1.1, o: 1.1 }), { eurUsdt: 1.1, eurUsdtPct: 0 }],
    ['not JSON', '{"stream":', null],
    ['an unknown stream', msg('btcusdt@ticker', { c: '1', o: '1' }), null],
    ['an inherited name', msg('toString', { c: '1', o: '1' }), null],
    ['NaN price', msg('usdttry@ticker', { c: 'NaN', o: '35' }), null],
    ['opening price 0', msg('usdttry@ticker', { c: '35', o: '0' }), null],
    ['text price', msg('usdttry@ticker', { c: 'otuz', o: '35' }), null],
    ['no data', msg('usdttry@ticker', null), null],
    ['not text', new ArrayBuffer(4), null],
  ])('%s', (_name, data, expected) => {
    expect(readTick(data)).toEqual(expected);
  });

  it('asks for the five streams in order', () => {
    expect(streamUrl('ws://127.0.0.1:9/stream')).toBe(
      'ws://127.0.0.1:9/stream?streams=paxgusdt@ticker/usdttry@ticker/usdtusd@ticker/xagusdt@ticker/eurusdt@ticker',
    );
  });
});

class FakeSocket implements SocketLike {
  onopen: (() => void) | null = null;
  onmessage: ((e: { data: unknown }) => void) | null = null;
  onerror: (() => void) | null = null;
  onclose: (() => void) | null = null;
  closed = false;
  close() {
    if (this.closed) return;
    this.closed = true;
    this.onclose?.();
  }
}

describe('price feed', () => {
  let sockets: FakeSocket[];
  const open = () => {
    const s = new FakeSocket();
    sockets.push(s);
    return s;
  };
  beforeEach(() => {
    vi.useFakeTimers();
    sockets = [];
  });
  afterEach(() => vi.useRealTimers());

  it('one socket for every subscriber; ticks reach them all', () => {
    const feed = createPriceFeed('u', open);
    const a = vi.fn();
    const b = vi.fn();
    feed.subscribe(a);
    feed.subscribe(b);
    expect(sockets).toHaveLength(1);
    sockets[0]!.onopen?.();
    sockets[0]!.onmessage?.({ data: JSON.stringify({ stream: 'xagusdt@ticker', data: { c: '30', o: '30' } }) });
    expect(feed.getState()).toMatchObject({ connected: true, xagUsdt: 30, xagPct: 0 });
    expect(a).toHaveBeenCalledTimes(2);
    expect(b).toHaveBeenCalledTimes(2);
  });

  it('keeps the last prices on a close and reconnects after 2.5 s while subscribed', () => {
    const feed = createPriceFeed('u', open);
    feed.subscribe(() => {});
    sockets[0]!.onopen?.();
    sockets[0]!.onmessage?.({ data: JSON.stringify({ stream: 'usdttry@ticker', data: { c: '35', o: '35' } }) });
    sockets[0]!.onerror?.();
    expect(feed.getState()).toMatchObject({ connected: false, usdtTry: 35 });
    vi.advanceTimersByTime(RECONNECT_MS - 1);
    expect(sockets).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(sockets).toHaveLength(2);
  });

  it('closes 30 s after the last subscriber leaves, unless one comes back', () => {
    const feed = createPriceFeed('u', open);
    const leave = feed.subscribe(() => {});
    leave();
    leave();
    vi.advanceTimersByTime(CLOSE_DELAY_MS - 1000);
    const leaveAgain = feed.subscribe(() => {});
    vi.advanceTimersByTime(CLOSE_DELAY_MS);
    expect(sockets).toHaveLength(1);
    expect(sockets[0]!.closed).toBe(false);
    leaveAgain();
    vi.advanceTimersByTime(CLOSE_DELAY_MS);
    expect(sockets[0]!.closed).toBe(true);
    vi.advanceTimersByTime(RECONNECT_MS * 4);
    expect(sockets).toHaveLength(1);
  });

  it('a reconnect pending when the last one leaves is dropped', () => {
    const feed = createPriceFeed('u', open);
    const leave = feed.subscribe(() => {});
    sockets[0]!.close();
    leave();
    vi.advanceTimersByTime(RECONNECT_MS + CLOSE_DELAY_MS);
    expect(sockets).toHaveLength(1);
  });
});
