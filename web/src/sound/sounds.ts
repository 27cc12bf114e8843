import deleteUrl from './files/delete.wav';
import errorUrl from './files/error.wav';
import printUrl from './files/print.wav';
import saveUrl from './files/save.wav';
import shareUrl from './files/share.wav';
import toggleOffUrl from './files/toggleOff.wav';
import toggleOnUrl from './files/toggleOn.wav';
import updateUrl from './files/update.wav';
import { create_sound_player, type SoundEnvironment, type SoundName, type SoundPlayer } from './soundPlayer';

export type { SoundName } from './soundPlayer';

const SOUND_URLS: Record<SoundName, string> = {
  save: saveUrl,
  update: updateUrl,
  delete: deleteUrl,
  error: errorUrl,
  print: printUrl,
  share: shareUrl,
  toggleOn: toggleOnUrl,
  toggleOff: toggleOffUrl,
};

function browser_environment(): SoundEnvironment {
  const win = typeof window === 'undefined' ? undefined : window;
  const Offline = win?.OfflineAudioContext;
  const Live = win?.AudioContext;
  return {
    urls: SOUND_URLS,
    createDecodingContext: (sampleRate) => (Offline ? new Offline(1, 1, sampleRate) : null),
    createLiveContext: () => (Live ? new Live({ latencyHint: 'interactive' }) : null),
    fetchBytes: async (url) => {
      const response = await fetch(url);
      if (!response.ok) throw new Error(`${url}: ${response.status}`);
      return response.arrayBuffer();
    },
    now: () => performance.now(),
    setTimeout: (fn, ms) => setTimeout(fn, ms),
    clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
    gestureTarget: win ?? null,
  };
}

let player: SoundPlayer | null = null;
const the_player = () => (player ??= create_sound_player(browser_environment()));

/** Decodes the sounds and starts following user gestures; call once at start. */
export function prepare_sounds(): void {
  the_player().prepare();
}

export function play_sound(name: SoundName): void {
  the_player().play(name);
}

export function set_sound_enabled(enabled: boolean): void {
  the_player().setEnabled(enabled);
}
