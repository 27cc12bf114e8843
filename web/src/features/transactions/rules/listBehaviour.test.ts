import { describe, expect, it } from 'vitest';
import {
  type EnterKey,
  type EnterTarget,
  arrivals,
  enterApplies,
  headState,
  presetOfTypes,
  toggleHead,
  toggleRow,
  typePresets,
} from './listBehaviour';

const rows = (...keys: (string | [string, number | null])[]) =>
  keys.map((k) => (typeof k === 'string' ? { id: k, document_no: Number(k.replace(/\D/g, '')) || null } : { id: k[0], document_no: k[1] }));
const fresh = (count: number) => Array.from({ length: count }, (_, i) => `new${100 + i}`);

describe('arrivals', () => {
  const before = rows('a3', 'a2', 'a1');
  it.each([
    ['three new rows at the top are marked', rows(...fresh(3), 'a3', 'a2'), fresh(3)],
    ['ten are still marked', rows(...fresh(10), 'a3'), fresh(10)],
    ['eleven read as another page, not as arrivals', rows(...fresh(11), 'a3'), []],
    ['a new row below the first old one is not an arrival', rows('a3', 'new9', 'a2'), []],
    ['only the new rows above the first old one count', rows('new8', 'a3', 'new9'), ['new8']],
    ['a record that replaced an old one keeps its document number and is not new', rows(['edited', 3], 'a2', 'a1'), []],
    ['nothing new: nothing marked', rows('a3', 'a2', 'a1'), []],
  ])('%s', (_name, next, expected) => {
    expect(arrivals(before, next)).toEqual(expected);
  });

  it('a first record on an empty page is an arrival', () => {
    expect(arrivals([], rows('x1'))).toEqual(['x1']);
  });
});

describe('Enter applies the filter', () => {
  const key = (over: Partial<EnterKey> = {}): EnterKey => ({
    key: 'Enter', isComposing: false, ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, defaultPrevented: false, ...over,
  });
  const on = (over: Partial<EnterTarget> = {}): EnterTarget => ({
    tag: 'DIV', role: null, expanded: false, checked: false, editable: false, inOverlay: false, ...over,
  });
  it.each([
    ['on the page body', key(), on(), true],
    ['in a number field of the filter', key(), on({ tag: 'INPUT' }), true],
    ['on a closed combobox', key(), on({ tag: 'BUTTON', role: 'combobox' }), true],
    ['on a checked radio', key(), on({ tag: 'BUTTON', role: 'radio', checked: true }), true],
    ['another key', key({ key: 'a' }), on(), false],
    ['while composing', key({ isComposing: true }), on(), false],
    ['with Ctrl', key({ ctrlKey: true }), on(), false],
    ['with Cmd', key({ metaKey: true }), on(), false],
    ['with Alt', key({ altKey: true }), on(), false],
    ['with Shift', key({ shiftKey: true }), on(), false],
    ['already handled', key({ defaultPrevented: true }), on(), false],
    ['in a dialog, list, menu or palette', key(), on({ tag: 'INPUT', inOverlay: true }), false],
    ['on an open combobox', key(), on({ tag: 'BUTTON', role: 'combobox', expanded: true }), false],
    ['on a button', key(), on({ tag: 'BUTTON' }), false],
    ['on an unchecked radio', key(), on({ tag: 'BUTTON', role: 'radio' }), false],
    ['on a link', key(), on({ tag: 'A' }), false],
    ['in a text area', key(), on({ tag: 'TEXTAREA' }), false],
    ['on a select', key(), on({ tag: 'SELECT' }), false],
    ['in editable text', key(), on({ editable: true }), false],
  ])('%s', (_name, e, target, expected) => {
    expect(enterApplies(e, target)).toBe(expected);
  });
});

describe('selection of a locked list', () => {
  const page = Array.from({ length: 25 }, (_, i) => `r${i}`);
  it('refuses a 21st row and gives the same list back', () => {
    const twenty = page.slice(0, 20);
    expect(toggleRow(twenty, 'r20')).toBe(twenty);
    expect(toggleRow(twenty, 'r3')).toHaveLength(19);
  });
  it.each([
    ['nothing selected: the first 20 of the page', [], page.slice(0, 20), 'none'],
    ['some selected: the first 20 of the page', ['r1'], page.slice(0, 20), 'some'],
  ])('head box, %s', (_name, selected, after, state) => {
    expect(headState(selected, page)).toBe(state);
    expect(toggleHead(selected, page)).toEqual(after);
  });
  it('head box clears all when every row of a short page is on', () => {
    const short = ['x', 'y'];
    expect(headState(['y', 'x'], short)).toBe('all');
    expect(toggleHead(['y', 'x'], short)).toEqual([]);
  });
});

describe('type presets', () => {
  const offered = ['GOLD_RECEIVED', 'GOLD_RECEIVED_SCRAP', 'GOLD_RETURN_RECEIVED', 'CASH_TO_GOLD', 'FOREX_TO_GOLD', 'SPOT_BUY', 'SETTLEMENT', 'GOLD_GIVEN', 'CASH_RECEIVED'];
  const presets = typePresets(offered);
  it.each([
    ['exactly the received family, in any order', [...presets[0]!.codes].reverse(), 'goldReceived'],
    ['the family less one member', presets[0]!.codes.slice(1), null],
    ['the family and one more', [...presets[0]!.codes, 'CASH_RECEIVED'], null],
    ['one given type is not the given family', ['GOLD_GIVEN'], null],
  ])('%s', (_name, chosen, expected) => {
    expect(presetOfTypes(chosen, presets)?.id ?? null).toBe(expected);
  });
  it('counts only the members that are offered', () => {
    expect(presets.map((p) => p.codes.length)).toEqual([7, 2]);
  });
});
