// The jeweller's calculators. They keep plain doubles in the order the formulas are written:
// the figures on screen are those roundings of binary results (11773.12499… shows 11.773,12),
// so no decimal type stands in between.

/** Figures longer than this are no figure: their results would lose every digit that matters. */
const MAX_INTEGER_DIGITS = 12;

function finite(n: number): number | null {
  return Number.isFinite(n) ? n : null;
}

/** A weight as typed: "1.234,56" the Turkish way or "1234.56"; never negative. */
export function readWeight(text: string): number | null {
  const t = text.trim();
  let normal: string;
  if (/^\d{1,3}(\.\d{3})+(,\d*)?$/.test(t) || /^\d+(,\d*)?$/.test(t)) normal = t.replace(/\./g, '').replace(',', '.');
  else if (/^\d+(\.\d*)?$/.test(t)) normal = t;
  else return null;
  if (normal.split('.')[0]!.replace(/^0+/, '').length > MAX_INTEGER_DIGITS) return null;
  return finite(Number(normal.endsWith('.') ? normal.slice(0, -1) : normal));
}

/** A plain number without grouping ("585", "916,6", "916.6"); none for anything else. */
export function readPlain(text: string): number | null {
  const t = text.trim().replace(',', '.');
  if (!/^\d+(\.\d*)?$/.test(t)) return null;
  if (t.split('.')[0]!.replace(/^0+/, '').length > MAX_INTEGER_DIGITS) return null;
  return finite(Number(t.endsWith('.') ? t.slice(0, -1) : t));
}

/** A fineness from 1 to 1000. */
export function readFineness(text: string): number | null {
  const m = readPlain(text);
  return m !== null && m >= 1 && m <= 1000 ? m : null;
}

export interface GoldRow {
  id: string;
  weight: string;
  millesimal: string;
}

export function newGoldRow(id: string = crypto.randomUUID()): GoldRow {
  return { id, weight: '0', millesimal: '585' };
}

interface CountedRow {
  weight: number;
  fineness: number;
}

/** The rows that count: a weight above 0 and a fineness from 1 to 1000. */
export function countedRows(rows: readonly GoldRow[]): CountedRow[] {
  const out: CountedRow[] = [];
  for (const r of rows) {
    const weight = readWeight(r.weight);
    const fineness = readFineness(r.millesimal);
    if (weight !== null && weight > 0 && fineness !== null) out.push({ weight, fineness });
  }
  return out;
}

export interface MeltResult {
  count: number;
  totalWeight: number;
  fine: number;
  fineness: number;
}

export function melt(rows: readonly GoldRow[]): MeltResult | null {
  const counted = countedRows(rows);
  if (counted.length === 0) return null;
  let totalWeight = 0;
  let fine = 0;
  for (const r of counted) {
    totalWeight += r.weight;
    fine += (r.weight * r.fineness) / 1000;
  }
  return { count: counted.length, totalWeight, fine, fineness: (fine / totalWeight) * 1000 };
}

const BANDS: readonly (readonly [number, string])[] = [
  [995, '995 (24 Ayar)'],
  [910, '916 (22 Ayar)'],
  [740, '750 (18 Ayar)'],
  [570, '585 (14 Ayar)'],
  [360, '375 (9 Ayar)'],
];

/** The band a fineness reaches, tested from the top; below them the fineness itself. */
export function bandLabel(fineness: number): string {
  for (const [from, label] of BANDS) if (fineness >= from) return label;
  return pointText(fineness, 2);
}

/** A short text's figure: a decimal point, no grouping ("1234.50"). */
export function pointText(value: number, decimals: number): string {
  return Number.isFinite(value) ? value.toFixed(decimals) : '—';
}

export type AlloyResult =
  | { kind: 'near'; totalWeight: number; fine: number; current: number }
  | { kind: 'alloy'; totalWeight: number; fine: number; current: number; amount: number; finalWeight: number; finalFineness: number; finalFine: number }
  | { kind: 'gold'; totalWeight: number; fine: number; current: number; amount: number; finalWeight: number; finalFineness: number; finalFine: number; addFineness: number }
  | { kind: 'unreachable'; totalWeight: number; fine: number; current: number; addFineness: number };

export function alloy(rows: readonly GoldRow[], targetText: string, addFineness: number): AlloyResult | null {
  const target = readPlain(targetText);
  if (target === null || !(target > 0) || target > 1000) return null;
  const counted = countedRows(rows);
  if (counted.length === 0) return null;
  let W = 0;
  let P = 0;
  for (const r of counted) {
    W += r.weight;
    P += (r.weight * r.fineness) / 1000;
  }
  const current = (P / W) * 1000;
  const T = target / 1000;
  const base = { totalWeight: W, fine: P, current };
  if (Math.abs(current - target) < 0.5) return { kind: 'near', ...base };
  if (target < current) {
    const amount = P / T - W;
    return { kind: 'alloy', ...base, amount, finalWeight: W + amount, finalFineness: target, finalFine: P };
  }
  const G = addFineness / 1000;
  if (G <= T) return { kind: 'unreachable', ...base, addFineness };
  const amount = (T * W - P) / (G - T);
  return { kind: 'gold', ...base, amount, finalWeight: W + amount, finalFineness: target, finalFine: P + amount * G, addFineness };
}

