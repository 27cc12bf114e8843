// The product box's list and keys, apart from React: which items the list holds, where the active
// item moves, and what a key asks for.
import type { LaborRate } from '../../../domain/records';
import { formatPlainDecimal } from '../../../domain/numberFormat';
import { foldForSearch } from '../../../domain/text';
import type { ProductSuggestions } from './catalogue';

export const PRODUCT_SEARCH_DELAY_MS = 150;
export const PRODUCT_NAME_MAX = 120;

export type ProductItem =
  | { kind: 'retry' }
  | { kind: 'option'; name: string; group: 'company' | 'catalog'; rates: LaborRate[] }
  | { kind: 'create'; name: string };

/** The list in order: the retry item after a failed search, the options, the create item. */
export function productItems(suggestions: ProductSuggestions, failed: boolean): ProductItem[] {
  const items: ProductItem[] = [];
  if (failed) items.push({ kind: 'retry' });
  for (const g of suggestions.groups) for (const s of g.items) items.push({ kind: 'option', name: s.name, group: g.key, rates: s.rates });
  if (suggestions.createName !== null) items.push({ kind: 'create', name: suggestions.createName });
  return items;
}

/** The item active when the options change: the first option if the builder highlights it. */
export function initialActive(items: readonly ProductItem[], highlightFirst: boolean): number | null {
  if (!highlightFirst) return null;
  const i = items.findIndex((x) => x.kind === 'option');
  return i < 0 ? null : i;
}

/** Down from none goes to the first, up from none to the last; both wrap around. */
export function moveActive(active: number | null, count: number, step: 1 | -1): number | null {
  if (count === 0) return null;
  if (active === null) return step === 1 ? 0 : count - 1;
  return (active + step + count) % count;
}

export type ProductKeyAction =
  | { do: 'none' }
  | { do: 'create' }
  | { do: 'accept'; item: ProductItem }
  | { do: 'commit' }
  | { do: 'open' }
  | { do: 'move'; step: 1 | -1 }
  | { do: 'close' }
  | { do: 'acceptOnTab'; name: string };

export interface ProductKeyState {
  open: boolean;
  active: number | null;
  items: readonly ProductItem[];
  createName: string | null;
}

export interface KeyPress {
  key: string;
  shift: boolean;
  ctrl: boolean;
  meta: boolean;
  composing: boolean;
}

/** What a key does in the box; "none" lets it pass. */
export function productKey(state: ProductKeyState, k: KeyPress): ProductKeyAction {
  const active = state.active === null ? undefined : state.items[state.active];
  switch (k.key) {
    case 'Enter':
      if (k.composing || k.ctrl || k.meta) return { do: 'none' };
      if (k.shift) return state.createName !== null ? { do: 'create' } : { do: 'none' };
      if (state.open && active) return { do: 'accept', item: active };
      return { do: 'commit' };
    case 'ArrowDown':
      return state.open ? { do: 'move', step: 1 } : { do: 'open' };
    case 'ArrowUp':
      return state.open ? { do: 'move', step: -1 } : { do: 'none' };
    case 'Escape':
      return state.open ? { do: 'close' } : { do: 'none' };
    case 'Tab':
      return state.open && active?.kind === 'option' ? { do: 'acceptOnTab', name: active.name } : { do: 'none' };
    default:
      return { do: 'none' };
  }
}

/** The name cut where the folded query matches, for a bold part; null when folding changes the length. */
export function matchParts(name: string, query: string): [string, string, string] | null {
  const key = foldForSearch(query.trim());
  const folded = foldForSearch(name);
  if (key === '' || folded.length !== name.length) return null;
  const at = folded.indexOf(key);
  if (at < 0) return null;
  return [name.slice(0, at), name.slice(at, at + key.length), name.slice(at + key.length)];
}

/** "12 cm/adet" or "25‰". */
export function rateText(rate: Pick<LaborRate, 'laborType' | 'laborRate'>, cmPerPiece: string): string {
  return rate.laborType === 'cm' ? `${formatPlainDecimal(rate.laborRate)} ${cmPerPiece}` : `${formatPlainDecimal(rate.laborRate)}‰`;
}

/** An option's chip: one rate in full, several as their millesimals with a title listing each. */
export function rateChip(rates: readonly LaborRate[], cmPerPiece: string): { text: string; rates: string } | null {
  if (rates.length === 0) return null;
  if (rates.length === 1) return { text: `${formatPlainDecimal(rates[0]!.millesimal)} · ${rateText(rates[0]!, cmPerPiece)}`, rates: '' };
  return {
    text: rates.map((r) => formatPlainDecimal(r.millesimal)).join(' · '),
    rates: rates.map((r) => `${formatPlainDecimal(r.millesimal)} → ${rateText(r, cmPerPiece)}`).join(' · '),
  };
}
