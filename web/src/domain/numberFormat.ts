import { Decimal, type Numeric, roundHalfUp, toDecimal, toPlainNumber } from './decimal';

/** Figures are written the Turkish way whatever the interface language. */
export const NUMBER_LOCALE = 'tr-TR';

export type MaybeNumeric = Numeric | null | undefined;

// A decimal text the digit rounding can take as it is (no exponent, digits on both sides of the point).
const PLAIN_TEXT = /^[+-]?\d+(\.\d+)?$/;

/** A rounded figure split into its parts: sign, integer digits, fraction digits. */
interface Digits {
  negative: boolean;
  int: string;
  frac: string;
}

/**
 * Rounds half away from zero (as the locale formatter does) on the written digits of the value,
 * so 1.005 gives 1.01 and −1.005 gives −1.01. A figure that rounds to zero loses its sign.
 */
function roundedDigits(value: MaybeNumeric, decimals: number): Digits {
  let text: string;
  if (typeof value === 'number') {
    if (!Number.isFinite(value)) return { negative: false, int: '0', frac: '0'.repeat(decimals) };
    text = String(value);
    if (text.includes('e')) text = new Decimal(value).toFixed(decimals, Decimal.ROUND_HALF_UP);
  } else if (typeof value === 'string' && PLAIN_TEXT.test(value)) {
    text = value;
  } else {
    const d = toDecimal(value ?? null);
    text = d ? d.toFixed(decimals, Decimal.ROUND_HALF_UP) : '0';
  }
  let negative = false;
  const sign = text.charCodeAt(0);
  if (sign === 45 /* - */ || sign === 43 /* + */) {
    negative = sign === 45;
    text = text.slice(1);
  }
  const point = text.indexOf('.');
  let int = point < 0 ? text : text.slice(0, point);
  if (int.length > 1 && int.charCodeAt(0) === 48) int = int.replace(/^0+(?=\d)/, '');
  if (int === '') int = '0';
  let frac = point < 0 ? '' : text.slice(point + 1);
  if (frac.length > decimals) {
    const roundUp = frac.charCodeAt(decimals) >= 53; /* '5' */
    frac = frac.slice(0, decimals);
    if (roundUp) {
      const carried = incrementDigits(int + frac);
      int = carried.slice(0, carried.length - decimals);
      frac = carried.slice(carried.length - decimals);
    }
  } else if (frac.length < decimals) {
    frac = frac + '0'.repeat(decimals - frac.length);
  }
  if (negative && isAllZeros(int) && isAllZeros(frac)) negative = false;
  return { negative, int, frac };
}

function incrementDigits(digits: string): string {
  const chars = digits.split('');
  let i = chars.length - 1;
  while (i >= 0) {
    if (chars[i] === '9') {
      chars[i] = '0';
      i -= 1;
    } else {
      chars[i] = String.fromCharCode(chars[i]!.charCodeAt(0) + 1);
      return chars.join('');
    }
  }
  return '1' + chars.join('');
}

function isAllZeros(s: string): boolean {
  for (let i = 0; i < s.length; i += 1) if (s.charCodeAt(i) !== 48) return false;
  return true;
}

function groupThousands(int: string): string {
  if (int.length <= 3) return int;
  let out = '';
  const head = int.length % 3;
  if (head > 0) out = int.slice(0, head);
  for (let i = head; i < int.length; i += 3) {
    out += (out.length > 0 ? '.' : '') + int.slice(i, i + 3);
  }
  return out;
}

function writeDigits(d: Digits, grouping: boolean): string {
  const int = grouping ? groupThousands(d.int) : d.int;
  return (d.negative ? '-' : '') + (d.frac.length > 0 ? `${int},${d.frac}` : int);
}

/** A figure with exactly `decimals` fraction digits, "." between thousands, "," before decimals. */
export function formatNumber(value: MaybeNumeric, decimals = 2): string {
  return writeDigits(roundedDigits(value, decimals), true);
}

/** Rounds to `decimals` places, halves towards +∞ (like multiplying, rounding and dividing). */
export function roundTo(value: Numeric, decimals = 2): number {
  const d = toDecimal(value);
  if (d === null) return typeof value === 'number' ? value : Number.NaN;
  return toPlainNumber(roundHalfUp(d, decimals));
}

export interface GramOptions {
  decimals?: number;
  signed?: boolean;
  unit?: string;
}

/** 1234.5 → "1.234,50 gr"; with `signed`, a positive value gets "+". */
export function formatGrams(value: MaybeNumeric, options: GramOptions = {}): string {
  const { decimals = 2, signed = false, unit = 'gr' } = options;
  const number = formatNumber(value, decimals);
  const plus = signed && isPositive(value) ? '+' : '';
  return unit === '' ? plus + number : `${plus}${number} ${unit}`;
}

function isPositive(value: MaybeNumeric): boolean {
  if (typeof value === 'number') return value > 0;
  const d = toDecimal(value ?? null);
  return d !== null && d.isPositive() && !d.isZero();
}

const CURRENCY_SYMBOLS: Readonly<Record<string, string>> = { TRY: '₺', USD: '$', EUR: '€', GBP: '£' };

/** "₺", "$", "€", "£"; any other currency is its code followed by one blank. */
export function currencySymbol(currency: string): string {
  return CURRENCY_SYMBOLS[currency] ?? `${currency} `;
}

/** "₺1.234,50" */
export function formatTry(value: MaybeNumeric, decimals = 2): string {
  return '₺' + formatNumber(value, decimals);
}

/** "$12,00", "SAR 12,00" */
export function formatAmount(value: MaybeNumeric, currency: string, decimals = 2): string {
  return currencySymbol(currency) + formatNumber(value, decimals);
}

