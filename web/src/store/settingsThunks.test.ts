import { describe, expect, it, vi } from 'vitest';

const calls: unknown[][] = [];
vi.mock('../sound/sounds', () => ({
  play_sound: (name: string) => calls.push(['play', name]),
  set_sound_enabled: (on: boolean) => calls.push(['enabled', on]),
  prepare_sounds: () => {},
}));

const { makeStore } = await import('./store');
const { switchSound } = await import('./settingsThunks');

describe('switching sound', () => {
  it('stores the choice, switches the player first and plays "save" only when switched on', () => {
    const { store } = makeStore({ playSound: () => {} });
    store.dispatch(switchSound(false));
    store.dispatch(switchSound(true));
    expect(store.getState().settings.soundEnabled).toBe(true);
    expect(calls).toEqual([['enabled', false], ['enabled', true], ['play', 'save']]);
  });
});
