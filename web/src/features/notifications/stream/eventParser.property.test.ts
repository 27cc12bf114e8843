// The stream parser under arbitrary input: however the service's bytes are cut into reads, the
// same events come out; garbage, invalid UTF-8 and oversized events never throw.
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { createByteEventParser, MAX_PENDING_CHARS, type StreamEvent } from './eventParser';

type Piece = { kind: 'notification'; id: string } | { kind: 'invalidate'; tags: unknown[] } | { kind: 'comment'; text: string } | { kind: 'other'; name: string };

const lineEnd = fc.constantFrom('\n', '\r\n', '\r');
const text = fc.string({ unit: 'binary', maxLength: 24 });
// Text that cannot end a line or start a field by itself.
const lineText = text.map((s) => s.replace(/[\r\n]/g, ' '));

const piece: fc.Arbitrary<Piece> = fc.oneof(
  fc.record({ kind: fc.constant('notification' as const), id: text }),
  fc.record({ kind: fc.constant('invalidate' as const), tags: fc.array(fc.oneof(text, fc.integer(), fc.constant(null)), { maxLength: 5 }) }),
  fc.record({ kind: fc.constant('comment' as const), text: lineText }),
  fc.record({ kind: fc.constant('other' as const), name: lineText.filter((n) => n.trim() !== 'notification' && n.trim() !== 'invalidate') }),
);

function lines(p: Piece): string[] {
  switch (p.kind) {
    case 'notification':
      return ['event: notification', `data: ${JSON.stringify({ id: p.id })}`];
    case 'invalidate':
      return ['event: invalidate', `data: ${JSON.stringify({ tags: p.tags })}`, 'data: {"tags":["Ignored"]}'];
    case 'comment':
      return [`: ${p.text}`];
    case 'other':
      return [`event:${p.name}`, 'data: {"tags":["Account"]}'];
  }
}

function expected(p: Piece): StreamEvent[] {
  if (p.kind === 'notification') return [{ kind: 'notification' }];
  if (p.kind === 'invalidate') return [{ kind: 'invalidate', tags: p.tags.filter((t): t is string => typeof t === 'string' && t !== '') }];
  return [];
}

/** The stream as the service could write it, each event's lines ended by one of the three line ends. */
const stream = fc.array(fc.tuple(piece, lineEnd), { maxLength: 12 }).map((items) => ({
  bytes: new TextEncoder().encode(items.map(([p, end]) => [...lines(p), ''].map((l) => l + end).join('')).join('')),
  events: items.flatMap(([p]) => expected(p)),
}));

/** Cuts the bytes at the given points (any byte, inside a UTF-8 sequence too). */
function cut(bytes: Uint8Array, points: number[]): Uint8Array[] {
  const at = [...new Set(points.map((p) => p % (bytes.length + 1)))].sort((a, b) => a - b);
  const chunks: Uint8Array[] = [];
  let from = 0;
  for (const p of [...at, bytes.length]) {
    chunks.push(bytes.subarray(from, p));
    from = p;
  }
  return chunks;
}

const parseAll = (chunks: Uint8Array[]) => {
  const parser = createByteEventParser();
  return chunks.flatMap((c) => parser.push(c));
};

const isEvent = (e: StreamEvent) =>
  e.kind === 'notification' || (e.kind === 'invalidate' && Array.isArray(e.tags) && e.tags.every((t) => typeof t === 'string' && t !== ''));

describe('event parser under arbitrary input', () => {
  it('gives the same events however the stream is cut into reads', () => {
    fc.assert(
      fc.property(stream, fc.array(fc.nat(), { maxLength: 40 }), ({ bytes, events }, points) => {
        expect(parseAll(cut(bytes, points))).toEqual(events);
      }),
    );
  });

  it('never throws on garbage, and what it reads from it is well formed', () => {
    const garbage = fc.array(
      fc.oneof(fc.uint8Array({ maxLength: 64 }), fc.constantFrom(...['event: invalidate\n', 'data: {"tags":[', '\r\n\r\n', '\n\n', 'event: notification\n'].map((s) => new TextEncoder().encode(s)))),
      { maxLength: 30 },
    );
    fc.assert(
      fc.property(garbage, (chunks) => {
        expect(parseAll(chunks).every(isEvent)).toBe(true);
      }),
    );
  });

  it('reads past invalid UTF-8: the events around it come through', () => {
    const invalid = fc.constantFrom([0xff], [0xc3], [0xe2, 0x82], [0xed, 0xa0, 0x80], [0xf8, 0x88, 0x80, 0x80, 0x80], [0xc0, 0xaf]);
    fc.assert(
      fc.property(stream, invalid, fc.array(fc.nat(), { maxLength: 10 }), ({ bytes, events }, bad, points) => {
        // Invalid bytes in a comment of their own before the stream and inside a tag after it.
        const enc = new TextEncoder();
        const after = enc.encode('event: invalidate\ndata: {"tags":["Va');
        const all = new Uint8Array([...enc.encode(': '), ...bad, ...enc.encode('\n\n'), ...bytes, ...after, ...bad, ...enc.encode('ult"]}\n\n')]);
        const read = parseAll(cut(all, points));
        expect(read.slice(0, -1)).toEqual(events);
        expect(read.at(-1)).toEqual({ kind: 'invalidate', tags: [`Va${new TextDecoder().decode(Uint8Array.from(bad))}ult`] });
      }),
      { numRuns: 50 },
    );
  });
});

describe('event parser with oversized events', () => {
  const enc = new TextEncoder();
  const big = (size: number) => 'a'.repeat(size);

  it.each([
    ['a 1 MB event in 1 KB reads', enc.encode(`event: invalidate\ndata: {"tags":["Account"],"x":"${big(1 << 20)}"}\n\nevent: notification\n\n`), 1024, [{ kind: 'invalidate', tags: ['Account'] }, { kind: 'notification' }]],
    ['a 1 MB tag in 64 KB reads', enc.encode(`event: invalidate\ndata: {"tags":["${big(1 << 20)}"]}\n\n`), 65536, [{ kind: 'invalidate', tags: [big(1 << 20)] }]],
    [
      'an event beyond the limit is dropped whole; the next one is read',
      enc.encode(`event: notification\ndata: ${big(MAX_PENDING_CHARS + 100_000)}\nevent: invalidate\n\nevent: invalidate\ndata: {"tags":["Vault"]}\n\n`),
      65536,
      [{ kind: 'invalidate', tags: ['Vault'] }],
    ],
  ] as const)('%s', (_name, bytes, size, events) => {
    const chunks: Uint8Array[] = [];
    for (let i = 0; i < bytes.length; i += size) chunks.push(bytes.subarray(i, i + size));
    expect(parseAll(chunks)).toEqual(events);
  });
});