const currencyFormatters = new Map<string, Intl.NumberFormat>();

function currencyFormatter(key: string, make: () => Intl.NumberFormat): Intl.NumberFormat {
  let f = currencyFormatters.get(key);
  if (!f) {
    f = make();
    currencyFormatters.set(key, f);
  }
  return f;
}

/** Rounded exactly first; the locale formatter then only places the sign, symbol and groups. */
function exactText(value: MaybeNumeric, decimals: number): Intl.StringNumericLiteral {
  const d = roundedDigits(value, decimals);
  return `${d.negative ? '-' : ''}${d.int}${d.frac ? '.' + d.frac : ''}` as Intl.StringNumericLiteral;
}

/** The locale's currency style: sign placement and symbol of "tr-TR", two fraction digits. */
export function formatCurrency(value: MaybeNumeric, currency: string): string {
  const f = currencyFormatter(`std:${currency}`, () =>
    new Intl.NumberFormat(NUMBER_LOCALE, {
      style: 'currency',
      currency,
      minimumFractionDigits: 2,
      maximumFractionDigits: 2,
    }),
  );
  return f.format(exactText(value, 2));
}

/** Dashboard form of TRY: thousands and millions abbreviated, at most two fraction digits. */
export function formatTryCompact(value: MaybeNumeric): string {
  const f = currencyFormatter('compact:TRY', () =>
    new Intl.NumberFormat(NUMBER_LOCALE, {
      style: 'currency',
      currency: 'TRY',
      notation: 'compact',
      minimumFractionDigits: 0,
      maximumFractionDigits: 2,
    }),
  );
  const d = toDecimal(value ?? null);
  return f.format((d ? d.toString() : '0') as Intl.StringNumericLiteral);
}

/** Wizard form of TRY with the narrow currency symbol. */
export function formatTryNarrow(value: MaybeNumeric): string {
  const f = currencyFormatter('narrow:TRY', () =>
    new Intl.NumberFormat(NUMBER_LOCALE, {
      style: 'currency',
      currency: 'TRY',
      currencyDisplay: 'narrowSymbol',
      minimumFractionDigits: 2,
      maximumFractionDigits: 2,
    }),
  );
  return f.format(exactText(value, 2));
}

/** `GOLD_HAS` as grams, `LABOR` as signed grams, anything else as money in that currency. */
export function formatByUnit(value: MaybeNumeric, unit: string): string {
  if (unit === 'GOLD_HAS') return formatGrams(value);
  if (unit === 'LABOR') return formatGrams(value, { signed: true });
  return formatAmount(value, unit);
}

/** Text put into an amount field: empty when missing or not finite, else "12.50". */
export function amountInputPrefill(value: MaybeNumeric): string {
  if (value === null || value === undefined) return '';
  const d = toDecimal(value);
  if (d === null) return '';
  const r = roundedDigits(d, 2);
  return (r.negative ? '-' : '') + r.int + '.' + r.frac;
}

function isWhole(value: MaybeNumeric): boolean {
  const d = toDecimal(value ?? null);
  return d === null || d.isInteger();
}

/** Fineness and rates in lists: 916, 916,50 (no grouping). */
export function formatPlainDecimal(value: MaybeNumeric): string {
  return writeDigits(roundedDigits(value, isWhole(value) ? 0 : 2), false);
}

/** Labour rates: like `formatPlainDecimal`, with grouping (1.250; 1.250,50). */
export function formatLaborRate(value: MaybeNumeric): string {
  return writeDigits(roundedDigits(value, isWhole(value) ? 0 : 2), true);
}

/** The minus sign used before figures of a change (U+2212, not a hyphen). */
export const MINUS_SIGN = '\u2212';

const SIGN_THRESHOLD = new Decimal('0.004');

/** "+" above 0.004, "−" below −0.004, nothing in between. */
export function changeSign(value: MaybeNumeric): '+' | '\u2212' | '' {
  // A number's shortest written form orders like the number itself, so comparing the binary
  // values against the binary 0.004 gives the same answer as comparing written decimals.
  if (typeof value === 'number') {
    if (!Number.isFinite(value)) return '';
    if (value > 0.004) return '+';
    if (value < -0.004) return MINUS_SIGN;
    return '';
  }
  const d = toDecimal(value ?? null);
  if (d === null) return '';
  if (d.greaterThan(SIGN_THRESHOLD)) return '+';
  if (d.lessThan(SIGN_THRESHOLD.negated())) return MINUS_SIGN;
  return '';
}

/** A gram figure in a list: always "+" or "−" and the absolute value; 0 counts as positive. */
export function formatSignedGrams(value: MaybeNumeric, options: Omit<GramOptions, 'signed'> = {}): string {
  if (typeof value === 'number') {
    const v = Number.isFinite(value) ? value : 0;
    return (v < 0 ? MINUS_SIGN : '+') + formatGrams(Math.abs(v), options);
  }
  const d = toDecimal(value ?? null);
  const negative = d !== null && d.isNegative() && !d.isZero();
  return (negative ? MINUS_SIGN : '+') + formatGrams(d ? d.abs() : 0, options);
}

/**
 * Reads a figure written or typed the Turkish way ("1.234,5", "-0,50", "1234,5"). Dots are
 * thousands separators and may only stand between groups of three digits; null when the text is
 * not such a figure.
 */
export function parseTurkishNumber(text: string): Decimal | null {
  const t = text.trim().replace(MINUS_SIGN, '-');
  const match = /^([+-]?)(\d{1,3}(?:\.\d{3})+|\d+)(?:,(\d+))?$/.exec(t);
  if (!match) return null;
  const int = match[2]!.replace(/\./g, '');
  return new Decimal(`${match[1]}${int}${match[3] ? '.' + match[3] : ''}`);
}
