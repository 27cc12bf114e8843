// What the grid shows for a type: its columns in Enter order, the limits of its number cells,
// the fields an edit derives, and the footer's totals.
import { Decimal, roundHalfUp } from '../../../domain/decimal';
import { isIntercompanyType, isGoldWeightType } from '../../../domain/txTypes';
import { figure, isPositive, rowFineGrams, rowLaborGrams, wholeCount, type EntryRow } from './entryRow';

export type Layout =
  | 'goldLabour'
  | 'goldPlain'
  | 'spot'
  | 'cashToGold'
  | 'goldToCash'
  | 'forexToGold'
  | 'goldToForex'
  | 'cash'
  | 'forex'
  | 'forexAndCash'
  | 'cashAndForex'
  | 'expense'
  | 'other';

const BY_TYPE: Readonly<Record<string, Layout>> = {
  SPOT_BUY: 'spot',
  SPOT_SELL: 'spot',
  CASH_TO_GOLD: 'cashToGold',
  GOLD_TO_CASH: 'goldToCash',
  FOREX_TO_GOLD: 'forexToGold',
  GOLD_TO_FOREX: 'goldToForex',
  CASH_RECEIVED: 'cash',
  CASH_GIVEN: 'cash',
  FOREX_RECEIVED: 'forex',
  FOREX_GIVEN: 'forex',
  FOREX_TO_BASE: 'forexAndCash',
  FOREX_TO_TRY: 'forexAndCash',
  BASE_TO_FOREX: 'cashAndForex',
  TRY_TO_FOREX: 'cashAndForex',
  EXPENSE_ENTRY: 'expense',
  EXPENSE_GAIN: 'expense',
};

export function layoutOf(type: string): Layout {
  if (isIntercompanyType(type)) return 'goldPlain';
  if (isGoldWeightType(type)) return 'goldLabour';
  return BY_TYPE[type] ?? 'other';
}

/** The layouts whose product cell is the product box rather than plain text. */
export function hasProductBox(layout: Layout): boolean {
  return ['goldLabour', 'goldPlain', 'spot', 'cashToGold', 'goldToCash', 'forexToGold', 'goldToForex'].includes(layout);
}

export function hasCashDeal(layout: Layout): boolean {
  return ['cashToGold', 'goldToCash', 'forexToGold', 'goldToForex', 'forexAndCash', 'cashAndForex'].includes(layout);
}

export interface NumberLimits {
  max?: number;
  /** Decimals the cell takes; 0 for whole numbers. */
  decimals: number;
  grouping: boolean;
  /** Shown with two decimals always. */
  fixed: boolean;
}

type Input = 'product' | 'text' | 'currency' | 'number';
type Shown = 'fine' | 'laborKind' | 'laborFine' | 'totalFine' | 'value';
export type EditableField = 'productName' | 'weightGrams' | 'millesimal' | 'quantity' | 'laborValue' | 'amountTl' | 'goldRate' | 'currency' | 'amountForex' | 'forexRate';

export type Column =
  | { kind: 'input'; input: Input; field: EditableField; head: string; limits?: NumberLimits }
  | { kind: 'shown'; shown: Shown; head: string };

const plain: NumberLimits = { decimals: 2, grouping: true, fixed: false };
const fixed: NumberLimits = { decimals: 2, grouping: true, fixed: true };
const whole: NumberLimits = { max: 9999, decimals: 0, grouping: false, fixed: false };
const millesimal: NumberLimits = { max: 1000, decimals: 2, grouping: false, fixed: false };
const goldWeight: NumberLimits = { ...fixed, max: 1_000_000 };
const fineWeight: NumberLimits = { ...fixed, max: 999_999.99 };

const num = (field: EditableField, head: string, limits: NumberLimits): Column => ({ kind: 'input', input: 'number', field, head, limits });
const shown = (what: Shown, head: string): Column => ({ kind: 'shown', shown: what, head });
const currency: Column = { kind: 'input', input: 'currency', field: 'currency', head: 'transaction:forex' };
const forexType: Column = { ...currency, head: 'transaction:forexType' };

