// The store's middleware stages, in order: the listener stage; the default checks (which let the
// persistence actions through); the REST cache's own stage; last the sound stage.
import { createListenerMiddleware, type Middleware } from '@reduxjs/toolkit';
import { vostApi } from '../api';
import { store_connection_changes } from './slices/connection';
import { sound_for_action } from '../sound/mutationSounds';
import type { SoundName } from '../sound/soundPlayer';
import { PERSISTENCE_ACTIONS } from './persistence';
import { addSessionReactions } from './sessionReactions';

/** The REST cache's middleware; it runs between the default checks and the sound stage. */
export const REST_CACHE_MIDDLEWARE: Middleware[] = [vostApi.middleware];

/** After every action: the sound that belongs to it, if any. */
export function soundStage(play: (name: SoundName) => void): Middleware {
  return () => (next) => (action) => {
    const result = next(action);
    const sound = sound_for_action(action);
    if (sound) play(sound);
    return result;
  };
}

export function createListenerStage() {
  const listener = createListenerMiddleware();
  addSessionReactions(listener);
  store_connection_changes(listener);
  return listener;
}

export const DEFAULT_CHECKS = {
  serializableCheck: { ignoredActions: PERSISTENCE_ACTIONS },
} as const;
