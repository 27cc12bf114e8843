import { useCallback } from 'react';
import { apply_language_preference } from '../i18n';
import type { LocalePreference } from '../i18n/language';
import { play_sound, set_sound_enabled } from '../sound/sounds';
import { useAppDispatch, useAppSelector } from './hooks';
import { settingsActions } from './slices/settings';
import type { AppDispatch } from './store';

/** Sound on or off from the settings: the player follows at once, and switching on is heard. */
export function switchSound(enabled: boolean) {
  return (dispatch: AppDispatch) => {
    dispatch(settingsActions.setSoundEnabled(enabled));
    set_sound_enabled(enabled);
    if (enabled) play_sound('save');
  };
}

/** Stores the language preference (`persist:settings`) and applies it at once. */
export function setLanguagePreference(preference: LocalePreference) {
  return (dispatch: AppDispatch) => {
    dispatch(settingsActions.setLocale(preference));
    apply_language_preference(preference);
  };
}

/** The language preference of the settings and its setter. */
export function useLanguagePreference(): [LocalePreference, (preference: LocalePreference) => void] {
  const preference = useAppSelector((s) => s.settings.locale);
  const dispatch = useAppDispatch();
  const set = useCallback((next: LocalePreference) => dispatch(setLanguagePreference(next)), [dispatch]);
  return [preference, set];
}
