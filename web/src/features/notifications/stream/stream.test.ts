import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createEventParser, type StreamEvent } from './eventParser';
import { createTagBatch } from './tagBatch';
import { retryDelay, startNotificationStream } from './notificationStream';

describe('event parser', () => {
  const parse = (chunks: string[]) => {
    const p = createEventParser();
    return chunks.flatMap((c) => p.push(c));
  };
  const cases: Array<[string, string[], StreamEvent[]]> = [
    ['a whole invalidate event', ['event: invalidate\ndata: {"tags":["Account","Vault"]}\n\n'], [{ kind: 'invalidate', tags: ['Account', 'Vault'] }]],
    ['an event split across reads', ['event: inval', 'idate\nda', 'ta: {"tags":["Account"]}\n', '\n'], [{ kind: 'invalidate', tags: ['Account'] }]],
    ['CRLF line ends, split between CR and LF', ['event: notification\r', '\ndata: {"id":"1"}\r\n\r', '\n'], [{ kind: 'notification' }]],
    ['data that is not JSON', ['event: invalidate\ndata: {tags:\n\n'], [{ kind: 'invalidate', tags: [] }]],
    ['tags that are not a list', ['event: invalidate\ndata: {"tags":"Account"}\n\n'], [{ kind: 'invalidate', tags: [] }]],
    ['only text entries of the list', ['event: invalidate\ndata: {"tags":["Vault",3,null,{"a":1},""]}\n\n'], [{ kind: 'invalidate', tags: ['Vault'] }]],
    ['the first data line only', ['event: invalidate\ndata: {"tags":["Account"]}\ndata: {"tags":["Vault"]}\n\n'], [{ kind: 'invalidate', tags: ['Account'] }]],
    ['the event name read from its line, not found in the text', ['data: event: notification\n\n'], []],
    ['comments and heartbeats', [': connected\n\n: heartbeat\n\n'], []],
    ['an unfinished event waits', ['event: notification\ndata: {}\n'], []],
    ['a 1 MB event', ['event: invalidate\ndata: {"tags":["Account"],"x":"' + 'a'.repeat(1 << 20) + '"}\n\n'], [{ kind: 'invalidate', tags: ['Account'] }]],
  ];
  it.each(cases)('%s', (_name, chunks, expected) => {
    expect(parse(chunks)).toEqual(expected);
  });
});

describe('tag batch', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('merges five events within 80 ms into one call', () => {
    const flush = vi.fn();
    const batch = createTagBatch(flush);
    for (let i = 0; i < 5; i++) {
      batch.add(['Account', 'Vault']);
      vi.advanceTimersByTime(15);
    }
    expect(flush).not.toHaveBeenCalled();
    vi.advanceTimersByTime(5);
    expect(flush).toHaveBeenCalledTimes(1);
    expect(flush).toHaveBeenCalledWith(['Account', 'Vault']);
    batch.add(['Transaction']);
    vi.advanceTimersByTime(80);
    expect(flush).toHaveBeenLastCalledWith(['Transaction']);
  });

  it('drops what it holds when cancelled, and ignores empty lists', () => {
    const flush = vi.fn();
    const batch = createTagBatch(flush);
    batch.add([]);
    batch.add(['Account']);
    batch.cancel();
    vi.advanceTimersByTime(200);
    expect(flush).not.toHaveBeenCalled();
  });
});

describe('retry delay', () => {
  it.each([
    [1, 2000],
    [2, 4000],
    [3, 8000],
    [4, 16000],
    [5, 30000],
    [6, 30000],
  ])('after %i failures waits %i ms plus up to 500', (failures, ms) => {
    expect(retryDelay(failures, () => 0)).toBe(ms);
    expect(retryDelay(failures, () => 0.999)).toBe(ms + 499);
  });
});

