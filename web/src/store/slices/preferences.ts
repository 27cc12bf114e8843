import { createSlice } from '@reduxjs/toolkit';
import { hydratePreferences, patchPreferences, preferencesOf, type UserPreferences } from '../../api/session';

/** A mirror of the user preferences kept by the service. */
export type PreferencesState = UserPreferences;

export const initialPreferencesState: PreferencesState = {};

const preferencesSlice = createSlice({
  name: 'preferences',
  initialState: initialPreferencesState,
  reducers: {
    clearPreferences() {
      return {};
    },
  },
  extraReducers: (builder) => {
    builder
      .addCase(hydratePreferences, (_state, action) => ({ ...(action.payload ?? {}) }))
      .addCase(patchPreferences, (state, action) => {
        Object.assign(state, action.payload);
      });
  },
});

export const preferencesActions = { ...preferencesSlice.actions, hydratePreferences, patchPreferences };
export const preferencesReducer = preferencesSlice.reducer;
export default preferencesSlice;

export { preferencesOf };
