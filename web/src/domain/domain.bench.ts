import { bench, describe } from 'vitest';
import { balanceStatus, totalsByUnit } from './balance';
import { formatAmount, formatCurrency, formatGrams, formatNumber, formatSignedGrams } from './numberFormat';
import type { TransactionLine } from './transaction';
import { headlineAmount } from './txTypes';
import { fineGrams } from './units';

const ROWS = 100_000;

// A fixed sequence, so runs compare.
function* lcg(seed: number): Generator<number> {
  let s = seed >>> 0;
  for (;;) {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    yield s / 2 ** 32;
  }
}
const rnd = lcg(42);
const next = () => rnd.next().value as number;

const UNITS = ['GOLD_HAS', 'TRY', 'USD', 'EUR', 'GBP'];
const amounts = Array.from({ length: ROWS }, () => Math.round((next() - 0.5) * 2e8) / 1000);
const texts = amounts.map((a) => a.toFixed(3));
const entries = amounts.map((amount, i) => ({ unit: UNITS[i % UNITS.length]!, amount }));
const textEntries = texts.map((amount, i) => ({ unit: UNITS[i % UNITS.length]!, amount }));
// Grams as the service sends them: three decimals.
const weights = amounts.map(() => Math.round(next() * 1e7) / 1000);
const fineness = amounts.map((_, i) => [585, 750, 916, 995][i % 4]!);
const lines: TransactionLine[][] = weights.map((w, i) => [
  { id: `g${i}`, line_type: 'GOLD', direction: 'IN', weight_grams: w, pure_gold_grams: fineGrams(w, 750) },
  { id: `h${i}`, line_type: 'GOLD', direction: 'IN', weight_grams: w, pure_gold_grams: fineGrams(w, 916) },
  { id: `c${i}`, line_type: 'CASH', direction: 'OUT', amount_tl: Math.abs(amounts[i]!) },
]);
const intl = new Intl.NumberFormat('tr-TR', { minimumFractionDigits: 2, maximumFractionDigits: 2 });

describe(`formatting ${ROWS} rows`, () => {
  bench('formatNumber (numbers)', () => {
    for (const a of amounts) formatNumber(a);
  });
  bench('formatNumber (decimal texts)', () => {
    for (const t of texts) formatNumber(t);
  });
  bench('formatGrams', () => {
    for (const w of weights) formatGrams(w);
  });
  bench('formatSignedGrams', () => {
    for (const a of amounts) formatSignedGrams(a);
  });
  bench('formatAmount', () => {
    for (const e of entries) formatAmount(e.amount, 'USD');
  });
  bench('formatCurrency (locale currency style)', () => {
    for (const a of amounts) formatCurrency(a, 'TRY');
  });
  bench('baseline: Intl.NumberFormat.format (binary rounding)', () => {
    for (const a of amounts) intl.format(a);
  });
});

describe(`balances over ${ROWS} rows`, () => {
  bench('totalsByUnit (numbers)', () => {
    totalsByUnit(entries, { negated: true });
  });
  bench('totalsByUnit (decimal texts)', () => {
    totalsByUnit(textEntries, { negated: true });
  });
  bench('balanceStatus per row', () => {
    for (const a of amounts) balanceStatus(a);
  });
  bench('fineGrams per row', () => {
    for (let i = 0; i < ROWS; i += 1) fineGrams(weights[i], fineness[i]);
  });
  bench('headlineAmount per transaction', () => {
    for (const l of lines) headlineAmount(l);
  });
  bench('baseline: float sum per unit', () => {
    const sums = new Map<string, number>();
    for (const e of entries) sums.set(e.unit, (sums.get(e.unit) ?? 0) + e.amount);
  });
});
