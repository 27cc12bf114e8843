import { describe, expect, it } from 'vitest';
import type { LaborRate } from '../../../domain/records';
import { productSuggestions } from './catalogue';
import { initialActive, matchParts, moveActive, productItems, productKey, rateChip, type KeyPress, type ProductItem, type ProductKeyState } from './productBox';

const rate = (productName: string, millesimal: number, laborType: 'mm' | 'cm', laborRate: number): LaborRate => ({
  id: `${productName}-${millesimal}`,
  productName,
  millesimal,
  laborType,
  laborRate,
});

describe('the product list', () => {
  it('holds the retry item, the options and the create item in that order; the first option active only when highlighted', () => {
    const s = productSuggestions('kol', ['Kolye'], 1, []);
    const items = productItems(s, true);
    expect(items.map((x) => (x.kind === 'option' ? `${x.group}:${x.name}` : x.kind))).toEqual(['retry', 'company:Kolye', 'catalog:Kolye Ucu', 'catalog:Kol Düğmesi', 'create']);
    expect(initialActive(items, s.highlightFirst)).toBe(1);
    expect(initialActive(items, false)).toBeNull();
    expect(initialActive([{ kind: 'create', name: 'X' }], true)).toBeNull();
  });

  it.each<[number | null, number, 1 | -1, number | null]>([
    [null, 3, 1, 0],
    [null, 3, -1, 2],
    [2, 3, 1, 0],
    [0, 3, -1, 2],
    [1, 3, 1, 2],
    [null, 0, 1, null],
  ])('from %s of %i moving %i lands on %s', (from, count, step, to) => {
    expect(moveActive(from, count, step)).toBe(to);
  });
});

describe('keys of the product box', () => {
  const option: ProductItem = { kind: 'option', name: 'Kolye', group: 'company', rates: [] };
  const base: ProductKeyState = { open: true, active: 0, items: [option, { kind: 'create', name: 'Kol' }], createName: 'Kol' };
  const key = (k: string, mods: Partial<KeyPress> = {}): KeyPress => ({ key: k, shift: false, ctrl: false, meta: false, composing: false, ...mods });
  it.each<[string, ProductKeyState, KeyPress, string]>([
    ['Enter while composing passes', base, key('Enter', { composing: true }), 'none'],
    ['Ctrl+Enter is the grid’s save', base, key('Enter', { ctrl: true }), 'none'],
    ['Shift+Enter creates', base, key('Enter', { shift: true }), 'create'],
    ['Shift+Enter without a new name passes', { ...base, createName: null }, key('Enter', { shift: true }), 'none'],
    ['Enter accepts the active item', base, key('Enter'), 'accept'],
    ['Enter with no active item commits the text', { ...base, active: null }, key('Enter'), 'commit'],
    ['Enter with the list closed commits the text', { ...base, open: false }, key('Enter'), 'commit'],
    ['ArrowDown opens a closed list', { ...base, open: false }, key('ArrowDown'), 'open'],
    ['ArrowUp on a closed list passes', { ...base, open: false }, key('ArrowUp'), 'none'],
    ['Escape closes an open list', base, key('Escape'), 'close'],
    ['Escape with the list closed goes to the grid', { ...base, open: false }, key('Escape'), 'none'],
    ['Tab accepts an active option', base, key('Tab'), 'acceptOnTab'],
    ['Tab on the create item only moves on', { ...base, active: 1 }, key('Tab'), 'none'],
  ])('%s', (_name, state, press, expected) => {
    expect(productKey(state, press).do).toBe(expected);
  });
});

describe('what an option shows', () => {
  it.each<[string, string, [string, string, string] | null]>([
    ['Kolye Ucu', 'ucu', ['Kolye ', 'Ucu', '']],
    ['Çeyrek Altın', 'ceyrek', ['', 'Çeyrek', ' Altın']],
    ['Kolye', 'x', null],
    ['Kolye', '  ', null],
  ])('%s for %j', (name, query, parts) => {
    expect(matchParts(name, query)).toEqual(parts);
  });

  it('one rate in full; several as millesimals with each rate in the title', () => {
    expect(rateChip([rate('Künye', 916, 'cm', 12)], 'cm/adet')).toEqual({ text: '916 · 12 cm/adet', rates: '' });
    expect(rateChip([rate('Yüzük', 585, 'mm', 30), rate('Yüzük', 916.5, 'mm', 12.5)], 'cm/adet')).toEqual({
      text: '585 · 916,50',
      rates: '585 → 30‰ · 916,50 → 12,50‰',
    });
    expect(rateChip([], 'cm/adet')).toBeNull();
  });
});
