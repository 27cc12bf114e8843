import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { configureStore } from '@reduxjs/toolkit';
import type { ScaleOverview, Weight } from '../../host/commands';
import { scaleActions, scaleReducer } from '../../store/slices/scale';
import type { ScaleEventHandlers } from './client';
import { startScaleLiveFeed } from './liveFeed';

const weight = (micrograms: number): Weight => ({ micrograms, decimals: 2, unit: 'g', stable: true, status: 'ok', raw: '', at: '' });
const overview = (staleAfterMs: number): ScaleOverview => ({
  settings: {
    scales: [{ id: 's1', name: 'Tezgâh', transport: { type: 'serial', port: '/dev/ttyUSB0' }, protocol: 'generic-ascii', defaultUnit: 'g', stability: { samples: 5, toleranceUg: 2000 }, autoConnect: true }],
    autoFill: true,
    activeProbe: false,
    staleAfterMs,
  },
  protocols: [],
  statuses: { s1: { status: 'connected' } },
});

function setup(answer: () => Promise<ScaleOverview>) {
  const store = configureStore({ reducer: { scale: scaleReducer } });
  let handlers: ScaleEventHandlers = {};
  const dispose = vi.fn();
  const stop = startScaleLiveFeed(store, {
    client: { overview: answer },
    subscribe: (h) => ((handlers = h), dispose),
    t: (key) => (key === 'scale:errIo' ? 'Terazi hatası' : key),
  });
  return { store, stop, dispose, emit: (ug: number) => handlers.weight!({ scaleId: 's1', weight: weight(ug) }), handlers: () => handlers };
}

describe('scale live feed', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('marks a reading stale after the limit read when it came, re-armed by every reading', async () => {
    const { store, emit } = setup(() => Promise.resolve(overview(1000)));
    await vi.advanceTimersByTimeAsync(0);
    emit(5_000_000);
    vi.advanceTimersByTime(900);
    emit(5_000_000);
    vi.advanceTimersByTime(900);
    expect(store.getState().scale.readings.s1?.stale).toBe(false);
    // A later limit applies to the next reading only.
    store.dispatch(scaleActions.settingsChanged({ ...overview(5000).settings }));
    vi.advanceTimersByTime(100);
    expect(store.getState().scale.readings.s1?.stale).toBe(true);
    emit(5_000_000);
    vi.advanceTimersByTime(4999);
    expect(store.getState().scale.readings.s1?.stale).toBe(false);
    vi.advanceTimersByTime(1);
    expect(store.getState().scale.readings.s1?.stale).toBe(true);
  });

  it('uses 3000 ms before any settings arrived, and stopping cancels the timers', async () => {
    const { store, stop, dispose, emit } = setup(() => new Promise(() => {}));
    emit(1);
    vi.advanceTimersByTime(2999);
    expect(store.getState().scale.readings.s1?.stale).toBe(false);
    stop();
    vi.advanceTimersByTime(10_000);
    expect(store.getState().scale.readings.s1?.stale).toBe(false);
    expect(dispose).toHaveBeenCalledOnce();
  });

  it('passes connection changes on and keeps a failed overview as the service error', async () => {
    const { store, handlers } = setup(() => Promise.reject('no desktop window'));
    await vi.advanceTimersByTimeAsync(0);
    expect(store.getState().scale).toMatchObject({ hydrated: false, serviceError: 'no desktop window' });
    handlers().connection!({ scaleId: 's1', status: 'disconnected', reason: 'kablo' });
    expect(store.getState().scale.statuses.s1).toEqual({ status: 'disconnected', reason: 'kablo' });
  });
});