const GOLD_HEAD: Column[] = [
  num('weightGrams', 'workshops:amountGrams', goldWeight),
  num('millesimal', 'glossary:millesimal', millesimal),
  shown('fine', 'transaction:fineGrams'),
];
const LABOUR: Column[] = [
  num('quantity', 'glossary:piece', whole),
  num('laborValue', 'glossary:labor', whole),
  shown('laborKind', 'transaction:laborKindShort'),
  shown('laborFine', 'glossary:laborGrams'),
  shown('totalFine', 'transaction:totalFineGrams'),
];

const COLUMNS: Readonly<Record<Layout, Column[]>> = {
  goldLabour: [...GOLD_HEAD, ...LABOUR],
  goldPlain: GOLD_HEAD,
  spot: [...GOLD_HEAD, ...LABOUR, num('goldRate', 'transaction:rateBaseFine', plain), shown('value', 'transaction:amountBase')],
  cashToGold: [
    num('amountTl', 'transaction:amountBase', { ...fixed, max: 9_000_000 }),
    num('goldRate', 'transaction:rateBaseFineUpper', fixed),
    shown('value', 'transaction:fineUpperGrams'),
  ],
  goldToCash: [
    num('weightGrams', 'transaction:amountFineGrams', fineWeight),
    num('goldRate', 'transaction:rateBaseFineUpper', fixed),
    shown('value', 'transaction:amountBase'),
  ],
  forexToGold: [
    currency,
    num('amountForex', 'glossary:amount', { ...fixed, max: 9_000_000 }),
    num('forexRate', 'transaction:rateForexFine', fixed),
    shown('value', 'transaction:fineUpperGrams'),
  ],
  goldToForex: [
    currency,
    num('weightGrams', 'transaction:amountFineGrams', fineWeight),
    num('forexRate', 'transaction:rateForexFine', fixed),
    shown('value', 'glossary:total'),
  ],
  cash: [num('amountTl', 'transaction:amountBase', plain)],
  forex: [forexType, num('amountForex', 'glossary:amount', plain), num('forexRate', 'transaction:rateBase', plain), shown('value', 'transaction:totalAmountBase')],
  forexAndCash: [forexType, num('amountForex', 'glossary:amount', plain), num('forexRate', 'transaction:rateBase', plain), shown('value', 'transaction:amountBase')],
  cashAndForex: [forexType, num('amountTl', 'transaction:amountBase', plain), num('forexRate', 'transaction:rateBase', plain), shown('value', 'glossary:total')],
  expense: [num('weightGrams', 'transaction:fineGrams', fixed)],
  other: [],
};

/** The row's cells after the row number, without the cash-deal box, description and delete button. */
export function columnsOf(layout: Layout): Column[] {
  if (layout === 'other') return [];
  if (layout === 'expense') return [{ kind: 'input', input: 'text', field: 'productName', head: 'transaction:expenseInfo' }, ...COLUMNS.expense];
  const product: Column = { kind: 'input', input: hasProductBox(layout) ? 'product' : 'text', field: 'productName', head: 'transaction:product' };
  return [product, ...COLUMNS[layout]];
}

/** The cells Enter walks through, in order; the description, where Enter does nothing, is not one. */
export function enterOrder(layout: Layout): Array<EditableField | 'skipCounterLine'> {
  const cells: Array<EditableField | 'skipCounterLine'> = [];
  for (const c of columnsOf(layout)) if (c.kind === 'input') cells.push(c.field);
  if (hasCashDeal(layout)) cells.push('skipCounterLine');
  return cells;
}

export const OFFERED_CURRENCIES = ['USD', 'EUR', 'GBP', 'CHF', 'JPY', 'SAR', 'CAD', 'AUD'] as const;

export function currencyOptions(base: string): string[] {
  return OFFERED_CURRENCIES.filter((c) => c !== base);
}

/** A currency the cell does not offer becomes the first one offered. */
export function offeredCurrency(currency: string, base: string): string {
  const options = currencyOptions(base);
  return options.includes(currency) ? currency : (options[0] ?? currency);
}

const twoPlaces = (value: Decimal): string => roundHalfUp(value, 2).toFixed(2);

export type ModeSound = 'toggleOn' | 'toggleOff' | null;

/**
 * Merges an edit into the row and derives what follows from it. A derived figure is written only
 * when both of its inputs read above 0; otherwise the old one stays.
 */
