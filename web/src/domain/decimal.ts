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

/** The digits of a number's written form as an integer and a count of decimals, or null. */
export function scaledDigits(n: number): { int: number; places: number } | null {
  const text = String(n);
  if (text.includes('e')) return null;
  const point = text.indexOf('.');
  if (point < 0) return { int: n, places: 0 };
  const int = Number(text.slice(0, point) + text.slice(point + 1));
  return Number.isSafeInteger(int) ? { int, places: text.length - point - 1 } : null;
}

/**
 * a × b ÷ 10^shift computed on the written decimals of a and b, returned as the nearest number.
 * Small operands take an integer path; anything larger goes through Decimal. Same result either way.
 */
export function exactProductShifted(a: number, b: number, shift: number): number {
  const x = scaledDigits(a);
  const y = scaledDigits(b);
  if (x && y) {
    const product = x.int * y.int;
    if (Number.isSafeInteger(product)) {
      const n = Number(`${product}e-${x.places + y.places + shift}`);
      return n === 0 ? 0 : n;
    }
  }
  return toPlainNumber(new Decimal(a).times(b).dividedBy(new Decimal(10).pow(shift)));
}

const POW10 = Array.from({ length: 16 }, (_, i) => 10 ** i);

/**
 * An exact running sum. Values are kept as a safe integer over a power of ten while they fit and
 * move to Decimal the first time they do not, so plain figures add at integer speed.
 */
export class ExactSum {
  private int = 0;
  private places = 0;
  private big: Decimal | null = null;

  add(value: number | Decimal): void {
    if (this.big === null && typeof value === 'number') {
      const d = scaledDigits(value);
      if (d && d.places < POW10.length) {
        let { int, places } = this;
        let add = d.int;
        if (d.places > places) {
          int *= POW10[d.places - places]!;
          places = d.places;
        } else if (d.places < places) {
          add *= POW10[places - d.places]!;
        }
        const sum = int + add;
        if (Number.isSafeInteger(int) && Number.isSafeInteger(add) && Number.isSafeInteger(sum)) {
          this.int = sum;
          this.places = places;
          return;
        }
      }
    }
    const d = value instanceof Decimal ? value : new Decimal(value);
    this.big = (this.big ?? this.value()).plus(d);
  }

  value(): Decimal {
    if (this.big !== null) return this.big;
    return new Decimal(this.places === 0 ? String(this.int) : `${this.int}e-${this.places}`);
  }

  /** The sum as the nearest number (never −0). */
  toNumber(): number {
    if (this.big !== null) return toPlainNumber(this.big);
    const n = this.places === 0 ? this.int : Number(`${this.int}e-${this.places}`);
    return n === 0 ? 0 : n;
  }
}

export { ZERO as DECIMAL_ZERO };
