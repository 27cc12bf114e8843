// How the list reacts: which refetched rows count as arrivals, when Enter applies the filter, the
// capped selection of a locked list and the type presets of the filter.
import { GOLD_GIVEN_TYPES, GOLD_RECEIVED_TYPES } from '../../../domain/txTypes';
/** A key of the translation tables, "namespace:key". */
type TranslationKey = string;

export interface RowKey {
  id: string;
  document_no: number | null;
}

export const MAX_ARRIVALS = 10;

/**
 * The ids of the rows a refetch of page 1 of the same query brought in at the top: rows above the
 * first row that was already there, standing neither in the previous page nor sharing a document
 * number with it. Only 1 to 10 of them count; more read as a different page, not as arrivals.
 */
export function arrivals(previous: readonly RowKey[], next: readonly RowKey[]): string[] {
  const ids = new Set(previous.map((r) => r.id));
  const numbers = new Set(previous.flatMap((r) => (r.document_no === null || r.document_no === undefined ? [] : [r.document_no])));
  const known = (r: RowKey) => ids.has(r.id) || (r.document_no !== null && r.document_no !== undefined && numbers.has(r.document_no));
  const firstKnown = next.findIndex(known);
  const above = firstKnown < 0 ? next : next.slice(0, firstKnown);
  const fresh = above.filter((r) => !known(r)).map((r) => r.id);
  return fresh.length >= 1 && fresh.length <= MAX_ARRIVALS ? fresh : [];
}

export interface EnterKey {
  key: string;
  isComposing: boolean;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  defaultPrevented: boolean;
}

/** What the key was typed on, read from the page by the caller. */
export interface EnterTarget {
  tag: string;
  role: string | null;
  /** aria-expanded="true" */
  expanded: boolean;
  /** a checked radio (aria-checked="true" or data-state="checked") */
  checked: boolean;
  editable: boolean;
  /** inside a dialog, a list, a menu or the command palette */
  inOverlay: boolean;
}

/** Whether Enter anywhere on the page applies the filter. */
export function enterApplies(e: EnterKey, target: EnterTarget): boolean {
  if (e.key !== 'Enter' || e.isComposing || e.defaultPrevented) return false;
  if (e.ctrlKey || e.metaKey || e.altKey || e.shiftKey) return false;
  if (target.inOverlay || target.editable) return false;
  const tag = target.tag.toLowerCase();
  if (target.role === 'combobox') return !target.expanded;
  if (tag === 'button' || target.role === 'button' || target.role === 'radio') return target.role === 'radio' && target.checked;
  if (tag === 'a' || target.role === 'link') return false;
  return tag !== 'textarea' && tag !== 'select';
}

const OVERLAYS = '[role="dialog"],[role="alertdialog"],[role="listbox"],[role="list"],[role="menu"],[role="menubar"],[cmdk-root]';

/** The target of a key event as the Enter rule reads it. */
export function enterTargetOf(el: Element | null): EnterTarget {
  if (!el) return { tag: '', role: null, expanded: false, checked: false, editable: false, inOverlay: false };
  return {
    tag: el.tagName,
    role: el.getAttribute('role'),
    expanded: el.getAttribute('aria-expanded') === 'true',
    checked: el.getAttribute('aria-checked') === 'true' || el.getAttribute('data-state') === 'checked',
    editable: el instanceof HTMLElement && el.isContentEditable,
    inOverlay: el.closest(OVERLAYS) !== null,
  };
}

export const MAX_SELECTED = 20;

/** One row's box: on or off; turning on a 21st is refused (the same list comes back). */
export function toggleRow(selected: readonly string[], id: string): readonly string[] {
  if (selected.includes(id)) return selected.filter((s) => s !== id);
  return selected.length >= MAX_SELECTED ? selected : [...selected, id];
}

export type HeadState = 'none' | 'some' | 'all';

export function headState(selected: readonly string[], pageIds: readonly string[]): HeadState {
  const on = new Set(selected);
  const count = pageIds.filter((id) => on.has(id)).length;
  if (pageIds.length > 0 && count === pageIds.length) return 'all';
  return count > 0 || selected.length > 0 ? 'some' : 'none';
}

/** The head box: clears all when every row of the page is on, else selects the page's first 20. */
export function toggleHead(selected: readonly string[], pageIds: readonly string[]): readonly string[] {
  return headState(selected, pageIds) === 'all' ? [] : pageIds.slice(0, MAX_SELECTED);
}

export interface TypePreset {
  id: 'goldReceived' | 'goldGiven';
  label: TranslationKey;
  codes: readonly string[];
}

/** The presets of the type filter: each family's members among the types offered. */
export function typePresets(offered: readonly string[]): TypePreset[] {
  const of = (family: ReadonlySet<string>) => offered.filter((c) => family.has(c));
  return [
    { id: 'goldReceived', label: 'transaction:goldReceivedAll', codes: of(GOLD_RECEIVED_TYPES) },
    { id: 'goldGiven', label: 'transaction:goldGivenAll', codes: of(GOLD_GIVEN_TYPES) },
  ];
}

/** The preset the chosen types equal exactly, shown as one chip; else null. */
export function presetOfTypes(chosen: readonly string[], presets: readonly TypePreset[]): TypePreset | null {
  const set = new Set(chosen);
  return (
    presets.find((p) => p.codes.length > 0 && p.codes.length === set.size && p.codes.every((c) => set.has(c))) ?? null
  );
}
