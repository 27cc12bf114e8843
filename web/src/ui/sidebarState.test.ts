import { describe, expect, it } from 'vitest';
import { is_sidebar_shortcut, sidebar_state } from './sidebarState';

const press = (key: string, mods: Partial<Record<'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey', boolean>> = {}) => ({
  key,
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  shiftKey: false,
  ...mods,
});

describe('is_sidebar_shortcut', () => {
  it.each([
    ['Ctrl+B', press('b', { ctrlKey: true }), true],
    ['Cmd+B', press('b', { metaKey: true }), true],
    ['Ctrl+B with Caps Lock', press('B', { ctrlKey: true }), true],
    ['B alone', press('b'), false],
    ['Ctrl+Shift+B', press('B', { ctrlKey: true, shiftKey: true }), false],
    ['Ctrl+Alt+B', press('b', { ctrlKey: true, altKey: true }), false],
    ['Ctrl+K', press('k', { ctrlKey: true }), false],
  ])('%s', (_name, event, expected) => {
    expect(is_sidebar_shortcut(event)).toBe(expected);
  });

  it('reads open as expanded', () => {
    expect(sidebar_state(true)).toBe('expanded');
    expect(sidebar_state(false)).toBe('collapsed');
  });
});