/** The fineness of the gold to add as its labels write it: whole without decimals, else two. */
export function finenessText(g: number): string {
  return Number.isInteger(g) ? String(g) : g.toFixed(2);
}

export interface ValueResult {
  purity: number;
  fine: number;
  pureValue: number;
  finalValue: number;
  alloyGrams: number;
  perGram: number;
}

export function goldValue(weightText: string, finenessText_: string, priceText: string, marginText: string): ValueResult | null {
  const weight = readWeight(weightText);
  const fineness = readFineness(finenessText_);
  const price = readWeight(priceText);
  if (weight === null || !(weight > 0) || fineness === null || price === null || !(price > 0)) return null;
  const trimmed = marginText.trim();
  const negative = trimmed.startsWith('-');
  const margin = (readPlain(negative ? trimmed.slice(1) : trimmed) ?? 0) * (negative ? -1 : 1);
  const purity = fineness / 1000;
  const fine = weight * purity;
  const pureValue = fine * price;
  const finalValue = pureValue * (1 + margin / 100);
  const alloyGrams = weight - fine;
  const perGram = finalValue / weight;
  const all = [purity, fine, pureValue, finalValue, alloyGrams, perGram];
  if (!all.every(Number.isFinite)) return null;
  return { purity, fine, pureValue, finalValue, alloyGrams, perGram };
}

export type ValueCurrency = 'TRY' | 'USD' | 'EUR';

export interface LivePrices {
  gramTry: number | null;
  gramUsd: number | null;
  eurTry: number | null;
}

/** The live gram price of a currency; EUR through the lira. */
export function livePriceOf(currency: ValueCurrency, p: LivePrices): number | null {
  const ok = (n: number | null) => (n !== null && Number.isFinite(n) && n > 0 ? n : null);
  if (currency === 'TRY') return ok(p.gramTry);
  if (currency === 'USD') return ok(p.gramUsd);
  const gram = ok(p.gramTry);
  const eur = ok(p.eurTry);
  return gram !== null && eur !== null ? gram / eur : null;
}

export interface StandardAlloy {
  name: string;
  karat: number;
  fineness: number;
  percent: number;
  density: number;
  useKey: string;
}

export const STANDARD_ALLOYS: readonly StandardAlloy[] = [
  { name: '24 Ayar', karat: 24, fineness: 999.9, percent: 99.99, density: 19.32, useKey: 'tools:karat24k' },
  { name: '22 Ayar', karat: 22, fineness: 916.6, percent: 91.66, density: 17.7, useKey: 'tools:karat22k' },
  { name: '21 Ayar', karat: 21, fineness: 875, percent: 87.5, density: 17.1, useKey: 'tools:karat21k' },
  { name: '18 Ayar', karat: 18, fineness: 750, percent: 75, density: 15.58, useKey: 'tools:karat18k' },
  { name: '14 Ayar', karat: 14, fineness: 585, percent: 58.5, density: 13.07, useKey: 'tools:karat14k' },
  { name: '10 Ayar', karat: 10, fineness: 416.6, percent: 41.66, density: 11.57, useKey: 'tools:karat10k' },
  { name: '9 Ayar', karat: 9, fineness: 375, percent: 37.5, density: 11.2, useKey: 'tools:karat9k' },
  { name: '8 Ayar', karat: 8, fineness: 333, percent: 33.33, density: 10.9, useKey: 'tools:karat8k' },
];

export type ConvertMode = 'millesimal' | 'karat' | 'percent';

export interface Conversion {
  fineness: number;
  karat: number;
  percent: number;
  nearest: StandardAlloy;
  distance: number;
}

/** The fineness an input means in its mode; none outside the mode's range. */
export function finenessFrom(mode: ConvertMode, text: string): number | null {
  const v = readPlain(text);
  if (v === null) return null;
  if (mode === 'millesimal') return v >= 1 && v <= 1000 ? v : null;
  if (mode === 'karat') return v > 0 && v <= 24 ? (v / 24) * 1000 : null;
  return v > 0 && v <= 100 ? v * 10 : null;
}

export function convert(mode: ConvertMode, text: string): Conversion | null {
  const m = finenessFrom(mode, text);
  if (m === null) return null;
  let nearest = STANDARD_ALLOYS[0]!;
  let distance = Math.abs(nearest.fineness - m);
  for (const a of STANDARD_ALLOYS) {
    const d = Math.abs(a.fineness - m);
    if (d < distance) {
      nearest = a;
      distance = d;
    }
  }
  return { fineness: m, karat: (m / 1000) * 24, percent: m / 10, nearest, distance };
}

/** cm³ of a weight at the nearest standard's density. */
export function volumeOf(weightText: string, standard: StandardAlloy | null): number | null {
  const w = readWeight(weightText);
  if (standard === null || w === null || !(w > 0)) return null;
  return finite(w / standard.density);
}
