// The labour-rate panel's rules: order, groups, the definition form and the conflict lookup.
import { formatLaborRate, formatPlainDecimal } from '../../../domain/numberFormat';
import type { LaborRate, LaborRateBody } from '../../../domain/records';
import { foldForSearch, toTitleCase } from '../../../domain/text';

const collator = new Intl.Collator('tr', { sensitivity: 'base', numeric: true });

/** By product in Turkish order ("Çeyrek" before "Dolar"), then by millesimal. */
export function sortLaborRates(rates: readonly LaborRate[]): LaborRate[] {
  return [...rates].sort((a, b) => collator.compare(a.productName, b.productName) || a.millesimal - b.millesimal);
}

export interface LaborRateGroup {
  product: string;
  rates: LaborRate[];
}

/** Consecutive rates of one product under one header. */
export function groupLaborRates(sorted: readonly LaborRate[]): LaborRateGroup[] {
  const groups: LaborRateGroup[] = [];
  for (const r of sorted) {
    const last = groups.at(-1);
    if (last && last.product === r.productName) last.rates.push(r);
    else groups.push({ product: r.productName, rates: [r] });
  }
  return groups;
}

/** The definition already standing for a product and millesimal (the one a refused create names). */
export function sameDefinition(rates: readonly LaborRate[] | undefined, productName: string, millesimal: number): LaborRate | null {
  const key = foldForSearch(toTitleCase(productName));
  return (rates ?? []).find((r) => foldForSearch(toTitleCase(r.productName)) === key && Number(r.millesimal) === Number(millesimal)) ?? null;
}

/** "◆ 12‰" for per-mille rates, "350 cm" for per-piece ones. */
export function laborRateText(rate: Pick<LaborRate, 'laborType' | 'laborRate'>): string {
  return rate.laborType === 'mm' ? `◆ ${formatLaborRate(rate.laborRate)}‰` : `${formatLaborRate(rate.laborRate)} cm`;
}

export const millesimalText = (m: number): string => formatPlainDecimal(m);

/** The definition form as typed. */
export interface LaborRateFormText {
  productName: string;
  millesimal: string;
  laborType: 'mm' | 'cm';
  laborRate: string;
}

export const EMPTY_RATE_FORM: LaborRateFormText = { productName: '', millesimal: '', laborType: 'mm', laborRate: '' };

export function rateFormOf(rate: LaborRate): LaborRateFormText {
  return { productName: rate.productName, millesimal: String(rate.millesimal).replace('.', ','), laborType: rate.laborType, laborRate: String(rate.laborRate) };
}

export type LaborRateFormCheck =
  | { ok: true; payload: LaborRateBody }
  | { ok: false; field: 'productName' | 'millesimal' | 'laborRate'; message: string };

/** The first fault of the form with its field, or the payload to send. */
export function checkLaborRateForm(form: LaborRateFormText): LaborRateFormCheck {
  const product = toTitleCase(form.productName);
  if (product === '') return { ok: false, field: 'productName', message: 'accounts:laborRateErrorProductRequired' };
  const m = form.millesimal.trim().replace(',', '.');
  const millesimal = /^\d+(\.\d+)?$/.test(m) ? Number(m) : NaN;
  if (!(millesimal > 0 && millesimal <= 1000)) return { ok: false, field: 'millesimal', message: 'accounts:laborRateErrorMillesimal' };
  const rate = form.laborRate.trim();
  if (!/^\d+$/.test(rate) || Number(rate) < 1 || Number(rate) > 9999) return { ok: false, field: 'laborRate', message: 'accounts:laborRateErrorRate' };
  return {
    ok: true,
    payload: { product_name: product, millesimal: Math.round(millesimal * 100) / 100, labor_type: form.laborType, labor_rate: Number(rate) },
  };
}

/** The arrow keys toggle the kind. */
export function toggledKind(kind: 'mm' | 'cm'): 'mm' | 'cm' {
  return kind === 'mm' ? 'cm' : 'mm';
}

/** The account detail offers the panel to the owner while the labour memory is on, except for inter-company and expense accounts. */
export function laborRatesReachable(role: string | null | undefined, laborMemory: boolean, type: string): boolean {
  return role === 'OWNER' && laborMemory && !['BRANCH', 'HEADQUARTERS', 'EXPENSE'].includes(type);
}
