// The stone behind the sign-in screens: faint veins from one fixed pseudo-random sequence, so it
// looks the same every time and at every size.

/** A small, fast generator with a 32-bit state (mulberry32). */
export function seeded_random(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

/** One vein: a quadratic curve in unit coordinates (0 to 1 across the surface). */
export interface Stroke {
  x0: number;
  y0: number;
  cx: number;
  cy: number;
  x1: number;
  y1: number;
  width: number;
  alpha: number;
  gold: boolean;
}

export const STONE_SEED = 0x5eed_b0a7;
export const STONE_STROKES = 240;

export function stone_strokes(count = STONE_STROKES, seed = STONE_SEED): Stroke[] {
  const next = seeded_random(seed);
  const strokes: Stroke[] = [];
  for (let i = 0; i < count; i++) {
    const x0 = next();
    const y0 = next();
    // Veins run mostly along one diagonal, as in a cut slab.
    const length = 0.05 + next() * 0.3;
    const angle = -0.6 + (next() - 0.5) * 0.9;
    const x1 = x0 + Math.cos(angle) * length;
    const y1 = y0 + Math.sin(angle) * length;
    const bend = (next() - 0.5) * length * 0.8;
    strokes.push({
      x0,
      y0,
      cx: (x0 + x1) / 2 - Math.sin(angle) * bend,
      cy: (y0 + y1) / 2 + Math.cos(angle) * bend,
      x1,
      y1,
      width: 0.4 + next() * 1.4,
      alpha: 0.015 + next() * 0.045,
      gold: next() < 0.22,
    });
  }
  return strokes;
}

/** The canvas's pixels per CSS pixel: the screen's density, at most twice. */
export const stone_pixel_ratio = (devicePixelRatio: number | undefined): number =>
  Math.min(Math.max(devicePixelRatio || 1, 1), 2);
