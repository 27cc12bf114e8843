// Interface sounds. Files are decoded before the first gesture (in an offline context, which
// needs no gesture), so the first play after a click is not delayed by decoding; the live
// context is made on the first gesture because browsers keep one made earlier suspended.

export const SOUND_NAMES = [
  'save',
  'update',
  'delete',
  'error',
  'print',
  'share',
  'toggleOn',
  'toggleOff',
] as const;
export type SoundName = (typeof SOUND_NAMES)[number];

export const GAIN = 0.8;
export const IDLE_SUSPEND_MS = 10_000;
export const REPEAT_GUARD_MS = 80;
export const RESUME_WINDOW_MS = 250;
const DECODE_SAMPLE_RATE = 48_000;

/** What the player needs of an audio context (a subset of the Web Audio API). */
export interface DecodingContext {
  decodeAudioData(data: ArrayBuffer): Promise<AudioBuffer>;
}
export interface PlaybackNode {
  connect(destination: unknown): unknown;
}
export interface LiveContext extends DecodingContext {
  readonly state: string;
  readonly destination: unknown;
  resume(): Promise<void>;
  suspend(): Promise<void>;
  createGain(): PlaybackNode & { gain: { value: number } };
  createBufferSource(): PlaybackNode & { buffer: AudioBuffer | null; start(): void };
}

export interface GestureTarget {
  addEventListener(type: string, listener: () => void, options: AddEventListenerOptions): void;
}

export interface SoundEnvironment {
  urls: Record<SoundName, string>;
  /** Null when the facility is missing. */
  createDecodingContext(sampleRate: number): DecodingContext | null;
  createLiveContext(): LiveContext | null;
  fetchBytes(url: string): Promise<ArrayBuffer>;
  now(): number;
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
  gestureTarget: GestureTarget | null;
}

export interface SoundPlayer {
  prepare(): void;
  play(name: SoundName): void;
  setEnabled(enabled: boolean): void;
}

export function create_sound_player(env: SoundEnvironment): SoundPlayer {
  let enabled = true;
  let prepared = false;
  let live: LiveContext | null = null;
  let gain: PlaybackNode | null = null;
  let idleTimer: unknown = null;
  const decoded = new Map<SoundName, AudioBuffer>();
  const lastPlayed = new Map<SoundName, number>();

  const decode_missing = (context: DecodingContext) => {
    for (const name of SOUND_NAMES) {
      if (decoded.has(name)) continue;
      env
        .fetchBytes(env.urls[name])
        .then((bytes) => context.decodeAudioData(bytes))
        .then((buffer) => {
          if (!decoded.has(name)) decoded.set(name, buffer);
        })
        .catch(() => {
          // An unreadable file only leaves that sound silent.
        });
    }
  };

  const ensure_live = (): LiveContext | null => {
    if (live && live.state === 'closed') {
      live = null;
      gain = null;
    }
    if (live) return live;
    try {
      const context = env.createLiveContext();
      if (!context) return null;
      const node = context.createGain();
      node.gain.value = GAIN;
      node.connect(context.destination);
      live = context;
      gain = node;
      decode_missing(context);
      return context;
    } catch {
      return null;
    }
  };

  const restart_idle_timer = () => {
    if (idleTimer !== null) env.clearTimeout(idleTimer);
    idleTimer = env.setTimeout(() => {
      idleTimer = null;
      if (live && live.state === 'running') live.suspend().catch(() => {});
    }, IDLE_SUSPEND_MS);
  };

  const start = (context: LiveContext, buffer: AudioBuffer) => {
    try {
      const source = context.createBufferSource();
      source.buffer = buffer;
      source.connect(gain);
      source.start();
    } catch {
      // A context that went away between the check and the start stays silent.
    }
  };

  const on_gesture = () => {
    if (!enabled) return;
    const context = ensure_live();
    if (!context) return;
    if (context.state !== 'running') context.resume().catch(() => {});
    restart_idle_timer();
  };

  return {
    prepare() {
      if (prepared) return;
      prepared = true;
      try {
        const offline = env.createDecodingContext(DECODE_SAMPLE_RATE);
        if (offline) decode_missing(offline);
      } catch {
        // Decoding is tried again in the live context.
      }
      const options = { capture: true, passive: true };
      env.gestureTarget?.addEventListener('pointerdown', on_gesture, options);
      env.gestureTarget?.addEventListener('keydown', on_gesture, options);
    },

    play(name) {
      if (!enabled) return;
      const buffer = decoded.get(name);
      if (!buffer) return;
      const context = ensure_live();
      if (!context) return;
      const requestedAt = env.now();
      const previous = lastPlayed.get(name);
      if (previous !== undefined && requestedAt - previous < REPEAT_GUARD_MS) return;
      lastPlayed.set(name, requestedAt);
      if (context.state === 'running') {
        start(context, buffer);
      } else {
        // A sound that would come late after a slow resume is worse than none.
        context
          .resume()
          .then(() => {
            if (env.now() - requestedAt <= RESUME_WINDOW_MS) start(context, buffer);
          })
          .catch(() => {});
      }
      restart_idle_timer();
    },

    setEnabled(value) {
      enabled = value;
    },
  };
}
