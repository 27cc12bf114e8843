import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  SOUND_NAMES,
  create_sound_player,
  type LiveContext,
  type SoundEnvironment,
  type SoundName,
} from './soundPlayer';

// A stand-in for the Web Audio API: records what would be heard and lets the test decide when
// a resume finishes.
class FakeLiveContext implements LiveContext {
  state = 'suspended';
  readonly destination = { kind: 'destination' };
  readonly played: string[] = [];
  gainValue = 0;
  gainConnectedTo: unknown = null;
  suspends = 0;
  resumes = 0;
  autoResume = true;
  private pendingResume: (() => void) | null = null;

  decodeAudioData(data: ArrayBuffer) {
    return Promise.resolve(fake_buffer(new TextDecoder().decode(data)));
  }
  resume() {
    this.resumes++;
    if (this.autoResume) {
      this.state = 'running';
      return Promise.resolve();
    }
    return new Promise<void>((resolve) => {
      this.pendingResume = () => {
        this.state = 'running';
        resolve();
      };
    });
  }
  finishResume() {
    this.pendingResume?.();
    this.pendingResume = null;
  }
  suspend() {
    this.suspends++;
    this.state = 'suspended';
    return Promise.resolve();
  }
  createGain() {
    const node = {
      gain: { value: 1 },
      connect: (to: unknown) => {
        this.gainConnectedTo = to;
        this.gainValue = node.gain.value;
        return to;
      },
    };
    return node;
  }
  createBufferSource() {
    const source = {
      buffer: null as AudioBuffer | null,
      connected: null as unknown,
      connect: (to: unknown) => (source.connected = to),
      start: () => {
        const name = (source.buffer as unknown as { name: string }).name;
        this.played.push(name);
      },
    };
    return source;
  }
}

const fake_buffer = (name: string) => ({ name }) as unknown as AudioBuffer;
// Lets the promise chains of fetching, decoding and resuming run out.
async function flush() {
  for (let i = 0; i < 20; i++) await Promise.resolve();
}

function setup(options: { offline?: boolean; broken?: SoundName[] } = {}) {
  const listeners = new Map<string, { fn: () => void; options: AddEventListenerOptions }>();
  const contexts: FakeLiveContext[] = [];
  const decodingRates: number[] = [];
  const fetched: string[] = [];
  const env: SoundEnvironment = {
    urls: Object.fromEntries(SOUND_NAMES.map((n) => [n, `/assets/${n}.wav`])) as Record<SoundName, string>,
    createDecodingContext: (rate) => {
      decodingRates.push(rate);
      return options.offline === false ? null : { decodeAudioData: (d) => Promise.resolve(fake_buffer(new TextDecoder().decode(d))) };
    },
    createLiveContext: () => {
      const context = new FakeLiveContext();
      contexts.push(context);
      return context;
    },
    fetchBytes: async (url) => {
      fetched.push(url);
      const name = url.replace('/assets/', '').replace('.wav', '');
      if (options.broken?.includes(name as SoundName)) throw new Error('404');
      return new TextEncoder().encode(name).buffer as ArrayBuffer;
    },
    now: () => Date.now(),
    setTimeout: (fn, ms) => setTimeout(fn, ms),
    clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
    gestureTarget: { addEventListener: (type, fn, opts) => listeners.set(type, { fn, options: opts }) },
  };
  const player = create_sound_player(env);
  const gesture = () => listeners.get('pointerdown')!.fn();
  return { player, listeners, contexts, decodingRates, fetched, gesture };
}

describe('sound player', () => {
  beforeEach(() => vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'], now: 1_000_000 }));
  afterEach(() => vi.useRealTimers());

  it('decodes every file before any gesture and listens to gestures in the capture phase', async () => {
    const { player, listeners, decodingRates, fetched, contexts } = setup();
    player.prepare();
    await flush();
    expect(decodingRates).toEqual([48_000]);
    expect(fetched).toHaveLength(8);
    expect(contexts).toHaveLength(0);
    for (const type of ['pointerdown', 'keydown']) {
      expect(listeners.get(type)?.options).toEqual({ capture: true, passive: true });
    }
  });

  it('makes the live context on the first gesture with gain 0.8 and resumes it', async () => {
    const { player, gesture, contexts } = setup();
    player.prepare();
    gesture();
    expect(contexts).toHaveLength(1);
    const context = contexts[0]!;
    expect(context.gainValue).toBe(0.8);
    expect(context.gainConnectedTo).toBe(context.destination);
    expect(context.state).toBe('running');
    gesture();
    expect(contexts).toHaveLength(1);
  });

  it('plays two saves within 80 ms once, a third after 80 ms again', async () => {
    const { player, gesture, contexts } = setup();
    player.prepare();
    await flush();
    gesture();
    player.play('save');
    vi.advanceTimersByTime(79);
    player.play('save');
    player.play('error'); // the guard is per name
    vi.advanceTimersByTime(1);
    player.play('save');
    expect(contexts[0]!.played).toEqual(['save', 'error', 'save']);
  });

  it('plays nothing while disabled, and gestures then make no context', async () => {
    const { player, gesture, contexts } = setup();
    player.prepare();
    await flush();
    player.setEnabled(false);
    gesture();
    player.play('save');
    expect(contexts).toHaveLength(0);
    player.setEnabled(true);
    player.play('save');
    await flush();
    expect(contexts[0]!.played).toEqual(['save']);
  });

  it('suspends a running context 10 s after the last gesture or sound', async () => {
    const { player, gesture, contexts } = setup();
    player.prepare();
    await flush();
    gesture();
    const context = contexts[0]!;
    vi.advanceTimersByTime(9_000);
    player.play('save'); // restarts the timer
    vi.advanceTimersByTime(9_999);
    expect(context.suspends).toBe(0);
    vi.advanceTimersByTime(1);
    expect(context.suspends).toBe(1);
    expect(context.state).toBe('suspended');
  });

  it('plays after a resume only when it finished within 250 ms of the request', async () => {
    const { player, gesture, contexts } = setup();
    player.prepare();
    await flush();
    gesture();
    const context = contexts[0]!;
    context.state = 'suspended';
    context.autoResume = false;

    player.play('save');
    vi.advanceTimersByTime(250);
    context.finishResume();
    await flush();
    expect(context.played).toEqual(['save']);

    context.state = 'suspended';
    player.play('update');
    vi.advanceTimersByTime(251);
    context.finishResume();
    await flush();
    expect(context.played).toEqual(['save']);
  });

  it('stays silent for a file that failed, and decodes again in the live context', async () => {
    const { player, gesture, contexts, fetched } = setup({ offline: false });
    player.prepare();
    await flush();
    expect(fetched).toHaveLength(0);
    gesture();
    await flush();
    expect(fetched).toHaveLength(8);
    player.play('share');
    expect(contexts[0]!.played).toEqual(['share']);

    const broken = setup({ broken: ['print'] });
    broken.player.prepare();
    await flush();
    broken.gesture();
    broken.player.play('print');
    broken.player.play('save');
    expect(broken.contexts[0]!.played).toEqual(['save']);
  });
});
