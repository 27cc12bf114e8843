import { combineReducers, configureStore } from '@reduxjs/toolkit';
import { persistStore, type Persistor } from 'redux-persist';
import { storage_adapter, type StorageAdapter } from '../host/storageAdapter';
import { play_sound } from '../sound/sounds';
import type { SoundName } from '../sound/soundPlayer';
import { createListenerStage, DEFAULT_CHECKS, REST_CACHE_MIDDLEWARE, soundStage } from './middleware';
import { createReducers } from './reducers';

export interface StoreOptions {
  storage?: StorageAdapter;
  playSound?: (name: SoundName) => void;
}

function build(options: StoreOptions = {}) {
  const storage = options.storage ?? storage_adapter;
  const listener = createListenerStage();
  const rootReducer = combineReducers(createReducers(storage));
  return configureStore({
    reducer: rootReducer,
    middleware: (getDefaultMiddleware) =>
      getDefaultMiddleware(DEFAULT_CHECKS)
        .prepend(listener.middleware)
        .concat(...REST_CACHE_MIDDLEWARE, soundStage(options.playSound ?? play_sound)),
  });
}

export type AppStore = ReturnType<typeof build>;
export type RootState = ReturnType<AppStore['getState']>;
export type AppDispatch = AppStore['dispatch'];

/**
 * The store and its persistence controller. The persisted slices are read back from storage
 * before `persistor` reports itself bootstrapped.
 */
export function makeStore(options: StoreOptions = {}): { store: AppStore; persistor: Persistor } {
  const store = build(options);
  const persistor = persistStore(store);
  return { store, persistor };
}
