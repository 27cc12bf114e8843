import { describe, expect, it } from 'vitest';
import { brand_mark_svg, spiral_points, spiral_points_attribute } from './brandMark';

describe('brand mark spiral', () => {
  it('has 161 points from the centre to the outer end', () => {
    const points = spiral_points();
    expect(points).toHaveLength(161);
    expect(points[0]).toEqual(['512.00', '512.00']);
    // t = 1: angle 5.1π, radius 330.
    expect(points[160]).toEqual(['198.15', '410.02']);
    // t = 0.5: angle 2.3π, radius 0.5^0.88 × 330.
    expect(points[80]).toEqual(['617.40', '657.07']);
  });

  it('writes every coordinate with exactly two decimals', () => {
    for (const pair of spiral_points_attribute().split(' ')) {
      expect(pair).toMatch(/^\d+\.\d\d,\d+\.\d\d$/);
    }
  });

  it('renders a clipped, gradient-filled square with the spiral', () => {
    const svg = brand_mark_svg({ size: 72, idPrefix: 'x' });
    expect(svg).toContain('viewBox="0 0 1024 1024"');
    expect(svg).toContain('width="72" height="72"');
    expect(svg).toContain('rx="224"');
    expect(svg).toContain('clip-path="url(#x-clip)"');
    expect(svg).toContain(`points="${spiral_points_attribute()}"`);
    expect(svg).toContain('stroke-width="40"');
  });
});