export function applyEdit(row: EntryRow, updates: Partial<EntryRow>): { row: EntryRow; sound: ModeSound } {
  const next: EntryRow = { ...row, ...updates, id: row.id };
  const edited = (...fields: Array<keyof EntryRow>) => fields.some((f) => f in updates);
  let sound: ModeSound = null;
  if (edited('quantity')) {
    const before = wholeCount(row.quantity);
    const after = wholeCount(next.quantity);
    if (before <= 0 && after > 0) {
      next.laborMode = 'cm';
      sound = 'toggleOn';
    } else if (before > 0 && after <= 0) {
      next.laborMode = 'millesimal';
      sound = 'toggleOff';
    }
  }
  const both = (a: string, b: string) => isPositive(a) && isPositive(b);
  switch (layoutOf(next.txType)) {
    case 'spot':
      if (edited('weightGrams', 'millesimal', 'goldRate')) {
        const fine = rowFineGrams(next);
        if (fine.gt(0) && isPositive(next.goldRate)) next.amountTl = twoPlaces(fine.times(figure(next.goldRate)));
      }
      break;
    case 'cashToGold':
      if (edited('amountTl', 'goldRate') && both(next.amountTl, next.goldRate)) {
        next.weightGrams = twoPlaces(figure(next.amountTl).dividedBy(figure(next.goldRate)));
        next.millesimal = '1000';
      }
      break;
    case 'goldToCash':
      if (edited('weightGrams', 'goldRate') && both(next.weightGrams, next.goldRate)) {
        next.amountTl = twoPlaces(figure(next.weightGrams).times(figure(next.goldRate)));
      }
      break;
    case 'forexToGold':
      if (edited('amountForex', 'forexRate') && both(next.amountForex, next.forexRate)) {
        next.weightGrams = twoPlaces(figure(next.amountForex).dividedBy(figure(next.forexRate)));
        next.millesimal = '1000';
      }
      break;
    case 'goldToForex':
      if (edited('weightGrams', 'forexRate') && both(next.weightGrams, next.forexRate)) {
        next.amountForex = twoPlaces(figure(next.weightGrams).times(figure(next.forexRate)));
      }
      break;
    case 'cashAndForex':
      if (edited('amountTl', 'forexRate') && both(next.amountTl, next.forexRate)) {
        next.amountForex = twoPlaces(figure(next.amountTl).dividedBy(figure(next.forexRate)));
      }
      break;
    case 'forexAndCash':
      if (edited('amountForex', 'forexRate') && both(next.amountForex, next.forexRate)) {
        next.amountTl = twoPlaces(figure(next.amountForex).times(figure(next.forexRate)));
      }
      break;
    default:
      break;
  }
  return { row: next, sound };
}

/** Forex amount × rate when both are above 0, else 0. */
export function forexValue(row: Pick<EntryRow, 'amountForex' | 'forexRate'>): Decimal {
  return isPositive(row.amountForex) && isPositive(row.forexRate) ? figure(row.amountForex).times(figure(row.forexRate)) : new Decimal(0);
}

export interface CurrencyTotal {
  currency: string;
  forex: Decimal;
  base: Decimal;
}

export interface Totals {
  weight: Decimal;
  fine: Decimal;
  labour: Decimal;
  amount: Decimal;
  /** Per currency in the order the rows first name them. */
  currencies: CurrencyTotal[];
}

/** The footer's sums over every row, valid or not. */
export function gridTotals(rows: readonly EntryRow[], layout: Layout): Totals {
  const zero = new Decimal(0);
  const totals: Totals = { weight: zero, fine: zero, labour: zero, amount: zero, currencies: [] };
  const byCurrency = new Map<string, CurrencyTotal>();
  for (const row of rows) {
    const weight = figure(row.weightGrams);
    const amount = figure(row.amountTl);
    const forex = figure(row.amountForex);
    if (weight.gt(0)) totals.weight = totals.weight.plus(weight);
    if (amount.gt(0)) totals.amount = totals.amount.plus(amount);
    if (layout === 'goldLabour' || layout === 'goldPlain' || layout === 'spot') {
      totals.fine = totals.fine.plus(rowFineGrams(row));
      if (layout !== 'goldPlain') totals.labour = totals.labour.plus(rowLaborGrams(row));
    } else if (weight.gt(0)) {
      totals.fine = totals.fine.plus(weight);
    }
    if (['forexToGold', 'goldToForex', 'forex', 'forexAndCash', 'cashAndForex'].includes(layout)) {
      const key = row.currency ?? '';
      let entry = byCurrency.get(key);
      if (!entry) {
        entry = { currency: key, forex: zero, base: zero };
        byCurrency.set(key, entry);
        totals.currencies.push(entry);
      }
      if (forex.gt(0)) entry.forex = entry.forex.plus(forex);
      const base = layout === 'cashAndForex' ? (amount.gt(0) ? amount : zero) : forexValue(row);
      entry.base = entry.base.plus(base);
    }
  }
  return totals;
}

