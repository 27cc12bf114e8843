import { createSlice, type PayloadAction } from '@reduxjs/toolkit';
import type { LocalePreference } from '../../i18n/language';

export type DisplayDensity = 'compact' | 'normal' | 'expanded';
/** A look of the kit's stat cards (the kit's `StatCardVariant`; the shell hands it over). */
export type StatCardVariant = 'wash' | 'ledger' | 'block' | 'emboss' | 'bare';
export type { LocalePreference };

export interface SettingsState {
  activeSection: string;
  displayDensity: DisplayDensity | (string & {});
  statCardVariant: StatCardVariant;
  locale: LocalePreference;
  soundEnabled: boolean;
}

export const initialSettingsState: SettingsState = {
  activeSection: 'company',
  displayDensity: 'normal',
  statCardVariant: 'ledger',
  locale: 'system',
  soundEnabled: true,
};

/** Everything but the open section survives a restart (`persist:settings`). */
export const SETTINGS_PERSISTED_KEYS = ['displayDensity', 'statCardVariant', 'locale', 'soundEnabled'] as const;

const settingsSlice = createSlice({
  name: 'settings',
  initialState: initialSettingsState,
  reducers: {
    setActiveSection(state, action: PayloadAction<string>) {
      state.activeSection = action.payload;
    },
    setDisplayDensity(state, action: PayloadAction<string>) {
      state.displayDensity = action.payload;
    },
    setStatCardVariant(state, action: PayloadAction<StatCardVariant>) {
      state.statCardVariant = action.payload;
    },
    setLocale(state, action: PayloadAction<LocalePreference>) {
      state.locale = action.payload;
    },
    setSoundEnabled(state, action: PayloadAction<boolean>) {
      state.soundEnabled = action.payload;
    },
  },
});

export const settingsActions = settingsSlice.actions;
export const settingsReducer = settingsSlice.reducer;
export default settingsSlice;
