import { describe, expect, it } from 'vitest';
import {
  type ScaleConfig,
  type ScaleState,
  type Weight,
  initialScaleState,
  scaleActions as a,
  scaleReducer,
  selectActiveReading,
  selectActiveReadingStale,
  selectActiveScale,
  selectActiveStatus,
  selectAutoFill,
  selectHasScales,
  selectStaleAfterMs,
} from './scale';

const scale = (id: string): ScaleConfig => ({
  id,
  name: id,
  transport: { type: 'serial', port: '/dev/ttyUSB0' },
  protocol: 'generic-ascii',
  defaultUnit: 'g',
  stability: { samples: 5, toleranceUg: 2000 },
  autoConnect: true,
});
const settings = (ids: string[], extra = {}) => ({ scales: ids.map(scale), autoFill: true, activeProbe: true, staleAfterMs: 5000, ...extra });
const weight = (micrograms: number, extra: Partial<Weight> = {}): Weight => ({
  micrograms,
  decimals: 2,
  unit: 'g',
  stable: true,
  status: 'ok',
  raw: 'ST,+0012.50 g',
  at: '2025-03-05T10:00:00Z',
  ...extra,
});

function run(...actions: { type: string }[]): ScaleState {
  return actions.reduce(scaleReducer, initialScaleState);
}

describe('scale slice', () => {
  it('loading the overview hydrates, clears the service error and prunes unknown scales', () => {
    const s = run(
      a.overviewFailed('servis yok'),
      a.connectionChanged({ scaleId: 'gone', status: 'connected' }),
      a.weightReceived({ scaleId: 'gone', weight: weight(1) }),
      a.overviewLoaded({
        settings: settings(['s1']),
        protocols: [{ id: 'generic-ascii', name: 'ASCII', supportsTare: false }],
        statuses: { s1: { status: 'connected' }, old: { status: 'connecting' } },
      }),
    );
    expect(s).toMatchObject({ hydrated: true, serviceError: null, settingsError: null, statuses: { s1: { status: 'connected' } }, readings: {} });
  });

  it('changed settings drop the statuses and readings of removed scales', () => {
    const s = run(
      a.settingsChanged(settings(['s1', 's2'])),
      a.connectionChanged({ scaleId: 's2', status: 'connected' }),
      a.weightReceived({ scaleId: 's2', weight: weight(5) }),
      a.settingsChanged(settings(['s1'])),
    );
    expect([s.statuses, s.readings]).toEqual([{}, {}]);
  });

  it.each([
    [{ status: 'connecting' as const }, false],
    [{ status: 'disconnected' as const, reason: 'kablo çıktı' }, false],
    [{ status: 'connected' as const }, true],
  ])('a status %j keeps the reading: %s', (status, kept) => {
    const s = run(a.weightReceived({ scaleId: 's1', weight: weight(7) }), a.connectionChanged({ scaleId: 's1', ...status }));
    expect(s.statuses.s1).toEqual(status);
    expect('s1' in s.readings).toBe(kept);
  });

  it('an equal reading only turns fresh and keeps its object; a different one replaces it', () => {
    let s = run(a.weightReceived({ scaleId: 's1', weight: weight(7) }), a.readingWentStale({ scaleId: 's1' }));
    const stored = s.readings.s1!.reading;
    expect(s.readings.s1!.stale).toBe(true);
    s = scaleReducer(s, a.weightReceived({ scaleId: 's1', weight: weight(7, { raw: 'other', at: 'later' }) }));
    expect(s.readings.s1!.stale).toBe(false);
    expect(s.readings.s1!.reading).toBe(stored);
    s = scaleReducer(s, a.weightReceived({ scaleId: 's1', weight: weight(7, { stable: false }) }));
    expect(s.readings.s1!.reading.stable).toBe(false);
  });

  it('a stale mark without a reading changes nothing', () => {
    expect(run(a.readingWentStale({ scaleId: 'x' }))).toEqual(initialScaleState);
  });

  it('keeps the rows whose weight is typed by hand', () => {
    const s = run(a.manualOverrideSet({ rowId: 'r1', enabled: true }), a.manualOverrideSet({ rowId: 'r2', enabled: true }), a.manualOverrideSet({ rowId: 'r1', enabled: false }));
    expect(s.manualOverrideRows).toEqual({ r2: true });
    expect(scaleReducer(s, a.manualOverridesCleared()).manualOverrideRows).toEqual({});
  });
});

describe('scale selectors', () => {
  it('without settings: no auto-fill, 3000 ms, no scales, disconnected', () => {
    const s = initialScaleState;
    expect([selectAutoFill(s), selectStaleAfterMs(s), selectHasScales(s), selectActiveScale(s), selectActiveStatus(s), selectActiveReading(s), selectActiveReadingStale(s)]).toEqual([
      false,
      3000,
      false,
      null,
      { status: 'disconnected' },
      null,
      false,
    ]);
  });

  it('the active scale is the one named by activeId, else the first', () => {
    let s = run(a.settingsChanged(settings(['s1', 's2'], { activeId: 's2' })), a.connectionChanged({ scaleId: 's2', status: 'connected' }), a.weightReceived({ scaleId: 's2', weight: weight(9) }));
    expect(selectActiveScale(s)?.id).toBe('s2');
    expect(selectActiveStatus(s)).toEqual({ status: 'connected' });
    expect(selectActiveReading(s)?.micrograms).toBe(9);
    expect([selectAutoFill(s), selectStaleAfterMs(s), selectHasScales(s)]).toEqual([true, 5000, true]);
    s = scaleReducer(s, a.settingsChanged(settings(['s1', 's2'], { activeId: 'missing' })));
    expect(selectActiveScale(s)?.id).toBe('s1');
  });
});
