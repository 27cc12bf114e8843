import { describe, expect, it } from 'vitest';
import { animates, parse_animated_text } from './animatedText';

describe('parse_animated_text', () => {
  it.each([
    ['1.234,50 gr', { prefix: '', value: 1234.5, decimals: 2, grouped: true, suffix: ' gr' }],
    ['₺1.234.567,5', { prefix: '₺', value: 1234567.5, decimals: 1, grouped: true, suffix: '' }],
    ['1234', { prefix: '', value: 1234, decimals: 0, grouped: false, suffix: '' }],
    ['+12,00 gr', { prefix: '+', value: 12, decimals: 2, grouped: false, suffix: ' gr' }],
    ['%25,0', { prefix: '%', value: 25, decimals: 1, grouped: false, suffix: '' }],
    ['916 milyem', { prefix: '', value: 916, decimals: 0, grouped: false, suffix: ' milyem' }],
  ])('%s', (text, parts) => {
    expect(parse_animated_text(text)).toEqual(parts);
  });

  it.each([
    ['no digits', 'Kayıt yok'],
    ['empty', ''],
    ['two figures', '12 / 15'],
    ['English grouping', '1,234.50'],
    ['a group of two digits', '1.23,5'],
    ['a comma without decimals', '12,'],
    ['a date', '05.03.2025'],
  ])('leaves other text alone: %s', (_name, text) => {
    expect(parse_animated_text(text)).toBeNull();
  });
});

describe('animates', () => {
  it.each([
    [0, true],
    [4_999_999.99, true],
    [-4_999_999, true],
    [5_000_000, false],
    [-5_000_000, false],
    [Number.NaN, false],
  ])('%s → %s', (value, expected) => {
    expect(animates(value)).toBe(expected);
  });
});
