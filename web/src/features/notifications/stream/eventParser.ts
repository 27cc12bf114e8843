/**
 * Reads the service's event stream as text arrives: events end at a blank line, lines may end in
 * CRLF, and an event may be split anywhere across reads. Only the `event:` line and the first
 * `data:` line of an event are read.
 */

export type StreamEvent = { kind: 'notification' } | { kind: 'invalidate'; tags: string[] };

/** Text without a blank line beyond this is dropped: no event of ours is that long. */
export const MAX_PENDING_CHARS = 4 * 1024 * 1024;

/** The text entries of `tags` in an invalidate event's data; none when it is not that shape. */
export function invalidateTags(data: string | null): string[] {
  if (data === null) return [];
  let parsed: unknown;
  try {
    parsed = JSON.parse(data);
  } catch {
    return [];
  }
  if (typeof parsed !== 'object' || parsed === null) return [];
  const tags = (parsed as { tags?: unknown }).tags;
  if (!Array.isArray(tags)) return [];
  return tags.filter((t): t is string => typeof t === 'string' && t !== '');
}

function fieldOf(line: string, name: string): string | null {
  if (!line.startsWith(name + ':')) return null;
  const value = line.slice(name.length + 1);
  return value.startsWith(' ') ? value.slice(1) : value;
}

/** One event's text (without its blank line) to what it means; null for comments and others. */
export function readEvent(text: string): StreamEvent | null {
  let event: string | null = null;
  let data: string | null = null;
  for (const line of text.split('\n')) {
    if (event === null) event = fieldOf(line, 'event');
    if (data === null) data = fieldOf(line, 'data');
  }
  if (event === 'notification') return { kind: 'notification' };
  if (event === 'invalidate') return { kind: 'invalidate', tags: invalidateTags(data) };
  return null;
}

export interface EventParser {
  /** The events completed by this piece of text. */
  push(chunk: string): StreamEvent[];
}

export function createEventParser(): EventParser {
  // The text of the unfinished event, in the pieces it came in: joined once, when it is complete,
  // so that a long event costs its length rather than its length times its reads.
  let pieces: string[] = [];
  let pendingChars = 0;
  let lastChar = '';
  // The last read ended in a CR: an LF that starts the next belongs to the same line end.
  let afterCR = false;
  // Inside an event that grew past the limit: dropped up to its blank line.
  let skipping = false;
  return {
    push(chunk) {
      if (chunk === '') return [];
      const raw = afterCR && chunk.startsWith('\n') ? chunk.slice(1) : chunk;
      afterCR = chunk.endsWith('\r');
      const text = raw.replace(/\r\n?/g, '\n');
      const events: StreamEvent[] = [];
      const finish = (eventText: string) => {
        const e = skipping ? null : readEvent(eventText);
        if (e) events.push(e);
        pieces = [];
        pendingChars = 0;
        lastChar = '';
        skipping = false;
      };
      let start = 0;
      // A blank line that straddles two reads: the event's last line end came with the old text.
      if (lastChar === '\n' && text.startsWith('\n')) {
        finish(pieces.join('').slice(0, -1));
        start = 1;
      }
      for (let end = text.indexOf('\n\n', start); end >= 0; end = text.indexOf('\n\n', start)) {
        finish(pieces.join('') + text.slice(start, end));
        start = end + 2;
      }
      const rest = text.slice(start);
      if (rest !== '') {
        pieces.push(rest);
        pendingChars += rest.length;
        lastChar = rest.at(-1)!;
      }
      if (pendingChars > MAX_PENDING_CHARS) {
        pieces = lastChar === '\n' ? ['\n'] : [];
        pendingChars = pieces.length;
        skipping = true;
      }
      return events;
    },
  };
}

/** The parser fed with the stream's bytes as read: UTF-8, split anywhere; invalid bytes read as U+FFFD. */
export function createByteEventParser(): { push(bytes: Uint8Array): StreamEvent[] } {
  const decoder = new TextDecoder('utf-8');
  const parser = createEventParser();
  return { push: (bytes) => parser.push(decoder.decode(bytes, { stream: true })) };
}
