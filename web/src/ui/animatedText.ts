/** Figures this large or larger are shown without rolling digits. */
export const ANIMATION_LIMIT = 5_000_000;

export function animates(value: number): boolean {
  return Number.isFinite(value) && Math.abs(value) < ANIMATION_LIMIT;
}

export interface AnimatedTextParts {
  prefix: string;
  value: number;
  decimals: number;
  /** Whether the digits were written with "." between groups of three. */
  grouped: boolean;
  suffix: string;
}

// An optional non-digit prefix, digits grouped by "." in threes or plain, an optional "," and
// decimals, an optional non-digit suffix.
const TURKISH_FIGURE = /^(\D*?)(\d{1,3}(?:\.\d{3})+|\d+)(?:,(\d+))?(\D*)$/;

/** The parts of a formatted Turkish figure ("1.234,50 gr"); null for any other text. */
export function parse_animated_text(text: string): AnimatedTextParts | null {
  const m = TURKISH_FIGURE.exec(text);
  if (!m) return null;
  const [, prefix = '', int = '', frac = '', suffix = ''] = m;
  // A prefix ending in "," or "." would make the figure read differently; leave such text alone.
  if (/[.,]$/.test(prefix) || /^[.,]/.test(suffix)) return null;
  const value = Number(`${int.replace(/\./g, '')}${frac ? '.' + frac : ''}`);
  if (!Number.isFinite(value)) return null;
  return { prefix, value, decimals: frac.length, grouped: int.includes('.'), suffix };
}
