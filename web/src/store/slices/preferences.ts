import { createSlice, type PayloadAction } from '@reduxjs/toolkit';

/** A mirror of the user preferences kept by the service. */
export type PreferencesState = Record<string, unknown>;

export const initialPreferencesState: PreferencesState = {};

const preferencesSlice = createSlice({
  name: 'preferences',
  initialState: initialPreferencesState,
  reducers: {
    hydratePreferences(_state, action: PayloadAction<PreferencesState | null | undefined>) {
      return { ...(action.payload ?? {}) };
    },
    patchPreferences(state, action: PayloadAction<PreferencesState>) {
      Object.assign(state, action.payload);
    },
    clearPreferences() {
      return {};
    },
  },
});

export const preferencesActions = preferencesSlice.actions;
export const preferencesReducer = preferencesSlice.reducer;
export default preferencesSlice;

/** The preferences without the persistence layer's own bookkeeping. */
export function preferencesOf(state: PreferencesState): PreferencesState {
  const { _persist: _ignored, ...rest } = state;
  return rest;
}
