// Product names: the fixed catalogue, the same-product rule, the picker's suggestions, the state
// of a new name, and the labour-rate definition form.
import { toDecimal, roundHalfUp, toPlainNumber } from '../../../domain/decimal';
import type { LaborRate, LaborRateBody } from '../../../domain/records';
import { foldForSearch, toTitleCase } from '../../../domain/text';

export const PRODUCT_CATALOGUE: ReadonlyArray<{ group: string; names: readonly string[] }> = [
  {
    group: 'takı',
    names: [
      'Yüzük', 'Alyans', 'Tektaş', 'Beştaş', 'Tamtur', 'Söz Yüzüğü', 'Şövalye Yüzük', 'Bilezik', 'Burma Bilezik',
      'Ajda Bilezik', 'Kelepçe', 'Hasır Bilezik', 'Trabzon Bilezik', 'Tel Bilezik', 'Bileklik', 'Bebek Bileziği',
      'Kolye', 'Gerdanlık', 'Zincir', 'Halat Zincir', 'Figaro Zincir', 'King Zincir', 'Madalyon', 'Kolye Ucu', 'Küpe',
      'Halka Küpe', 'Sallantı Küpe', 'Çivi Küpe', 'Set', 'Takı Seti', 'Künye', 'Halhal', 'Broş', 'Kravat İğnesi',
      'Kol Düğmesi', 'Yaka İğnesi', 'Tespih', 'Nazarlık', 'Maşallah', 'Saat',
    ],
  },
  {
    group: 'ziynet',
    names: [
      'Çeyrek Altın', 'Yarım Altın', 'Tam Altın', 'Ata Lira', 'Reşat Altın', 'Cumhuriyet Altını', 'Hamit Altın',
      'Gremse', 'Ziynet', 'Külçe', 'Gram Altın',
    ],
  },
  { group: 'atölye', names: ['Takoz', 'Levha', 'Tel', 'Granül', 'Döküm', 'Ramat', 'Toz', 'Hurda'] },
];

const CATALOGUE_TITLES = new Set(PRODUCT_CATALOGUE.flatMap((g) => g.names.map(toTitleCase)));

export function sameProduct(a: string, b: string): boolean {
  return toTitleCase(a) === toTitleCase(b);
}

export function isCatalogueName(name: string): boolean {
  return CATALOGUE_TITLES.has(toTitleCase(name));
}

/** A fineness for matching: a number, or a text whose first comma is a point; above 0, two decimals. */
export function readFineness(value: number | string | null | undefined): number | null {
  const d = toDecimal(typeof value === 'string' ? value.trim().replace(',', '.') : value);
  return d !== null && d.gt(0) ? toPlainNumber(roundHalfUp(d, 2)) : null;
}

/** The definitions of a product (none for an empty name). */
export function ratesOfProduct(rates: readonly LaborRate[], product: string): LaborRate[] {
  if (toTitleCase(product) === '') return [];
  return rates.filter((r) => sameProduct(r.productName, product));
}

/** The definition of a product at a fineness. */
export function rateFor(rates: readonly LaborRate[], product: string, fineness: number | string): LaborRate | null {
  const read = readFineness(fineness);
  if (read === null) return null;
  return ratesOfProduct(rates, product).find((r) => readFineness(r.millesimal) === read) ?? null;
}

export interface Suggestion {
  name: string;
  rates: LaborRate[];
}

export interface ProductSuggestions {
  groups: Array<{ key: 'company' | 'catalog'; items: Suggestion[] }>;
  /** Company names beyond those shown. */
  more: number;
  /** The name offered for creation, or null. */
  createName: string | null;
  highlightFirst: boolean;
}

const COMPANY_SHOWN = 6;
const CATALOG_SHOWN = 3;

export function productSuggestions(
  query: string,
  companyNames: readonly string[],
  total: number,
  rates: readonly LaborRate[],
): ProductSuggestions {
  const key = foldForSearch(query.trim());
  const item = (name: string): Suggestion => ({ name, rates: ratesOfProduct(rates, name) });
  const company = companyNames.slice(0, COMPANY_SHOWN).map(item);
  const groups: ProductSuggestions['groups'] = [];
  if (company.length > 0) groups.push({ key: 'company', items: company });
  if (key !== '') {
    const catalog = PRODUCT_CATALOGUE.flatMap((g) => g.names)
      .filter((n) => foldForSearch(n).includes(key) && !companyNames.some((c) => sameProduct(c, n)))
      .slice(0, CATALOG_SHOWN)
      .map(item);
    if (catalog.length > 0) groups.push({ key: 'catalog', items: catalog });
  }
  const title = toTitleCase(query);
  const known = companyNames.some((c) => sameProduct(c, title)) || isCatalogueName(title);
  const first = groups[0]?.items[0];
  return {
    groups,
    more: Math.max(0, total - company.length),
    createName: title === '' || known ? null : title,
    highlightFirst: key !== '' && first !== undefined && foldForSearch(first.name).startsWith(key),
  };
}

export type NewProductNameState = 'idle' | 'catalog' | 'checking' | 'taken' | 'free';

export function newProductNameState(input: {
  name: string;
  currentName?: string | null;
  allowCatalog: boolean;
  settled: boolean;
  checking: boolean;
  /** Names the check found; null before its answer. */
  matches: readonly string[] | null;
}): NewProductNameState {
  const title = toTitleCase(input.name);
  if (title === '' || (input.currentName != null && title === toTitleCase(input.currentName))) return 'idle';
  if (!input.allowCatalog && isCatalogueName(title)) return 'catalog';
  if (!input.settled || input.checking || input.matches === null) return 'checking';
  return input.matches.some((m) => toTitleCase(m) === title) ? 'taken' : 'free';
}

/** The definition form as typed. */
export interface LaborRateForm {
  productName: string;
  millesimal: string;
  laborType: 'mm' | 'cm';
  laborRate: string;
}

export type LaborRateCheck =
  | { ok: true; payload: LaborRateBody }
  | { ok: false; field: 'productName' | 'millesimal' | 'laborRate'; message: 'accounts:laborRateErrorProductRequired' | 'accounts:laborRateErrorMillesimal' | 'accounts:laborRateErrorRate' };

/** The first failure of the form, with its field, or the payload to send. */
export function checkLaborRate(form: LaborRateForm): LaborRateCheck {
  const product = toTitleCase(form.productName);
  if (product === '') return { ok: false, field: 'productName', message: 'accounts:laborRateErrorProductRequired' };
  const millesimal = toDecimal(form.millesimal.trim().replace(',', '.'));
  if (millesimal === null || !millesimal.gt(0) || millesimal.gt(1000))
    return { ok: false, field: 'millesimal', message: 'accounts:laborRateErrorMillesimal' };
  const rate = form.laborRate.trim();
  if (!/^\d+$/.test(rate) || Number(rate) < 1 || Number(rate) > 9999)
    return { ok: false, field: 'laborRate', message: 'accounts:laborRateErrorRate' };
  return {
    ok: true,
    payload: {
      product_name: product,
      millesimal: toPlainNumber(roundHalfUp(millesimal, 2)),
      labor_type: form.laborType,
      labor_rate: Number(rate),
    },
  };
}
