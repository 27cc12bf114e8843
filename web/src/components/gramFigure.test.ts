import { describe, expect, it } from 'vitest';
import { gram_figure_text } from './gramFigure';

describe('gram_figure_text', () => {
  it.each([
    [12.5, false, '12,50'],
    [12.5, true, '12,50'],
    [1234.567, false, '1.234,57'],
    [-3.2, false, '-3,20'],
    [0.0004, true, '—'],
    [-0.0005, true, '—'],
    [0.0005, true, '—'],
    [0.0006, true, '0,00'],
    [0.0004, false, '0,00'],
    [0, true, '—'],
  ])('%s (dash %s) → %s', (value, dash, text) => {
    expect(gram_figure_text(value, dash)).toBe(text);
  });
});
