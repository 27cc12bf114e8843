/** Which unread notifications are new enough to show as toasts. */

export interface ToastCandidate {
  id: string | number;
  created_at?: unknown;
  is_view_on_toast?: unknown;
}

export interface ToastSeed {
  /** The latest `created_at` of the first list, compared as text. */
  latest: string;
  shown: Set<string>;
}

const textOf = (v: unknown) => (typeof v === 'string' ? v : '');

/** The first list only seeds: nothing in it is shown. */
export function seedToasts(list: readonly ToastCandidate[]): ToastSeed {
  let latest = '';
  for (const n of list) if (textOf(n.created_at) > latest) latest = textOf(n.created_at);
  return { latest, shown: new Set(list.map((n) => String(n.id))) };
}

/** The notifications of a later list to show now; each is marked shown in `seed`. */
export function freshToasts<T extends ToastCandidate>(seed: ToastSeed, list: readonly T[]): T[] {
  const fresh: T[] = [];
  for (const n of list) {
    const key = String(n.id);
    if (seed.shown.has(key) || n.is_view_on_toast === true || !(textOf(n.created_at) > seed.latest)) continue;
    seed.shown.add(key);
    fresh.push(n);
  }
  return fresh;
}
