import { describe, expect, it } from 'vitest';
import { valid_connection, valid_diagnostic, valid_discovery, valid_weight_event } from './events';

const weight = { micrograms: 12_500_000, decimals: 2, unit: 'g', stable: true, status: 'ok', raw: 'ST,+12.50g', at: '2026-12-18T04:00:00Z' };

describe('scale events that are taken or dropped', () => {
  it.each<[string, unknown, boolean]>([
    ['a full reading', { scaleId: 's1', weight }, true],
    ['no scale id', { weight }, false],
    ['no weight', { scaleId: 's1' }, false],
    ['micrograms missing', { scaleId: 's1', weight: { ...weight, micrograms: undefined } }, false],
    ['NaN micrograms', { scaleId: 's1', weight: { ...weight, micrograms: NaN } }, false],
    ['huge micrograms', { scaleId: 's1', weight: { ...weight, micrograms: 1e300 } }, false],
    ['fractional micrograms', { scaleId: 's1', weight: { ...weight, micrograms: 1.5 } }, false],
    ['unknown status', { scaleId: 's1', weight: { ...weight, status: 'exploded' } }, false],
    ['unknown unit', { scaleId: 's1', weight: { ...weight, unit: 'stone' } }, false],
    ['decimals beyond micrograms', { scaleId: 's1', weight: { ...weight, decimals: 7 } }, false],
    ['stable as text', { scaleId: 's1', weight: { ...weight, stable: 'yes' } }, false],
    ['null', null, false],
  ])('weight: %s', (_name, payload, taken) => {
    expect(valid_weight_event(payload)).toBe(taken);
  });

  it.each<[unknown, boolean]>([
    [{ scaleId: 's1', status: 'connected' }, true],
    [{ scaleId: 's1', status: 'disconnected', reason: 'kablo' }, true],
    [{ scaleId: 's1', status: 'disconnected', reason: 5 }, false],
    [{ scaleId: 's1', status: 'sleeping' }, false],
    [{ status: 'connected' }, false],
  ])('connection %j: %s', (payload, taken) => {
    expect(valid_connection(payload)).toBe(taken);
  });

  it('diagnostics and discovery progress need their fields', () => {
    expect(valid_diagnostic({ scaleId: 's1', at: 'x', direction: 'rx', hex: '41', ascii: 'A', port: 'p' })).toBe(true);
    expect(valid_diagnostic({ scaleId: 's1', at: 'x', direction: 'rx', ascii: 'A' })).toBe(false);
    expect(valid_discovery({ port: '/dev/ttyUSB0', baudRate: 9600, phase: 'listen' })).toBe(true);
    expect(valid_discovery({ port: '/dev/ttyUSB0', baudRate: 'fast' })).toBe(false);
  });
});
