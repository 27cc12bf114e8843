import { describe, expect, it } from 'vitest';
import type { ConnectionStatus, Weight } from '../../../host/commands';
import { micrograms_text, weightCellMode, type WeightCellInputs } from './weightCell';

const reading = (micrograms: number, extra: Partial<Weight> = {}): Weight => ({
  micrograms,
  decimals: 2,
  unit: 'g',
  stable: true,
  status: 'ok',
  raw: '',
  at: '2026-12-18T04:00:00Z',
  ...extra,
});
const connected: ConnectionStatus = { status: 'connected' };
const base: WeightCellInputs = { hasScales: true, autoFill: true, status: connected, reading: reading(12_500_000), stale: false, focused: true, overridden: false };

describe('weightCellMode', () => {
  // Each row breaks exactly the rules above it, so the first match is the one named.
  it.each<[string, Partial<WeightCellInputs>, string, string, string, boolean]>([
    ['no scale configured', { hasScales: false, status: { status: 'disconnected' } }, 'free', 'none', 'none', false],
    ['auto-fill off', { autoFill: false }, 'free', 'none', 'none', false],
    ['connecting', { status: { status: 'connecting' }, overridden: true }, 'disconnected', 'scaleOff', 'none', false],
    ['disconnected', { status: { status: 'disconnected', reason: 'kablo' } }, 'disconnected', 'scaleOff', 'none', false],
    ['row overridden beats a good reading', { overridden: true }, 'free', 'override', 'none', false],
    ['no reading', { reading: null }, 'free', 'scale', 'none', false],
    ['stale reading', { stale: true, reading: reading(1, { status: 'overload' }) }, 'free', 'scale', 'none', false],
    ['overload', { reading: reading(9e9, { status: 'overload' }) }, 'free', 'scale', 'overload', false],
    ['underload', { reading: reading(-5, { status: 'underload' }) }, 'free', 'scale', 'underload', false],
    ['zero grams', { reading: reading(0) }, 'free', 'scale', 'none', false],
    ['negative grams', { reading: reading(-1_000_000) }, 'free', 'scale', 'none', false],
    ['focused and stable', {}, 'live', 'scale', 'stable', true],
    ['focused and measuring', { reading: reading(12_500_000, { stable: false }) }, 'live', 'scale', 'measuring', false],
    ['not focused, stable', { focused: false }, 'free', 'scale', 'stable', false],
    ['not focused, measuring', { focused: false, reading: reading(3, { stable: false }) }, 'free', 'scale', 'measuring', false],
  ])('%s', (_name, change, mode, badge, indicator, applies) => {
    const d = weightCellMode({ ...base, ...change });
    expect([d.mode, d.badge, d.indicator, d.readOnly, d.apply !== null]).toEqual([mode, badge, indicator, mode === 'live', applies]);
  });
});

describe('micrograms_text', () => {
  it.each([
    [1_234_500, 2, '1.23'],
    [1_235_000, 2, '1.24'],
    [1_234_900, 2, '1.23'],
    [5_000_000, 0, '5'],
    [4_500_000, 0, '5'],
    [5_000, 2, '0.01'],
    [4_999, 2, '0.00'],
    [12_345_678, 3, '12.346'],
    [123_456_789_012, 6, '123456.789012'],
    [-1_235_000, 2, '-1.23'],
    [-1_236_000, 2, '-1.24'],
    [-5_000, 2, '0.00'],
    [9_007_199_254_740_991, 2, '9007199254.74'],
  ])('%i µg with %i decimals is %s', (ug, d, text) => {
    expect(micrograms_text(ug, d)).toBe(text);
  });
});