/** A total is shown as "—" unless it is above 0.0005. */
export function showsTotal(value: Decimal): boolean {
  return value.gt('0.0005');
}

/** A figure of the footer: grams, an amount in the base currency, or a forex sum with its code. */
export type TotalCell =
  | { kind: 'grams'; value: Decimal }
  | { kind: 'base'; value: Decimal }
  | { kind: 'forex'; value: Decimal; currency: string }
  | { kind: 'code'; currency: string };

/** Which total stands under a column of the layout: the input's field, or a shown figure. */
type ColumnKey = EditableField | Shown;

const keyOf = (c: Column): ColumnKey => (c.kind === 'input' ? c.field : c.shown);

/**
 * The footer's lines, each a map from column index to its figure, so that every sum stands under
 * the column it adds up. Forex layouts have one line per currency in the order the rows first name
 * it; the figures of the whole grid stand on the first line.
 */
export function totalLines(totals: Totals, layout: Layout): Array<Map<number, TotalCell>> {
  const columns = columnsOf(layout);
  const grams = (value: Decimal): TotalCell => ({ kind: 'grams', value });
  const base = (value: Decimal): TotalCell => ({ kind: 'base', value });
  const whole: Partial<Record<ColumnKey, TotalCell>> = {};
  const perCurrency = (c: CurrencyTotal): Partial<Record<ColumnKey, TotalCell>> => {
    const forex: TotalCell = { kind: 'forex', value: c.forex, currency: c.currency };
    const code: TotalCell = { kind: 'code', currency: c.currency };
    switch (layout) {
      case 'forexToGold':
        return { currency: code, amountForex: forex };
      case 'goldToForex':
        return { currency: code, value: forex };
      case 'cashAndForex':
        return { currency: code, amountTl: base(c.base), value: forex };
      default:
        return { currency: code, amountForex: forex, value: base(c.base) };
    }
  };
  switch (layout) {
    case 'goldLabour':
    case 'spot':
      Object.assign(whole, { weightGrams: grams(totals.weight), fine: grams(totals.fine), laborFine: grams(totals.labour), totalFine: grams(totals.fine.plus(totals.labour)) });
      if (layout === 'spot') whole.value = base(totals.amount);
      break;
    case 'goldPlain':
      Object.assign(whole, { weightGrams: grams(totals.weight), fine: grams(totals.fine) });
      break;
    case 'cash':
      whole.amountTl = base(totals.amount);
      break;
    case 'cashToGold':
      Object.assign(whole, { amountTl: base(totals.amount), value: grams(totals.fine) });
      break;
    case 'goldToCash':
      Object.assign(whole, { weightGrams: grams(totals.fine), value: base(totals.amount) });
      break;
    case 'forexToGold':
      whole.value = grams(totals.fine);
      break;
    case 'goldToForex':
      whole.weightGrams = grams(totals.fine);
      break;
    case 'expense':
      whole.weightGrams = grams(totals.fine);
      break;
    default:
      break;
  }
  const place = (cells: Partial<Record<ColumnKey, TotalCell>>) => {
    const line = new Map<number, TotalCell>();
    columns.forEach((c, i) => {
      const cell = cells[keyOf(c)];
      if (cell) line.set(i, cell);
    });
    return line;
  };
  const currencies = totals.currencies.filter((c) => c.currency !== '');
  if (currencies.length === 0) return [place(whole)];
  return currencies.map((c, i) => place(i === 0 ? { ...perCurrency(c), ...whole } : perCurrency(c)));
}