/** A fetch whose answers the test gives one by one: an open stream to write to, or a failure. */
function scriptedService() {
  const calls: Array<{ url: string; init: RequestInit }> = [];
  let write: ((text: string) => void) | null = null;
  let writeBytes: ((bytes: Uint8Array) => void) | null = null;
  let end: (() => void) | null = null;
  let failNext = false;
  const fetch = vi.fn(async (url: string, init: RequestInit) => {
    calls.push({ url, init });
    if (failNext) throw new TypeError('Failed to fetch');
    const encoder = new TextEncoder();
    const body = new ReadableStream<Uint8Array>({
      start(c) {
        write = (t) => c.enqueue(encoder.encode(t));
        writeBytes = (b) => c.enqueue(b);
        end = () => c.close();
        init.signal?.addEventListener('abort', () => c.error(new DOMException('aborted', 'AbortError')));
      },
    });
    return new Response(body, { status: 200 });
  });
  return {
    fetch: fetch as unknown as typeof globalThis.fetch,
    calls,
    write: (t: string) => write!(t),
    writeBytes: (b: Uint8Array) => writeBytes!(b),
    cut: (failing: boolean) => {
      failNext = failing;
      end!();
    },
    heal: () => (failNext = false),
  };
}

describe('notification stream', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function start(service: ReturnType<typeof scriptedService>) {
    const seen = { notifications: 0, invalidated: [] as string[][], refetchAll: 0 };
    const handle = startNotificationStream({
      url: 'http://127.0.0.1:1/api/v1/notifications/stream',
      headers: { Authorization: 'Bearer t', 'X-Active-Company': 'b' },
      fetch: service.fetch,
      random: () => 0,
      onNotification: () => seen.notifications++,
      onInvalidate: (tags) => seen.invalidated.push(tags),
      onRefetchAll: () => seen.refetchAll++,
    });
    return { seen, handle };
  }

  it('sends the session headers and hands on events', async () => {
    const service = scriptedService();
    const { seen, handle } = start(service);
    await vi.advanceTimersByTimeAsync(0);
    expect(service.calls[0]?.init.headers).toEqual({ Accept: 'text/event-stream', Authorization: 'Bearer t', 'X-Active-Company': 'b' });
    service.write('event: notification\ndata: {"id":"n"}\n\nevent: invalidate\ndata: {"tags":["Vault"]}\n\n');
    await vi.advanceTimersByTimeAsync(80);
    expect(seen.notifications).toBe(1);
    expect(seen.invalidated).toEqual([['Vault']]);
    handle.stop();
  });

  it('reads past invalid UTF-8', async () => {
    const service = scriptedService();
    const { seen, handle } = start(service);
    await vi.advanceTimersByTimeAsync(0);
    service.writeBytes(new Uint8Array([0x65, 0x76, 0xff, 0xfe, 0x0a, 0x0a]));
    service.write('event: invalidate\ndata: {"tags":["Account\uFFFD"]}\n\nevent: notification\n\n');
    await vi.advanceTimersByTimeAsync(80);
    expect(seen.invalidated).toEqual([['Account\uFFFD']]);
    expect(seen.notifications).toBe(1);
    handle.stop();
  });

  it.each([
    [12_000, 1],
    [5_000, 0],
  ])('down for %i ms, refetches everything %i times on return', async (downMs, expected) => {
    const service = scriptedService();
    const { seen, handle } = start(service);
    await vi.advanceTimersByTimeAsync(0);
    service.cut(true);
    // Attempts fail at 2 s, 4 s, 8 s … after the cut; the service is back before the one that
    // ends the outage.
    await vi.advanceTimersByTimeAsync(downMs - 2000);
    service.heal();
    await vi.advanceTimersByTimeAsync(16_000);
    expect(service.calls.length).toBeGreaterThan(2);
    expect(seen.refetchAll).toBe(expected);
    handle.stop();
  });

  it('stops at once: aborted request, no retry, no late batch', async () => {
    const service = scriptedService();
    const { seen, handle } = start(service);
    await vi.advanceTimersByTimeAsync(0);
    service.write('event: invalidate\ndata: {"tags":["Account"]}\n\n');
    await vi.advanceTimersByTimeAsync(10);
    handle.stop();
    expect(service.calls[0]?.init.signal?.aborted).toBe(true);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(service.calls.length).toBe(1);
    expect(seen.invalidated).toEqual([]);
  });

  it('counts an answer that is not a success as a failure and retries', async () => {
    const fetch = vi.fn(async () => new Response('{}', { status: 401 }));
    const handle = startNotificationStream({
      url: 'u',
      headers: {},
      fetch: fetch as unknown as typeof globalThis.fetch,
      random: () => 0,
      onNotification: () => {},
      onInvalidate: () => {},
      onRefetchAll: () => {},
    });
    await vi.advanceTimersByTimeAsync(0);
    await vi.advanceTimersByTimeAsync(2000 + 4000);
    expect(fetch).toHaveBeenCalledTimes(3);
    handle.stop();
  });
});
