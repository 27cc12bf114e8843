// The figures of a transaction row: what each column shows, the row's direction and the order of
// the loaded page. Pure, so that the table is a plain mapping of these.
import { DECIMAL_ZERO, type Decimal, roundHalfUp, toDecimal, toPlainNumber } from '../../../domain/decimal';
import type { Amount, TransactionLine, TransactionRecord } from '../../../domain/transaction';

const read = (value: Amount | null | undefined): Decimal | null => toDecimal(value ?? null);

function sum(values: Iterable<Decimal | null>): Decimal {
  let total = DECIMAL_ZERO;
  for (const v of values) if (v) total = total.plus(v);
  return total;
}

const linesOf = (tx: Pick<TransactionRecord, 'lines'>, kind: TransactionLine['line_type']) =>
  (tx.lines ?? []).filter((l) => l.line_type === kind);

/** Fine grams of a gold line: its own figure, else weight × fineness / 1000, else the weight. */
export function lineFine(line: TransactionLine): Decimal {
  const pure = read(line.pure_gold_grams);
  if (pure) return pure;
  const weight = read(line.weight_grams);
  const fineness = read(line.millesimal_fineness);
  if (weight && fineness) return weight.times(fineness).dividedBy(1000);
  return weight ?? DECIMAL_ZERO;
}

/** The labour accruals of a gold line: children of type LABOR_ACCRUAL whose parent is the line. */
export function accrualsOf(tx: TransactionRecord, lineId: string): TransactionRecord[] {
  return (tx.children ?? []).filter((c) => c.type === 'LABOR_ACCRUAL' && c.parent_tx_line_id === lineId);
}

function laborOf(accruals: readonly TransactionRecord[]): Decimal {
  return sum(accruals.flatMap((c) => linesOf(c, 'GOLD').map((l) => read(l.pure_gold_grams))));
}

export type AmountCell =
  | { kind: 'grams'; value: number }
  | { kind: 'forex'; value: number; currency: string }
  | { kind: 'cash'; value: number }
  | null;

/** "Miktar": gold weights (fine where no weight), else the first forex amount, else the cash sum. */
export function amountCell(tx: TransactionRecord): AmountCell {
  const gold = linesOf(tx, 'GOLD');
  if (gold.length > 0) {
    return { kind: 'grams', value: toPlainNumber(sum(gold.map((l) => read(l.weight_grams) ?? read(l.pure_gold_grams)))) };
  }
  const forex = linesOf(tx, 'FOREX');
  if (forex.length > 0) {
    const first = forex[0]!;
    return { kind: 'forex', value: toPlainNumber(read(first.amount_forex) ?? DECIMAL_ZERO), currency: first.forex_currency ?? '' };
  }
  const cash = linesOf(tx, 'CASH');
  if (cash.length > 0) return { kind: 'cash', value: toPlainNumber(sum(cash.map((l) => read(l.amount_tl)))) };
  return null;
}

/** "Has (g)": the fine grams of the gold lines; null ("—") without gold lines. */
export function fineCell(tx: TransactionRecord): number | null {
  const gold = linesOf(tx, 'GOLD');
  return gold.length === 0 ? null : toPlainNumber(sum(gold.map(lineFine)));
}

function laborSum(tx: TransactionRecord): Decimal {
  if (tx.parent_id) return DECIMAL_ZERO;
  return laborOf((tx.children ?? []).filter((c) => c.type === 'LABOR_ACCRUAL'));
}

/** "Toplam İşçilik": the fine grams of the labour accruals; null for a child record or nothing above 0. */
export function laborCell(tx: TransactionRecord): number | null {
  const labor = laborSum(tx);
  return labor.gt(0) ? toPlainNumber(labor) : null;
}

const TOTAL_FINE_DASH = 0.0005;

/** "Toplam Has (g)": fine + labour; null when not above 0.0005. */
export function totalFineCell(tx: TransactionRecord): number | null {
  const gold = linesOf(tx, 'GOLD');
  const total = sum(gold.map(lineFine)).plus(laborSum(tx));
  return total.gt(TOTAL_FINE_DASH) ? toPlainNumber(total) : null;
}

export interface BalanceCell {
  /** −gold_grams in two decimals; 0 within ±0.001. */
  value: number;
  tone: 'positive' | 'negative';
}

