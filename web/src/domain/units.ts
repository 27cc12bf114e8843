import { DECIMAL_ZERO, Decimal, type Numeric, exactProductShifted, readDecimalOrZero, readLeadingDecimal, roundHalfUp, toDecimal, toPlainNumber } from './decimal';

/** Fineness of a new wizard entry, of a workshop row and of the tools. */
export const DEFAULT_FINENESS_WIZARD = 750;
export const DEFAULT_FINENESS_WORKSHOP = 916;
export const DEFAULT_FINENESS_TOOLS = 585;

export const FINENESS_MIN = 1;
export const FINENESS_MAX = 1000;

type Input = Numeric | null | undefined;

const THOUSANDTH = new Decimal('0.001');

/** Fine ("has") grams = weight × fineness / 1000 when both are above 0, else 0. */
export function fineGrams(weight: Input, fineness: Input): number {
  if (typeof weight === 'number' && typeof fineness === 'number') {
    if (!(weight > 0) || !(fineness > 0) || !Number.isFinite(weight) || !Number.isFinite(fineness)) return 0;
    return exactProductShifted(weight, fineness, 3);
  }
  const w = readDecimalOrZero(weight);
  const f = readDecimalOrZero(fineness);
  if (w.lte(0) || f.lte(0)) return 0;
  return toPlainNumber(w.times(f).times(THOUSANDTH));
}

function positiveFinite(value: Input): Decimal | null {
  const d = toDecimal(value ?? null);
  return d !== null && d.gt(0) ? d : null;
}

function round3(value: Decimal): number {
  return toPlainNumber(roundHalfUp(value, 3));
}

/** Fineness = fine × 1000 / gross, to three decimals; 0 unless both are positive. */
export function finenessFromGrams(fine: Input, gross: Input): number {
  const f = positiveFinite(fine);
  const g = positiveFinite(gross);
  if (!f || !g) return 0;
  return round3(f.times(1000).dividedBy(g));
}

/** Grams bought for an amount at a price per gram, to three decimals; 0 unless both are positive. */
export function gramsForAmount(amount: Input, pricePerGram: Input): number {
  const a = positiveFinite(amount);
  const p = positiveFinite(pricePerGram);
  if (!a || !p) return 0;
  return round3(a.dividedBy(p));
}

/** Needed minus given to three decimals; a non-finite `given` counts as 0, a non-finite `needed` gives 0. */
export function remainder(needed: Input, given: Input): number {
  const n = toDecimal(needed ?? null);
  if (n === null) return 0;
  const g = toDecimal(given ?? null) ?? DECIMAL_ZERO;
  return round3(n.minus(g));
}

/** Three-decimal rounding: 0 for a non-finite value, never −0. */
export function roundTo3(value: Input): number {
  const d = toDecimal(value ?? null);
  return d === null ? 0 : round3(d);
}

/** Whether a typed fineness is accepted: it reads as a number from 1 to 1000. */
export function isFinenessAccepted(text: string): boolean {
  const d = readLeadingDecimal(text);
  return d !== null && d.gte(FINENESS_MIN) && d.lte(FINENESS_MAX);
}

/** On leaving the fineness field: below 1 becomes "1", above 1000 "1000", other text stays. */
export function clampFinenessOnBlur(text: string): string {
  const d = readLeadingDecimal(text);
  if (d === null) return text;
  if (d.lt(FINENESS_MIN)) return String(FINENESS_MIN);
  if (d.gt(FINENESS_MAX)) return String(FINENESS_MAX);
  return text;
}

export interface KaratBand {
  key: '8A' | '14A' | '18A' | '21A' | '22A' | 'HAS';
  min: number;
  /** null: no upper bound. */
  max: number | null;
}

export const KARAT_BANDS: readonly KaratBand[] = [
  { key: '8A', min: 333, max: 333 },
  { key: '14A', min: 585, max: 585 },
  { key: '18A', min: 750, max: 750 },
  { key: '21A', min: 875, max: 875 },
  { key: '22A', min: 916, max: 916 },
  { key: 'HAS', min: 995, max: null },
];

/** The band a fineness belongs to, or null. */
export function karatBandOf(fineness: Input): KaratBand | null {
  const d = toDecimal(fineness ?? null);
  if (d === null) return null;
  return KARAT_BANDS.find((b) => d.gte(b.min) && (b.max === null || d.lte(b.max))) ?? null;
}

/** The band's value as a chip shows it: "750", or "995+" for the open band. */
export function karatBandValueText(band: KaratBand): string {
  return band.max === null ? `${band.min}+` : String(band.min);
}

/** The chip label: the key, or the caller's word for fine gold for the open band. */
export function karatBandLabel(band: KaratBand, fineWord: string): string {
  return band.key === 'HAS' ? fineWord : band.key;
}

/** Balance units in display order; any other unit sorts after them. */
export const BALANCE_UNIT_ORDER = ['GOLD_HAS', 'TRY', 'USD', 'EUR'] as const;

export function compareBalanceUnits(a: string, b: string): number {
  const ia = BALANCE_UNIT_ORDER.indexOf(a as (typeof BALANCE_UNIT_ORDER)[number]);
  const ib = BALANCE_UNIT_ORDER.indexOf(b as (typeof BALANCE_UNIT_ORDER)[number]);
  return (ia < 0 ? BALANCE_UNIT_ORDER.length : ia) - (ib < 0 ? BALANCE_UNIT_ORDER.length : ib);
}

/** Currencies a company may choose as its base at registration. */
export const BASE_CURRENCY_CHOICES = [
  'TRY', 'USD', 'EUR', 'GBP', 'CHF', 'AUD', 'CAD', 'JPY', 'SAR', 'KWD', 'DKK', 'SEK', 'NOK', 'AZN',
] as const;

/** Preferred display order of currencies. */
export const CURRENCY_DISPLAY_ORDER = [
  'TRY', 'USD', 'EUR', 'GBP', 'CHF', 'AUD', 'CAD', 'JPY', 'SAR', 'DKK', 'SEK', 'NOK', 'KWD', 'AZN',
] as const;

/** The company's base currency; empty or blank means TRY. */
export function baseCurrencyOf(company: { base_currency?: string | null } | null | undefined): string {
  const code = company?.base_currency?.trim();
  return code ? code : 'TRY';
}

/** How labels name the base currency: "TL" for TRY, else its code. */
export function baseCurrencyWord(base: string): string {
  return base === 'TRY' ? 'TL' : base;
}

/** Duplicates removed; the base first; then the preferred order; unknown codes last, alphabetically. */
export function orderCurrencies(codes: Iterable<string>, base?: string): string[] {
  const preferred = CURRENCY_DISPLAY_ORDER as readonly string[];
  const unique = [...new Set(codes)];
  const rank = (c: string): number => {
    if (base !== undefined && c === base) return -1;
    const i = preferred.indexOf(c);
    return i < 0 ? preferred.length : i;
  };
  return unique.sort((a, b) => rank(a) - rank(b) || (rank(a) === preferred.length ? (a < b ? -1 : a > b ? 1 : 0) : 0));
}
