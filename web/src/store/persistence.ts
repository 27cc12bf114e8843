// Which slices survive a restart and which of their fields: each is written through the storage
// adapter under "persist:" followed by the slice key.
import { persistReducer, FLUSH, PAUSE, PERSIST, PURGE, REGISTER, REHYDRATE } from 'redux-persist';
import type { Reducer, UnknownAction } from '@reduxjs/toolkit';
import type { StorageAdapter } from '../host/storageAdapter';
import { AUTH_PERSISTED_KEYS } from './slices/auth';
import { PRINTER_PERSISTED_KEYS } from './slices/printer';
import { SETTINGS_PERSISTED_KEYS } from './slices/settings';

/** Slice key → the persisted fields (null: the whole slice). */
export const PERSISTED_SLICES = {
  auth: AUTH_PERSISTED_KEYS,
  settings: SETTINGS_PERSISTED_KEYS,
  preferences: null,
  printer: PRINTER_PERSISTED_KEYS,
  onboarding: ['seenTours'],
  // The idle lock holds across a reload; the other locks do not.
  privacyLock: ['screenLocked'],
} as const satisfies Record<string, readonly string[] | null>;

export type PersistedSliceKey = keyof typeof PERSISTED_SLICES;

/** The actions of the persistence layer, which carry functions and are let through the checks. */
export const PERSISTENCE_ACTIONS = [FLUSH, REHYDRATE, PAUSE, PERSIST, PURGE, REGISTER];

export function persisted<S>(
  key: PersistedSliceKey,
  reducer: Reducer<S, UnknownAction>,
  storage: StorageAdapter,
): Reducer<S, UnknownAction> {
  const fields = PERSISTED_SLICES[key];
  return persistReducer(
    { key, storage, ...(fields ? { whitelist: [...fields] } : {}) },
    reducer,
  ) as unknown as Reducer<S, UnknownAction>;
}
