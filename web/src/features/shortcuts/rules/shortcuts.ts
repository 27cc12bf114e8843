// Keyboard shortcuts: how a combination text reads, and which registered bindings a key press runs.

export type ShortcutScope = 'global' | 'page' | 'overlay';

const SCOPE_RANK: Readonly<Record<ShortcutScope, number>> = { global: 0, page: 1, overlay: 2 };

export interface Combination {
  key: string;
  ctrl: boolean;
  shift: boolean;
  alt: boolean;
}

/** "Ctrl+Shift+K" → key "k" with ctrl and shift; "cmd" counts as ctrl; the key is the first other part. */
export function parse_combination(text: string): Combination {
  const combo: Combination = { key: '', ctrl: false, shift: false, alt: false };
  for (const raw of text.toLowerCase().split('+')) {
    const part = raw.trim();
    if (part === 'ctrl' || part === 'cmd') combo.ctrl = true;
    else if (part === 'shift') combo.shift = true;
    else if (part === 'alt') combo.alt = true;
    else if (combo.key === '') combo.key = part;
  }
  return combo;
}

export type KeyPress = Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'shiftKey' | 'altKey'>;

/** Modifiers must be exactly those asked for; Command stands for Ctrl. */
export function combination_matches(combo: Combination, e: KeyPress): boolean {
  return (
    e.key.toLowerCase() === combo.key &&
    (e.ctrlKey || e.metaKey) === combo.ctrl &&
    e.shiftKey === combo.shift &&
    e.altKey === combo.alt
  );
}

export interface Binding {
  combination: string;
  scope: ShortcutScope;
  /** Read when the key is pressed, not when the binding was made. */
  enabled: () => boolean;
  preventDefault: boolean;
  allowInInputs: boolean;
  action: (e: KeyboardEvent) => void;
}

/** Where the focus was when the key went down. */
export type FocusKind = 'text' | 'button' | 'other';

export function focus_kind(target: EventTarget | null): FocusKind {
  const tag = (target as Element | null)?.tagName;
  if (tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT') return 'text';
  if (tag === 'BUTTON') return 'button';
  return 'other';
}

/** The bindings a key press runs, and whether its default is prevented. */
export function bindings_for<B extends Binding>(bindings: Iterable<B>, e: KeyPress, focus: FocusKind): { run: B[]; prevent: boolean } {
  const kept: B[] = [];
  for (const b of bindings) {
    const combo = parse_combination(b.combination);
    if (!combination_matches(combo, e) || !b.enabled()) continue;
    if (focus === 'text' && combo.key !== 'escape' && !b.allowInInputs) continue;
    if (focus === 'button' && combo.key === 'enter' && !combo.ctrl) continue;
    kept.push(b);
  }
  if (kept.length === 0) return { run: [], prevent: false };
  const top = Math.max(...kept.map((b) => SCOPE_RANK[b.scope]));
  const run = kept.filter((b) => SCOPE_RANK[b.scope] === top);
  return { run, prevent: run.some((b) => b.preventDefault) };
}
