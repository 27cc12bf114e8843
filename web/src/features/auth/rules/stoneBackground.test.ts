import { describe, expect, it } from 'vitest';
import { stone_pixel_ratio, stone_strokes } from './stoneBackground';

describe('stone background', () => {
  it('draws the same veins every time', () => {
    const a = stone_strokes();
    expect(a).toHaveLength(240);
    expect(stone_strokes()).toEqual(a);
    expect(stone_strokes(240, 7)).not.toEqual(a);
    for (const s of a) {
      expect(s.alpha).toBeGreaterThan(0);
      expect(s.alpha).toBeLessThan(0.07);
    }
  });

  it.each([
    [undefined, 1],
    [0.5, 1],
    [1.5, 1.5],
    [3, 2],
  ])('at a density of %j draws %j pixels per point', (dpr, ratio) => {
    expect(stone_pixel_ratio(dpr)).toBe(ratio);
  });
});
