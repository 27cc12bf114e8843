// The event stream's parser on long events read in small pieces, and on a busy stream of short
// ones: the cost should follow the bytes, not the bytes times the reads.
import { bench, describe } from 'vitest';
import { createByteEventParser } from './eventParser';

const enc = new TextEncoder();
const reads = (bytes: Uint8Array, size: number) => {
  const out: Uint8Array[] = [];
  for (let i = 0; i < bytes.length; i += size) out.push(bytes.subarray(i, i + size));
  return out;
};
const feed = (chunks: Uint8Array[]) => {
  const parser = createByteEventParser();
  let events = 0;
  for (const c of chunks) events += parser.push(c).length;
  return events;
};

const oneMegabyte = reads(enc.encode(`event: invalidate\ndata: {"tags":["Account"],"x":"${'a'.repeat(1 << 20)}"}\n\n`), 1024);
const busy = reads(enc.encode('event: invalidate\r\ndata: {"tags":["Account","Vault","Transaction"]}\r\n\r\n: heartbeat\r\n\r\n'.repeat(20_000)), 4096);

describe('event parser', () => {
  bench('a 1 MB event in 1 KB reads', () => void feed(oneMegabyte));
  bench('20,000 events and heartbeats with CRLF in 4 KB reads', () => void feed(busy));
});
