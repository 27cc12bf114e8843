import DecimalBase from 'decimal.js';

/**
 * Our own Decimal constructor, so nothing else in the page can change the precision we rely on.
 * 40 significant digits covers any money or weight figure with room for intermediate products.
 */
export const Decimal = DecimalBase.clone({ precision: 40, rounding: DecimalBase.ROUND_HALF_UP });
export type Decimal = InstanceType<typeof Decimal>;

export type Numeric = number | string | Decimal;

const ZERO = new Decimal(0);

/**
 * Reads a value as an exact decimal. Numbers are taken by their shortest written form, so 1.005
 * is 1.005 and not the binary value just below it. Text must be a plain decimal with a point;
 * anything else (and a non-finite number) gives null.
 */
export function toDecimal(value: Numeric | null | undefined): Decimal | null {
  if (value === null || value === undefined) return null;
  if (typeof value === 'number') {
    if (!Number.isFinite(value)) return null;
    return new Decimal(value);
  }
  if (typeof value === 'string') {
    const text = value.trim();
    if (!PLAIN_DECIMAL.test(text)) return null;
    return new Decimal(text);
  }
  return value.isFinite() ? value : null;
}

const PLAIN_DECIMAL = /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/;
const LEADING_DECIMAL = /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?/;

/**
 * Reads the longest leading decimal number of a text, the way a typed field is read: "916.5 ‰"
 * gives 916.5, "0,5" gives 0, "abc" gives null. Numbers pass through `toDecimal`.
 */
export function readLeadingDecimal(value: Numeric | null | undefined): Decimal | null {
  if (typeof value !== 'string') return toDecimal(value);
  const match = LEADING_DECIMAL.exec(value.trimStart());
  return match ? new Decimal(match[0]) : null;
}

/** Like `readLeadingDecimal`, but an unreadable value counts as 0. */
export function readDecimalOrZero(value: Numeric | null | undefined): Decimal {
  return readLeadingDecimal(value) ?? ZERO;
}

/** Rounds to `decimals` places with halves towards +∞ (2.5 → 3, −2.5 → −2), never giving −0. */
export function roundHalfUp(value: Decimal, decimals: number): Decimal {
  const rounded = value.toDecimalPlaces(decimals, Decimal.ROUND_HALF_CEIL);
  return rounded.isZero() ? ZERO : rounded;
}

/** A plain number from a decimal, without a negative zero. */
export function toPlainNumber(value: Decimal): number {
  const n = value.toNumber();
  return n === 0 ? 0 : n;
}

export { ZERO as DECIMAL_ZERO };
