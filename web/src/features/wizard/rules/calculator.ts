// The grid's calculator: cash to fine grams, and what is left of an account's fine-gold debt after
// the rows on the screen, with the gross weight to put on the scale for a target.
import { Decimal, roundHalfUp } from '../../../domain/decimal';
import type { BalanceSnapshot } from '../../../domain/records';
import { gramsForAmount, remainder } from '../../../domain/units';
import { figure, isRowBlank, rowFineGrams, rowLaborGrams, type EntryRow } from './entryRow';

/** Fine grams an amount buys at a rate per fine gram, three decimals; 0 without both. */
export function cashToGram(amount: string, rate: string): number {
  return gramsForAmount(figure(amount).toFixed(), figure(rate).toFixed());
}

/** The weight written into a row from a calculator result: two decimals. */
export function weightText(grams: number): string {
  return roundHalfUp(new Decimal(grams), 2).toFixed(2);
}

const RECEIVED = new Set(['GOLD_RECEIVED', 'GOLD_RECEIVED_SCRAP', 'GOLD_RETURN_RECEIVED', 'CASH_TO_GOLD', 'FOREX_TO_GOLD', 'SPOT_BUY']);
const GIVEN = new Set(['GOLD_GIVEN', 'GOLD_GIVEN_SCRAP', 'GOLD_RETURN_GIVEN', 'GOLD_TO_CASH', 'GOLD_TO_FOREX', 'SPOT_SELL']);

/** The account's fine-gold debt (its GOLD_HAS balance, turned round) less the gold of the rows, three decimals. */
export function remainingDebt(snapshots: readonly BalanceSnapshot[], rows: readonly EntryRow[]): number {
  const has = snapshots.find((s) => s.unit === 'GOLD_HAS');
  const opening = has ? figure(String(has.balance)).negated() : new Decimal(0);
  let entered = new Decimal(0);
  for (const row of rows) {
    const sign = RECEIVED.has(row.txType) ? 1 : GIVEN.has(row.txType) ? -1 : 0;
    if (sign !== 0) entered = entered.plus(rowFineGrams(row).plus(rowLaborGrams(row)).times(sign));
  }
  return remainder(opening.isZero() ? '0' : opening.toFixed(), entered.toFixed());
}

/** Gross grams to weigh for a fine target at a millesimal, three decimals; 0 unless both are usable. */
export function grossToWeigh(target: string, millesimal: string): number {
  const t = figure(target);
  const m = figure(millesimal);
  if (!t.gt(0) || !m.gt(0) || m.gt(1000)) return 0;
  return roundHalfUp(t.times(1000).dividedBy(m), 3).toNumber();
}

/** The row a calculator writes into: the last blank row, or -1 when a new one is needed. */
export function activeRowIndex(rows: readonly EntryRow[]): number {
  for (let i = rows.length - 1; i >= 0; i--) if (isRowBlank(rows[i] as EntryRow)) return i;
  return -1;
}
