import { describe, expect, it } from 'vitest';
import { panelStart } from './livePanel';

describe('the floating panel’s first place', () => {
  it.each<[number, number, { x: number; y: number }]>([
    [1280, 800, { x: 900, y: 200 }],
    // A window too small for the offsets keeps the panel on screen.
    [300, 300, { x: 0, y: 0 }],
  ])('in a %i × %i window', (w, h, expected) => {
    expect(panelStart(w, h)).toEqual(expected);
  });
});
