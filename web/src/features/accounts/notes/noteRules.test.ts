import { describe, expect, it } from 'vitest';
import { notePreview, noteSaveEnabled, notesHeading } from './noteRules';

describe('note editor', () => {
  it.each([
    ['a new note with text', 'Ödeme cuma', '', false, false, true],
    ['a new note of blanks', '   \n ', '', false, false, false],
    ['while saving', 'Ödeme cuma', '', false, true, false],
    ['an edited note unchanged is still savable as text', 'aynı', 'aynı', false, false, true],
    ['the general note emptied', '', 'eski not', true, false, true],
    ['the general note unchanged', 'eski not', 'eski not', true, false, false],
    ['the general note unchanged but for blanks', '  eski not ', 'eski not', true, false, false],
    ['the general note empty and still empty', '  ', '', true, false, false],
  ] as const)('%s', (_name, text, initial, allowClear, saving, expected) => {
    expect(noteSaveEnabled(text, initial, allowClear, saving)).toBe(expected);
  });
});

describe('timeline', () => {
  it('counts only once every page is in', () => {
    expect(notesHeading(20, false)).toEqual({ key: 'glossary:notes' });
    expect(notesHeading(0, true)).toEqual({ key: 'glossary:notes' });
    expect(notesHeading(23, true)).toEqual({ key: 'accounts:notesCount', count: 23 });
  });

  it('shows at most three lines of a note to delete', () => {
    expect(notePreview('a\nb\nc')).toBe('a\nb\nc');
    expect(notePreview('a\r\nb\nc\nd')).toBe('a\nb\nc…');
  });
});