/** "Bakiye (g)" of a locked list: the account's gold after the record, from the account's side. */
export function balanceCell(tx: TransactionRecord): BalanceCell {
  const stored = read(tx.balance_after?.gold_grams) ?? DECIMAL_ZERO;
  const v = toPlainNumber(roundHalfUp(stored.negated(), 2));
  if (Math.abs(v) <= 0.001) return { value: 0, tone: 'positive' };
  return { value: v, tone: v >= 0 ? 'positive' : 'negative' };
}

export type RowDirection = 'in' | 'out' | null;

const WITHOUT_DIRECTION = new Set([
  'CASH_TO_GOLD', 'GOLD_TO_CASH', 'FOREX_TO_BASE', 'BASE_TO_FOREX', 'FOREX_TO_TRY', 'TRY_TO_FOREX', 'SPOT_BUY', 'SPOT_SELL',
]);
const ALWAYS_IN = new Set(['FIRE_RECOVERY', 'EXPENSE_GAIN']);

function directionBy(lines: readonly TransactionLine[], amount: (l: TransactionLine) => Decimal): RowDirection {
  const of = (d: TransactionLine['direction']) => sum(lines.filter((l) => l.direction === d).map(amount));
  return of('IN').gte(of('OUT')) ? 'in' : 'out';
}

/** Whether a row reads as gold (or money) coming in or going out, for its tint. */
export function rowDirection(tx: TransactionRecord): RowDirection {
  if (WITHOUT_DIRECTION.has(tx.type)) return null;
  if (ALWAYS_IN.has(tx.type)) return 'in';
  const gold = linesOf(tx, 'GOLD');
  if (gold.length > 0) return directionBy(gold, lineFine);
  const forex = linesOf(tx, 'FOREX');
  if (forex.length > 0) return directionBy(forex, (l) => read(l.amount_forex) ?? DECIMAL_ZERO);
  const cash = linesOf(tx, 'CASH');
  if (cash.length > 0) return directionBy(cash, (l) => read(l.amount_tl) ?? DECIMAL_ZERO);
  return null;
}

/** Document numbers ascending; a record without one after every numbered record. */
export function compareDocumentNo(a: Pick<TransactionRecord, 'document_no'>, b: Pick<TransactionRecord, 'document_no'>): number {
  const x = a.document_no;
  const y = b.document_no;
  if (x === null || x === undefined) return y === null || y === undefined ? 0 : 1;
  if (y === null || y === undefined) return -1;
  return x - y;
}

export const SORTABLE_COLUMNS = ['documentNo', 'dateTime', 'account', 'type', 'count', 'fine', 'labor', 'totalFine'] as const;
export type SortableColumn = (typeof SORTABLE_COLUMNS)[number];

export interface SortEntry {
  id: string;
  desc: boolean;
}

const collator = new Intl.Collator('tr-TR');
const byNumber = (f: (tx: TransactionRecord) => number | null) => (a: TransactionRecord, b: TransactionRecord) =>
  (f(a) ?? 0) - (f(b) ?? 0);

/**
 * The loaded page in the order of the first sorting entry; without one the service's order stands.
 * `typeLabel` gives the badge text the type column sorts by.
 */
export function sortPage(
  rows: readonly TransactionRecord[],
  sorting: readonly SortEntry[],
  typeLabel: (code: string) => string,
): readonly TransactionRecord[] {
  const entry = sorting[0];
  if (!entry) return rows;
  const compare: Record<SortableColumn, (a: TransactionRecord, b: TransactionRecord) => number> = {
    documentNo: compareDocumentNo,
    dateTime: (a, b) => Date.parse(a.created_at) - Date.parse(b.created_at),
    account: (a, b) => collator.compare(a.account_name ?? '', b.account_name ?? ''),
    type: (a, b) => collator.compare(typeLabel(a.type), typeLabel(b.type)),
    count: byNumber((tx) => tx.lines?.length ?? 0),
    fine: byNumber(fineCell),
    labor: byNumber(laborCell),
    totalFine: byNumber(totalFineCell),
  };
  const cmp = compare[entry.id as SortableColumn];
  if (!cmp) return rows;
  return [...rows].sort((a, b) => (entry.desc ? -cmp(a, b) : cmp(a, b)));
}

/** The next sorting after a click on a column head: ascending, descending, then none. */
export function nextSorting(current: readonly SortEntry[], column: string): SortEntry[] {
  const entry = current[0];
  if (!entry || entry.id !== column) return [{ id: column, desc: false }];
  return entry.desc ? [] : [{ id: column, desc: true }];
}
