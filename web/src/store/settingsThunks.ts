import { play_sound, set_sound_enabled } from '../sound/sounds';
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
