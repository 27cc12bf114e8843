import { describe, expect, it } from 'vitest';
import { caret_after, settled_text, typed_number, type NumberTextRules } from './numberText';

const cell: NumberTextRules = { decimals: 2, grouping: true, allowNegative: false };
const plain: NumberTextRules = { ...cell, grouping: false };
const signed: NumberTextRules = { decimals: 3, grouping: true, allowNegative: true };

describe('typed_number', () => {
  it.each([
    ['1234,5', cell, '1.234,5', 1234.5],
    ['1234,5', plain, '1234,5', 1234.5],
    // The field's own separators come back in as typed; they are read past and set anew.
    ['1.2345', cell, '12.345', 12345],
    ['12.345,6', plain, '12345,6', 12345.6],
    ['1234567', cell, '1.234.567', 1234567],
    ['', cell, '', null],
    [',', cell, '0,', 0],
    [',5', cell, '0,5', 0.5],
    ['007', cell, '7', 7],
    ['0,05', cell, '0,05', 0.05],
    // The decimal key of a keyboard that writes a point.
    ['12.', cell, '12,', 12],
    ['-', signed, '-', null],
    ['-1234,125', signed, '-1.234,125', -1234.125],
    ['−5', signed, '-5', -5],
    ['-0', signed, '-0', 0],
  ])('%s (%o) shows %s, reads %s', (raw, rules, text, value) => {
    expect(typed_number(raw, rules)).toEqual({ text, value });
  });

  it.each([
    ['-5', cell, 'a minus sign where negatives are not allowed'],
    ['−5', cell, 'the typographic minus as well'],
    ['1,234', cell, 'more decimals than the field takes'],
    ['1,2,3', cell, 'a second comma'],
    ['12a', cell, 'a letter'],
    ['1-2', signed, 'a sign inside the figure'],
    ['5,', { ...cell, decimals: 0 }, 'a comma in a whole-number field'],
  ])('refuses %s: %s', (raw, rules) => {
    expect(typed_number(raw, rules)).toBeNull();
  });
});

describe('settled_text', () => {
  it.each([
    [1234.5, { ...cell, alwaysShowDecimals: true }, '1.234,50'],
    [1234.5, { ...cell, alwaysShowDecimals: false }, '1.234,5'],
    [1234, { ...cell, alwaysShowDecimals: false }, '1.234'],
    [1234.5, { ...plain, alwaysShowDecimals: true }, '1234,50'],
    [-0.5, { ...signed, alwaysShowDecimals: true }, '-0,500'],
    [0.1 + 0.2, { ...signed, alwaysShowDecimals: false }, '0,3'],
    [null, { ...cell, alwaysShowDecimals: true }, ''],
    [Number.NaN, { ...cell, alwaysShowDecimals: true }, ''],
  ])('%s → %s', (value, rules, text) => {
    expect(settled_text(value, rules)).toBe(text);
  });
});

describe('caret_after', () => {
  it.each([
    // Typing the fourth digit at the end: the caret stays at the end behind the new group.
    ['1234', 4, '1.234', cell, 5],
    // A digit typed before the others keeps the caret after it.
    ['9123', 1, '9.123', cell, 1],
    // Deleting the group separator's neighbour: "1.23|4" → "1234" regrouped as "1.234".
    ['1.34', 3, '134', cell, 2],
    ['12.', 3, '12,', cell, 3],
    [',', 1, '0,', cell, 2],
    ['', 0, '', cell, 0],
  ])('%s with the caret at %i, rewritten as %s, puts it at %i', (raw, caret, formatted, rules, expected) => {
    expect(caret_after(raw, caret, formatted, rules)).toBe(expected);
  });
});
