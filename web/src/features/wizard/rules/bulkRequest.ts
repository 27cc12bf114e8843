// The rows of the wizard as the transactions of one bulkCreateTransactions request.
import { Decimal, roundHalfUp, toPlainNumber } from '../../../domain/decimal';
import { formatAmount, formatNumber, formatTry } from '../../../domain/numberFormat';
import { isExpenseType, isGoldWeightType, isIntercompanyType, sideLeftOut, type ConversionSide } from '../../../domain/txTypes';
import type { BulkLine, BulkTransaction } from '../../../domain/records';
import { figure, isPositive, rowFineGrams, rowLaborGrams, wholeCount, type EntryRow } from './entryRow';

export interface BuildOptions {
  /** Expense switch of a workshop fire entry. */
  fireExpense?: boolean;
  /** The first of the company's system expense accounts. */
  systemExpenseAccountId?: string | null;
  replaceTransactionId?: string | null;
  fromNotification?: boolean;
  /** A workshop account with next-week entry on. */
  forNextWeek?: boolean;
  accountName?: string;
  /** The notification's ISO week, else the current one. */
  week: { week: number; year: number };
  /** A fresh UUID for each row's gold line. */
  newId?: () => string;
}

const GOLD_CONVERSIONS = new Set(['CASH_TO_GOLD', 'GOLD_TO_CASH', 'FOREX_TO_GOLD', 'GOLD_TO_FOREX']);
const SPOT = new Set(['SPOT_BUY', 'SPOT_SELL']);
const FOREX_AND_CASH = new Set(['FOREX_TO_BASE', 'FOREX_TO_TRY']);
const CASH_AND_FOREX = new Set(['BASE_TO_FOREX', 'TRY_TO_FOREX']);
const FIRE = new Set(['WORKSHOP_FIRE_LOSS', 'WORKSHOP_FIRE_RECOVERY']);

const TARGET: Readonly<Record<string, string>> = {
  CASH_TO_GOLD: 'has altına',
  FOREX_TO_GOLD: 'has altına',
  GOLD_TO_CASH: 'nakde',
  FOREX_TO_TRY: 'nakde',
  FOREX_TO_BASE: 'nakde',
  GOLD_TO_FOREX: 'dövize',
  TRY_TO_FOREX: 'dövize',
  BASE_TO_FOREX: 'dövize',
};

/**
 * Figures go on the wire as JSON numbers; the service takes six decimals at most, so the exact
 * figure is rounded there (grams × fineness can have eight).
 */
export function wire(value: Decimal): number {
  return toPlainNumber(roundHalfUp(value, 6));
}

const trimmed = (text: string) => text.trim();

/** The note of a side left out by the cash-deal box, or "" when its figure is not above 0. */
export function leftOutNote(row: EntryRow, side: ConversionSide): string {
  const target = TARGET[row.txType] ?? '';
  const tail = ` → anında ${target} çevrildi`;
  if (side === 'gold') {
    const grams = figure(row.weightGrams);
    return grams.gt(0) ? `Has: ${formatNumber(grams.toFixed())} g${tail}` : '';
  }
  if (side === 'cash') {
    const amount = figure(row.amountTl);
    return amount.gt(0) ? `Nakit: ${formatTry(amount.toFixed())}${tail}` : '';
  }
  const amount = figure(row.amountForex);
  return amount.gt(0) ? `Döviz: ${formatAmount(amount.toFixed(), row.currency)}${tail}` : '';
}

/** The description every line of the row carries: with the box ticked, the note joins it. */
export function rowDescription(row: EntryRow, left: ConversionSide | null): string {
  const own = trimmed(row.description);
  if (!left) return own;
  const note = leftOutNote(row, left);
  if (note === '') return own;
  return own === '' ? note : `${own} — ${note}`;
}

function withText(line: BulkLine, key: 'product_name' | 'description', text: string): BulkLine {
  return text === '' ? line : { ...line, [key]: text };
}

function cashLine(amount: Decimal, product: string, description: string): BulkLine {
  return withText(withText({ line_type: 'CASH', amount_tl: wire(amount) }, 'product_name', product), 'description', description);
}

function forexLine(row: EntryRow, product: string, description: string): BulkLine {
  let line: BulkLine = { line_type: 'FOREX', forex_currency: row.currency, amount_forex: wire(figure(row.amountForex)) };
  line = withText(withText(line, 'product_name', product), 'description', description);
  return isPositive(row.forexRate) ? { ...line, forex_rate: wire(figure(row.forexRate)) } : line;
}

