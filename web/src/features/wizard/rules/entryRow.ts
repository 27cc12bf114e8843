// The entry row of the transaction wizard's grid: its figures and whether it may be sent.
import { Decimal, toDecimal } from '../../../domain/decimal';
import { parseTurkishNumber } from '../../../domain/numberFormat';
import { isGoldWeightType } from '../../../domain/txTypes';

export type LaborMode = 'millesimal' | 'cm';

/** One row of the grid; every value is a text as typed. */
export interface EntryRow {
  id: string;
  /** "" for the vault. */
  accountId: string;
  txType: string;
  /** As the opener gives it; kept with the row, never sent. */
  direction: 'IN' | 'OUT';
  productName: string;
  millesimal: string;
  /** Gross weight; fine weight in the gold conversions; fine grams in expense entries. */
  weightGrams: string;
  quantity: string;
  laborMode: LaborMode;
  laborValue: string;
  amountTl: string;
  goldRate: string;
  currency: string;
  amountForex: string;
  forexRate: string;
  description: string;
  /** The cash-deal box. */
  skipCounterLine: boolean;
}

const ID_CHARS = 'abcdefghijklmnopqrstuvwxyz0123456789';

/** Nine random base-36 characters. */
export function newRowId(random: () => number = Math.random): string {
  let id = '';
  for (let i = 0; i < 9; i++) id += ID_CHARS[Math.floor(random() * 36)];
  return id;
}

export function newEntryRow(accountId: string, txType: string, id: string = newRowId()): EntryRow {
  return {
    id,
    accountId,
    txType,
    direction: 'IN',
    productName: '',
    millesimal: '',
    weightGrams: '',
    quantity: '',
    laborMode: 'millesimal',
    laborValue: '',
    amountTl: '',
    goldRate: '',
    currency: 'USD',
    amountForex: '',
    forexRate: '',
    description: '',
    skipCounterLine: false,
  };
}

const ZERO = new Decimal(0);

/**
 * A typed figure: "1.234,5" and "916,5" the Turkish way, "916.5" with a point; null when it is
 * not a figure.
 */
export function readFigure(text: string | null | undefined): Decimal | null {
  const t = (text ?? '').trim();
  if (t === '') return null;
  return t.includes(',') ? parseTurkishNumber(t) : toDecimal(t);
}

/** The figure, 0 when unreadable. */
export function figure(text: string | null | undefined): Decimal {
  return readFigure(text) ?? ZERO;
}

export function isPositive(text: string | null | undefined): boolean {
  return figure(text).gt(0);
}

/** A piece count: the whole part of the figure, 0 when unreadable. */
export function wholeCount(text: string | null | undefined): number {
  return figure(text).trunc().toNumber();
}

/** weight × millesimal / 1000 when both are above 0, else 0. */
export function rowFineGrams(row: Pick<EntryRow, 'weightGrams' | 'millesimal'>): Decimal {
  const w = figure(row.weightGrams);
  const m = figure(row.millesimal);
  return w.gt(0) && m.gt(0) ? w.times(m).dividedBy(1000) : ZERO;
}

/** "cm": pieces × rate × 0.01; "millesimal": rate / 1000 × weight; 0 without a rate above 0. */
export function rowLaborGrams(
  row: Pick<EntryRow, 'laborMode' | 'laborValue' | 'quantity' | 'weightGrams'>,
): Decimal {
  const rate = figure(row.laborValue);
  if (!rate.gt(0)) return ZERO;
  if (row.laborMode === 'cm') {
    const pieces = wholeCount(row.quantity);
    return pieces > 0 ? rate.times(pieces).times('0.01') : ZERO;
  }
  const w = figure(row.weightGrams);
  return w.gt(0) ? rate.dividedBy(1000).times(w) : ZERO;
}

/** A row with nothing typed that counts. */
export function isRowBlank(row: EntryRow): boolean {
  return (
    row.productName.trim() === '' &&
    row.description.trim() === '' &&
    ![row.weightGrams, row.quantity, row.laborValue, row.amountTl, row.amountForex, row.forexRate].some(isPositive)
  );
}

const SPOT = new Set(['SPOT_BUY', 'SPOT_SELL']);
const FIRE = new Set(['WORKSHOP_FIRE_LOSS', 'WORKSHOP_FIRE_RECOVERY']);
const WITHOUT_LINES = new Set(['SETTLEMENT', 'LINKED', 'CARRY_FORWARD', 'FREEFORM']);

/** Whether the row is sent on saving. */
export function isRowValid(row: EntryRow): boolean {
  const t = row.txType;
  const p = isPositive;
  switch (t) {
    case 'CASH_TO_GOLD':
      return p(row.amountTl) && p(row.goldRate);
    case 'GOLD_TO_CASH':
      return p(row.weightGrams) && p(row.goldRate);
    case 'FOREX_TO_GOLD':
      return p(row.amountForex) && p(row.forexRate);
    case 'GOLD_TO_FOREX':
      return p(row.weightGrams) && p(row.forexRate);
    case 'CASH_RECEIVED':
    case 'CASH_GIVEN':
      return p(row.amountTl);
    case 'FOREX_RECEIVED':
    case 'FOREX_GIVEN':
      return p(row.amountForex);
    case 'FOREX_TO_BASE':
    case 'FOREX_TO_TRY':
    case 'BASE_TO_FOREX':
    case 'TRY_TO_FOREX':
      return p(row.amountForex) && p(row.forexRate);
    case 'EXPENSE_ENTRY':
    case 'EXPENSE_GAIN':
      // An amount alone builds no line, and a transaction without lines is refused: only the
      // fine grams make the row.
      return p(row.weightGrams);
  }
  if (WITHOUT_LINES.has(t)) return true;
  if (isGoldWeightType(t) || SPOT.has(t)) {
    if (row.productName.trim() === '' && !FIRE.has(t)) return false;
    if (row.laborMode === 'cm' && wholeCount(row.quantity) <= 0) return false;
    return p(row.weightGrams) && p(row.millesimal) && (!SPOT.has(t) || p(row.amountTl));
  }
  return false;
}
