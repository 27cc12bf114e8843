/** Tags that arrive within one window are handed on together, once. */

export const TAG_BATCH_MS = 80;

export interface Timers {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export const realTimers: Timers = {
  setTimeout: (fn, ms) => globalThis.setTimeout(fn, ms),
  clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof globalThis.setTimeout>),
};

export interface TagBatch {
  add(tags: readonly string[]): void;
  /** Drops what is collected and the timer. */
  cancel(): void;
}

export function createTagBatch(flush: (tags: string[]) => void, timers: Timers = realTimers, windowMs = TAG_BATCH_MS): TagBatch {
  const collected = new Set<string>();
  let timer: unknown = null;
  return {
    add(tags) {
      if (tags.length === 0) return;
      for (const t of tags) collected.add(t);
      if (timer !== null) return;
      timer = timers.setTimeout(() => {
        timer = null;
        const all = [...collected];
        collected.clear();
        flush(all);
      }, windowMs);
    },
    cancel() {
      if (timer !== null) timers.clearTimeout(timer);
      timer = null;
      collected.clear();
    },
  };
}
