import { describe, expect, it } from 'vitest';
import { equal_indicator, pill_indicator, segment_key } from './indicator';

describe('pill_indicator', () => {
  const keys = ['a', 'b', 'c', 'd'];
  it.each([
    ['a', 0, 0],
    ['c', 2, 50],
    ['d', 3, 75],
    // An active key that matches no tab puts the indicator under the first.
    ['x', 0, 0],
    [null, 0, 0],
    [undefined, 0, 0],
  ])('active %j → tab %i at %s %%', (active, index, offset) => {
    expect(pill_indicator(keys, active)).toEqual({ index, widthPercent: 25, offsetPercent: offset });
  });

  it('divides the row by the number of tabs', () => {
    expect(pill_indicator(['a', 'b', 'c'], 'b').widthPercent).toBeCloseTo(100 / 3);
    expect(pill_indicator(['a', 'b', 'c'], 'c').offsetPercent).toBeCloseTo(200 / 3);
    expect(pill_indicator(['a'], 'a')).toEqual({ index: 0, widthPercent: 100, offsetPercent: 0 });
    expect(equal_indicator(0, 0)).toEqual({ index: 0, widthPercent: 100, offsetPercent: 0 });
  });
});

describe('segment_key', () => {
  it.each([
    // key, focused of 4, activation → focus, select
    ['ArrowRight', 1, 'auto', { focus: 2, select: true }],
    ['ArrowDown', 3, 'auto', { focus: 0, select: true }],
    ['ArrowLeft', 0, 'auto', { focus: 3, select: true }],
    ['ArrowUp', 2, 'auto', { focus: 1, select: true }],
    ['Home', 2, 'auto', { focus: 0, select: true }],
    ['End', 0, 'auto', { focus: 3, select: true }],
    ['Enter', 1, 'auto', null],
    ['ArrowRight', 1, 'manual', { focus: 2, select: false }],
    ['End', 1, 'manual', { focus: 3, select: false }],
    ['Enter', 2, 'manual', { focus: 2, select: true }],
    [' ', 2, 'manual', { focus: 2, select: true }],
    ['a', 2, 'manual', null],
    ['Tab', 2, 'auto', null],
  ] as const)('%j on segment %i (%s)', (key, focused, activation, expected) => {
    expect(segment_key(key, focused, 4, activation)).toEqual(expected);
  });

  it('does nothing without segments', () => {
    expect(segment_key('ArrowRight', 0, 0, 'auto')).toBeNull();
  });
});