/** The lines of one row, and its gold line's id when it has one. */
function rowLines(row: EntryRow, type: string, lineId: string): { lines: BulkLine[]; goldId: string | null } {
  const left = sideLeftOut(type, row.skipCounterLine);
  const description = rowDescription(row, left);
  const product = trimmed(row.productName);
  if (isExpenseType(type)) {
    const grams = figure(row.weightGrams);
    if (!grams.gt(0)) return { lines: [], goldId: null };
    const line: BulkLine = {
      id: lineId,
      line_type: 'GOLD',
      pure_gold_grams: wire(grams),
      weight_grams: wire(grams),
      millesimal_fineness: 1000,
      product_name: product,
    };
    return { lines: [withText(line, 'description', description)], goldId: lineId };
  }
  if (isGoldWeightType(type) || SPOT.has(type) || GOLD_CONVERSIONS.has(type)) {
    const lines: BulkLine[] = [];
    let goldId: string | null = null;
    if (left !== 'gold') {
      const millesimal = GOLD_CONVERSIONS.has(type) ? new Decimal(1000) : figure(row.millesimal);
      const weight = figure(row.weightGrams);
      let gold: BulkLine = {
        id: lineId,
        line_type: 'GOLD',
        weight_grams: wire(weight),
        millesimal_fineness: wire(millesimal),
        pure_gold_grams: wire(weight.times(millesimal).dividedBy(1000)),
      };
      gold = withText(withText(gold, 'product_name', product), 'description', description);
      const pieces = wholeCount(row.quantity);
      lines.push(pieces > 0 ? { ...gold, quantity: pieces } : gold);
      goldId = lineId;
    }
    const amount = figure(row.amountTl);
    const cashSide = SPOT.has(type) || type === 'CASH_TO_GOLD' || type === 'GOLD_TO_CASH';
    if (cashSide && amount.gt(0) && left !== 'cash') lines.push(cashLine(amount, product, description));
    if ((type === 'FOREX_TO_GOLD' || type === 'GOLD_TO_FOREX') && isPositive(row.amountForex) && left !== 'forex')
      lines.push(forexLine(row, product, description));
    return { lines, goldId };
  }
  if (type === 'CASH_RECEIVED' || type === 'CASH_GIVEN') return { lines: [cashLine(figure(row.amountTl), product, description)], goldId: null };
  if (type === 'FOREX_RECEIVED' || type === 'FOREX_GIVEN') return { lines: [forexLine(row, product, description)], goldId: null };
  if (FOREX_AND_CASH.has(type) || CASH_AND_FOREX.has(type)) {
    const rated = figure(row.amountForex).times(figure(row.forexRate));
    const base = CASH_AND_FOREX.has(type) && isPositive(row.amountTl) ? figure(row.amountTl) : rated;
    if (row.skipCounterLine && FOREX_AND_CASH.has(type)) return { lines: [cashLine(base, product, description)], goldId: null };
    const lines = [forexLine(row, product, description)];
    if (!row.skipCounterLine && isPositive(row.amountForex) && isPositive(row.forexRate)) lines.push(cashLine(base, product, ''));
    return { lines, goldId: null };
  }
  return { lines: [], goldId: null };
}

function laborAccrual(row: EntryRow, parentLineId: string): BulkTransaction {
  const grams = rowLaborGrams(row);
  const rate = figure(row.laborValue);
  let line: BulkLine = { line_type: 'GOLD', pure_gold_grams: wire(grams), labor_type: row.laborMode === 'cm' ? 'cm' : 'mm' };
  if (row.laborMode === 'cm') {
    const pieces = wholeCount(row.quantity);
    if (pieces > 0) line = { ...line, quantity: pieces, labor_rate: toPlainNumber(roundHalfUp(rate, 0)) };
  } else if (rate.gt(0) && isPositive(row.weightGrams)) {
    line = { ...line, weight_grams: wire(figure(row.weightGrams)), labor_rate: wire(rate) };
  }
  return { type: 'LABOR_ACCRUAL', link_type: 'LABOR', is_accrual: true, parent_tx_line_id: parentLineId, lines: [line] };
}

const uuid = () => crypto.randomUUID();

/** The transactions of one save, from the valid rows of the grid. */
export function buildBulkTransactions(rows: readonly EntryRow[], type: string, accountId: string, options: BuildOptions): BulkTransaction[] {
  const newId = options.newId ?? uuid;
  const lines: BulkLine[] = [];
  const children: BulkTransaction[] = [];
  const labour = !isExpenseType(type) && !isIntercompanyType(type);
  for (const row of rows) {
    const built = rowLines(row, type, newId());
    lines.push(...built.lines);
    if (labour && built.goldId && rowLaborGrams(row).gt(0)) children.push(laborAccrual(row, built.goldId));
  }
  let main: BulkTransaction = { ...(accountId !== '' ? { account_id: accountId } : {}), type, lines };
  if (children.length > 0) main.children = children;
  if (options.replaceTransactionId) main.replace_transaction_id = options.replaceTransactionId;
  if (options.fromNotification) main.from_notification = true;
  const instant = rows.find((r) => r.skipCounterLine && sideLeftOut(type, true) !== null);
  if (instant) {
    const side = sideLeftOut(type, true)!;
    main = { ...main, is_instant_conversion: true };
    const rate = figure(type === 'CASH_TO_GOLD' || type === 'GOLD_TO_CASH' ? instant.goldRate : instant.forexRate);
    if (rate.gt(0)) main.instant_conversion_rate = wire(rate);
    const source = figure(side === 'gold' ? instant.weightGrams : side === 'cash' ? instant.amountTl : instant.amountForex);
    if (source.gt(0)) main.instant_conversion_source_amount = wire(source);
    if (side === 'forex') main.instant_conversion_currency = instant.currency;
  }
  const out = [main];
  if (FIRE.has(type) && options.fireExpense && options.systemExpenseAccountId) {
    const fine = rows.reduce((sum, r) => sum.plus(rowFineGrams(r)), new Decimal(0));
    if (fine.gt(0)) {
      const recovery = type === 'WORKSHOP_FIRE_RECOVERY';
      const products = rows.map((r) => trimmed(r.productName)).filter((p) => p !== '').join(', ');
      const what = recovery ? 'Fire geri kazanım' : 'Fire kaybı';
      const line = withText(
        { line_type: 'GOLD', pure_gold_grams: wire(fine), weight_grams: wire(fine), millesimal_fineness: 1000 },
        'product_name',
        products,
      );
      out.push({
        account_id: options.systemExpenseAccountId,
        type: recovery ? 'FIRE_RECOVERY' : 'FIRE_LOSS',
        lines: [{ ...line, description: `${options.accountName ?? ''} - ${what} H${options.week.week}/${options.week.year}` }],
      });
    }
  }
  return options.forNextWeek ? out.map((t) => ({ ...t, for_next_week: true })) : out;
}
