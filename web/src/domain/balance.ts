import { DECIMAL_ZERO, Decimal, ExactSum, type Numeric, toDecimal, toPlainNumber } from './decimal';
import { compareBalanceUnits } from './units';

/** Figures within ±0.005 of their unit (grams or money) count as settled. */
export const SETTLE_THRESHOLD = new Decimal('0.005');

export type BalanceStatus = 'debtor' | 'creditor' | 'settled';

type Input = Numeric | null | undefined;

function read(value: Input): Decimal {
  return toDecimal(value ?? null) ?? DECIMAL_ZERO;
}

/** Above 0.005 "debtor", below −0.005 "creditor", else "settled". A missing figure is settled. */
export function balanceStatus(value: Input): BalanceStatus {
  // Same ordering argument as for the change sign: binary comparison of a number with the
  // binary 0.005 agrees with comparing their written decimals.
  if (typeof value === 'number') {
    if (!Number.isFinite(value)) return 'settled';
    if (value > 0.005) return 'debtor';
    if (value < -0.005) return 'creditor';
    return 'settled';
  }
  const d = read(value);
  if (d.gt(SETTLE_THRESHOLD)) return 'debtor';
  if (d.lt(SETTLE_THRESHOLD.negated())) return 'creditor';
  return 'settled';
}

/** Whether a figure lies within ±0.005 (left out of displays; a net shown as settled). */
export function isSettled(value: Input): boolean {
  return balanceStatus(value) === 'settled';
}

/** A statement row: debit when the movement is above 0.005, credit (absolute) below −0.005. */
export function debitCredit(amount: Input): { debit: number | null; credit: number | null } {
  const d = read(amount);
  if (d.gt(SETTLE_THRESHOLD)) return { debit: toPlainNumber(d), credit: null };
  if (d.lt(SETTLE_THRESHOLD.negated())) return { debit: null, credit: toPlainNumber(d.abs()) };
  return { debit: null, credit: null };
}

/** The figure from the other party's point of view; 0 stays 0, never −0. */
export function negate(value: number): number {
  return value === 0 ? 0 : -value;
}

/** Exact decimal negation of any figure; 0 stays 0. */
export function negateDecimal(value: Input): Decimal {
  const d = read(value);
  return d.isZero() ? DECIMAL_ZERO : d.negated();
}

/** Keeps the entries whose amount is not settled. */
export function withoutSettled<T>(entries: readonly T[], amountOf: (entry: T) => Input): T[] {
  return entries.filter((e) => !isSettled(amountOf(e)));
}

export interface UnitAmount {
  unit: string;
  amount: Input;
}

export interface UnitTotal {
  unit: string;
  amount: number;
  status: BalanceStatus;
}

/**
 * Sums amounts per balance unit exactly and lists the totals in display order (`GOLD_HAS`, `TRY`,
 * `USD`, `EUR`, then the rest). `negated` turns stored company-side figures into what screens show.
 */
export function totalsByUnit(
  entries: Iterable<UnitAmount>,
  options: { negated?: boolean; dropSettled?: boolean } = {},
): UnitTotal[] {
  const sums = new Map<string, ExactSum>();
  for (const e of entries) {
    const raw = e.amount;
    const amount = typeof raw === 'number' ? (Number.isFinite(raw) ? raw : null) : toDecimal(raw ?? null);
    if (amount === null) continue;
    let sum = sums.get(e.unit);
    if (!sum) sums.set(e.unit, (sum = new ExactSum()));
    sum.add(amount);
  }
  const out: UnitTotal[] = [];
  for (const [unit, exact] of sums) {
    const sum = exact.value();
    const shown = options.negated ? negateDecimal(sum) : sum;
    const status = balanceStatus(shown);
    if (options.dropSettled && status === 'settled') continue;
    out.push({ unit, amount: toPlainNumber(shown), status });
  }
  return out.sort((a, b) => compareBalanceUnits(a.unit, b.unit) || (a.unit < b.unit ? -1 : a.unit > b.unit ? 1 : 0));
}
