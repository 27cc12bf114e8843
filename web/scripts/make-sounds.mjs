#!/usr/bin/env node
// Synthesises the interface's eight sounds as 16-bit mono PCM WAV files in src/sound/files/.
// Deterministic: running it again gives the same bytes. Run from web/: node scripts/make-sounds.mjs
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const RATE = 48000;
const PEAK = 0.7; // about -3 dBFS; the player adds its own gain

const out_dir = join(dirname(fileURLToPath(import.meta.url)), '..', 'src', 'sound', 'files');

function buffer(seconds) {
  return new Float64Array(Math.round(seconds * RATE));
}

/** A struck note: partials with an exponential decay; short attack and release against clicks. */
function note(buf, start, freq, { decay = 0.12, length = 0.3, gain = 1, partials = [1, 0.32, 0.1], glideTo } = {}) {
  const first = Math.round(start * RATE);
  const count = Math.round(length * RATE);
  const attack = 0.004 * RATE;
  const release = 0.008 * RATE; // the cut at the note's end would click otherwise
  let phase = 0;
  for (let n = 0; n < count && first + n < buf.length; n++) {
    const t = n / RATE;
    const f = glideTo ? freq + (glideTo - freq) * Math.min(1, t / length) : freq;
    phase += (2 * Math.PI * f) / RATE;
    let v = 0;
    partials.forEach((a, k) => (v += a * Math.sin((k + 1) * phase)));
    const env = Math.min(1, n / attack, (count - n) / release) * Math.exp(-t / decay);
    buf[first + n] += gain * env * v;
  }
}

/** A soft paper-feed tick: band-limited noise from a fixed seed. */
function tick(buf, start, { length = 0.014, gain = 0.5, seed = 1 } = {}) {
  let state = seed >>> 0;
  const rand = () => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state / 2 ** 32 - 0.5;
  };
  const first = Math.round(start * RATE);
  const count = Math.round(length * RATE);
  let low = 0;
  for (let n = 0; n < count && first + n < buf.length; n++) {
    low += 0.35 * (rand() - low); // one-pole low-pass takes the hiss off
    const env = Math.sin((Math.PI * n) / count);
    buf[first + n] += gain * env * low;
  }
}

function finish(buf) {
  // Fade the last 10 ms, then scale to the common peak.
  const fade = Math.round(0.01 * RATE);
  for (let n = 0; n < fade; n++) buf[buf.length - 1 - n] *= n / fade;
  let peak = 0;
  for (const v of buf) peak = Math.max(peak, Math.abs(v));
  const scale = peak > 0 ? PEAK / peak : 0;
  return buf.map((v) => v * scale);
}

function wav(samples) {
  const data = Buffer.alloc(samples.length * 2);
  samples.forEach((v, i) => data.writeInt16LE(Math.round(Math.max(-1, Math.min(1, v)) * 32767), i * 2));
  const header = Buffer.alloc(44);
  header.write('RIFF', 0, 'ascii');
  header.writeUInt32LE(36 + data.length, 4);
  header.write('WAVE', 8, 'ascii');
  header.write('fmt ', 12, 'ascii');
  header.writeUInt32LE(16, 16); // PCM chunk size
  header.writeUInt16LE(1, 20); // PCM
  header.writeUInt16LE(1, 22); // mono
  header.writeUInt32LE(RATE, 24);
  header.writeUInt32LE(RATE * 2, 28); // byte rate
  header.writeUInt16LE(2, 32); // block align
  header.writeUInt16LE(16, 34); // bits per sample
  header.write('data', 36, 'ascii');
  header.writeUInt32LE(data.length, 40);
  return Buffer.concat([header, data]);
}

const C5 = 523.25, E5 = 659.25, G5 = 783.99, A5 = 880, C6 = 1046.5, E6 = 1318.51, G6 = 1567.98;

const SOUNDS = {
  // A bright rising fifth: done.
  save() {
    const b = buffer(0.42);
    note(b, 0, C6, { decay: 0.1, length: 0.3 });
    note(b, 0.075, G6, { decay: 0.14, length: 0.34, gain: 0.9 });
    return b;
  },
  // A short rising third, lighter than save: changed.
  update() {
    const b = buffer(0.32);
    note(b, 0, A5, { decay: 0.07, length: 0.2, gain: 0.9 });
    note(b, 0.06, E6, { decay: 0.1, length: 0.26, gain: 0.8 });
    return b;
  },
  // A soft falling fourth: gone.
  delete() {
    const b = buffer(0.38);
    note(b, 0, G5, { decay: 0.08, length: 0.24 });
    note(b, 0.085, C5, { decay: 0.12, length: 0.29, gain: 0.95 });
    return b;
  },
  // Two low, rounder notes falling a third: something went wrong, without a buzz.
  error() {
    const b = buffer(0.48);
    const round = [1, 0, 0.11, 0, 0.04];
    note(b, 0, 329.63, { decay: 0.12, length: 0.26, partials: round });
    note(b, 0.13, 261.63, { decay: 0.16, length: 0.35, partials: round });
    return b;
  },
  // Three paper-feed ticks and a small chime: sent to the printer.
  print() {
    const b = buffer(0.5);
    tick(b, 0, { seed: 11 });
    tick(b, 0.065, { seed: 23 });
    tick(b, 0.13, { seed: 37 });
    note(b, 0.2, E6, { decay: 0.1, length: 0.28, gain: 0.55 });
    return b;
  },
  // An upward glide with a sparkle on top: sent away.
  share() {
    const b = buffer(0.4);
    note(b, 0, E5, { decay: 0.12, length: 0.2, glideTo: 2 * E5, partials: [1, 0.2] });
    note(b, 0.16, 1760, { decay: 0.08, length: 0.22, gain: 0.6 });
    return b;
  },
  // Short blips, up for on and down for off.
  toggleOn() {
    const b = buffer(0.1);
    note(b, 0, 1200, { decay: 0.03, length: 0.09, glideTo: 1500, partials: [1, 0.15] });
    return b;
  },
  toggleOff() {
    const b = buffer(0.1);
    note(b, 0, 1500, { decay: 0.03, length: 0.09, glideTo: 1100, partials: [1, 0.15] });
    return b;
  },
};

mkdirSync(out_dir, { recursive: true });
for (const [name, make] of Object.entries(SOUNDS)) {
  const bytes = wav(finish(make()));
  writeFileSync(join(out_dir, `${name}.wav`), bytes);
  console.log(`src/sound/files/${name}.wav ${bytes.length} bytes`);
}
