import { describe, expect, it } from 'vitest';
import { pad_key } from './pinKeys';

const key = (k: string, mods: Partial<Record<'ctrlKey' | 'metaKey' | 'altKey', boolean>> = {}) => ({
  key: k, ctrlKey: false, metaKey: false, altKey: false, ...mods,
});

describe('keys of the PIN pad', () => {
  it.each([
    [key('7'), { digit: '7' }],
    [key('Backspace'), 'delete'],
    [key('1', { ctrlKey: true }), null],
    [key('1', { metaKey: true }), null],
    [key('4', { altKey: true }), null],
    [key('a'), null],
    [key('F2'), null],
    [key('Enter'), null],
  ])('%j', (e, result) => expect(pad_key(e)).toEqual(result));
});
