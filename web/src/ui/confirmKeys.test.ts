import { describe, expect, it } from 'vitest';
import { confirms_on_enter } from './confirmKeys';

const key = (k: string, extra: Partial<KeyboardEvent> = {}) => ({ key: k, isComposing: false, repeat: false, ...extra });

describe('confirms_on_enter', () => {
  it.each([
    ['Enter while open', key('Enter'), { open: true, busy: false }, true],
    ['Enter while busy', key('Enter'), { open: true, busy: true }, false],
    ['Enter while closed', key('Enter'), { open: false, busy: false }, false],
    ['another key', key(' '), { open: true, busy: false }, false],
    ['Escape', key('Escape'), { open: true, busy: false }, false],
    // Ending an input-method composition, or a held key repeating, confirms nothing.
    ['Enter ending a composition', key('Enter', { isComposing: true }), { open: true, busy: false }, false],
    ['a repeated Enter', key('Enter', { repeat: true }), { open: true, busy: false }, false],
  ])('%s', (_name, event, state, expected) => {
    expect(confirms_on_enter(event, state)).toBe(expected);
  });
});
