import { describe, expect, it } from 'vitest';
import { bindings_for, combination_matches, parse_combination, type Binding, type FocusKind, type KeyPress } from './shortcuts';

const press = (key: string, mods: Partial<Omit<KeyPress, 'key'>> = {}): KeyPress => ({
  key, ctrlKey: false, metaKey: false, shiftKey: false, altKey: false, ...mods,
});

describe('combination text', () => {
  it.each([
    ['F2', { key: 'f2', ctrl: false, shift: false, alt: false }],
    ['Ctrl+Shift+K', { key: 'k', ctrl: true, shift: true, alt: false }],
    [' cmd + 1 ', { key: '1', ctrl: true, shift: false, alt: false }],
    ['Alt+ArrowLeft', { key: 'arrowleft', ctrl: false, shift: false, alt: true }],
    ['Ctrl+A+B', { key: 'a', ctrl: true, shift: false, alt: false }],
  ])('%j', (text, combo) => expect(parse_combination(text)).toEqual(combo));

  it.each([
    ['Ctrl+1', press('1', { ctrlKey: true }), true],
    ['Ctrl+1', press('1', { metaKey: true }), true],
    ['Ctrl+1', press('1'), false],
    ['F2', press('F2', { ctrlKey: true }), false],
    ['F2', press('F2', { metaKey: true }), false],
    ['Ctrl+K', press('K', { ctrlKey: true, shiftKey: true }), false],
    ['Ctrl+Shift+K', press('K', { ctrlKey: true, shiftKey: true }), true],
    ['Alt+ArrowLeft', press('ArrowLeft', { altKey: true }), true],
    ['Alt+ArrowLeft', press('ArrowLeft'), false],
  ])('%s against %j: %s', (text, e, matches) => expect(combination_matches(parse_combination(text), e)).toBe(matches));
});

function binding(name: string, combination: string, over: Partial<Omit<Binding, 'action'>> = {}): Binding & { name: string } {
  return {
    name, combination, scope: 'global', enabled: () => true, preventDefault: true, allowInInputs: false, action: () => undefined, ...over,
  };
}

describe('which bindings a key press runs', () => {
  const globalF3 = binding('workshops', 'F3');
  const pageF3 = binding('edit', 'F3', { scope: 'page' });
  const overlayEsc = binding('close receipt', 'Escape', { scope: 'overlay', preventDefault: false });
  const pageEsc = binding('page escape', 'Escape', { scope: 'page' });
  const enter = binding('enter', 'Enter', { scope: 'page' });
  const ctrlEnter = binding('submit', 'Ctrl+Enter', { scope: 'page' });
  const inInputs = binding('search', 'F6', { allowInInputs: true });
  const quiet = binding('quiet', 'F7', { preventDefault: false });
  const off = binding('off', 'F2', { enabled: () => false });
  const all = [globalF3, pageF3, overlayEsc, pageEsc, enter, ctrlEnter, inInputs, quiet, off];

  const cases: Array<[string, KeyPress, FocusKind, string[], boolean]> = [
    ['a page binding beats a global one on the same key', press('F3'), 'other', ['edit'], true],
    ['the overlay beats the page, and decides alone about the default', press('Escape'), 'other', ['close receipt'], false],
    ['in a text field a plain key does nothing', press('F3'), 'text', [], false],
    ['in a text field Escape still reaches its bindings', press('Escape'), 'text', ['close receipt'], false],
    ['a binding allowed in inputs runs there', press('F6'), 'text', ['search'], true],
    ['Enter on a button is the button\'s', press('Enter'), 'button', [], false],
    ['Ctrl+Enter on a button still runs', press('Enter', { ctrlKey: true }), 'button', ['submit'], true],
    ['Enter elsewhere runs', press('Enter'), 'other', ['enter'], true],
    ['a disabled binding is skipped', press('F2'), 'other', [], false],
    ['a binding may leave the default alone', press('F7'), 'other', ['quiet'], false],
  ];
  it.each(cases)('%s', (_name, e, focus, names, prevent) => {
    const result = bindings_for(all, e, focus);
    expect(result.run.map((b) => b.name)).toEqual(names);
    expect(result.prevent).toBe(prevent);
  });

  it('reads enabled at the key press', () => {
    let enabled = false;
    const late = binding('late', 'F9', { enabled: () => enabled });
    expect(bindings_for([late], press('F9'), 'other').run).toEqual([]);
    enabled = true;
    expect(bindings_for([late], press('F9'), 'other').run).toEqual([late]);
  });
});
