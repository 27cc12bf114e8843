// Balances printed on receipts, worked out from the transactions' own lines.
import type { BalanceAfter, TransactionRecord } from '../../../domain/transaction';
import { num } from './markup';
import type { UnitBalance } from './transactionReceipt';

const REVERSED_TYPES = new Set(['FIRE_RECOVERY', 'EXPENSE_GAIN']);

type EffectRecord = Pick<TransactionRecord, 'type' | 'lines'> & {
  id?: string;
  parent_id?: string | null;
  children?: EffectRecord[] | undefined;
};

/** How much a line moves its unit: IN adds, OUT takes away (the other way round for gains). */
function add_line_effects(tx: EffectRecord, baseCurrency: string, out: Map<string, number>, goldFallback: boolean): void {
  const sign = REVERSED_TYPES.has(tx.type) ? -1 : 1;
  for (const line of tx.lines ?? []) {
    const dir = (line.direction === 'OUT' ? -1 : 1) * sign;
    let unit: string | null = null;
    let amount: number | null = null;
    if (line.line_type === 'GOLD') {
      unit = 'GOLD_HAS';
      amount = num(line.pure_gold_grams);
      if (amount === null && goldFallback) {
        const weight = num(line.weight_grams);
        const fineness = num(line.millesimal_fineness);
        amount = weight !== null && fineness !== null ? (weight * fineness) / 1000 : weight;
      }
    } else if (line.line_type === 'CASH') {
      unit = baseCurrency;
      amount = num(line.amount_tl);
    } else if (line.line_type === 'FOREX' && line.forex_currency) {
      unit = line.forex_currency;
      amount = num(line.amount_forex);
    }
    if (unit !== null && amount !== null) out.set(unit, (out.get(unit) ?? 0) + dir * amount);
  }
  for (const child of tx.children ?? []) add_line_effects(child, baseCurrency, out, goldFallback);
}

/** A transaction's effect on each unit, its children's lines counted under their own types. */
export function effects_of(tx: EffectRecord, baseCurrency: string, goldFallback = true): Map<string, number> {
  const out = new Map<string, number>();
  add_line_effects(tx, baseCurrency, out, goldFallback);
  return out;
}

/** A `balance_after`-shaped record as balances by unit. */
export function balances_of(b: BalanceAfter | null | undefined, baseCurrency: string): Map<string, number> {
  const out = new Map<string, number>();
  if (!b) return out;
  const put = (unit: string, value: unknown) => {
    const n = num(value as never);
    if (n !== null) out.set(unit, n);
  };
  put('GOLD_HAS', b.gold_grams);
  put(baseCurrency, b.cash_tl);
  for (const [code, value] of Object.entries(b.cash_by_forex ?? {})) if (code !== baseCurrency) put(code, value);
  if (!out.has('USD') && baseCurrency !== 'USD') put('USD', b.cash_usd);
  if (!out.has('EUR') && baseCurrency !== 'EUR') put('EUR', b.cash_eur);
  return out;
}

export interface ReceiptBalances {
  prev_balance: UnitBalance[];
  next_balance: UnitBalance[];
}

/**
 * What each row of a list page moves. The list shows a transaction's children as rows of their own
 * too; a transaction and its children move the balance together, so a child whose parent is on the
 * page counts with its parent and not again by itself.
 */
function page_effects(page: readonly EffectRecord[], baseCurrency: string): Map<string, number>[] {
  const ids = new Set(page.map((r) => r.id));
  return page.map((row) => {
    if (row.parent_id && ids.has(row.parent_id)) return new Map();
    const nested = new Set((row.children ?? []).map((c) => c.id));
    const loose = page.filter((c) => c.parent_id === row.id && !nested.has(c.id));
    return effects_of({ ...row, children: [...(row.children ?? []), ...loose] }, baseCurrency);
  });
}

/**
 * The balances before and after one transaction of an account's list page (newest first).
 * `balanceBeforePage` is the account's balance at the top of the page, after its newest
 * transaction; walking down from there, each row's effects are taken away until the receipt's row.
 */
export function list_receipt_balances(
  page: readonly EffectRecord[],
  index: number,
  balanceBeforePage: BalanceAfter | null | undefined,
  snapshots: readonly UnitBalance[],
  baseCurrency: string,
): ReceiptBalances {
  const tx = page[index];
  if (!balanceBeforePage || !tx) return { prev_balance: [], next_balance: [] };
  const start = balances_of(balanceBeforePage, baseCurrency);
  const effects = page_effects(page, baseCurrency);
  // A child row shows its family's balance, wherever the list put it beside its parent.
  const parentAt = tx.parent_id ? page.findIndex((r) => r.id === tx.parent_id) : -1;
  const top = parentAt >= 0 ? Math.min(index, parentAt) : index;
  const after = new Map(start);
  for (let i = 0; i < top; i += 1) {
    for (const [unit, e] of effects[i]!) after.set(unit, (after.get(unit) ?? 0) - e);
  }
  // A child row's own lines; a transaction's with its children.
  const own = effects[index]!.size > 0 ? effects[index]! : effects_of({ ...tx, children: [] }, baseCurrency);
  const snapshot = new Map(snapshots.map((s) => [s.unit, s.balance]));
  const units = new Set(['GOLD_HAS', baseCurrency, ...start.keys(), ...snapshot.keys()]);
  const prev: UnitBalance[] = [];
  const next: UnitBalance[] = [];
  for (const unit of units) {
    const touched = own.has(unit);
    let a = after.get(unit) ?? 0;
    let b = a - (own.get(unit) ?? 0);
    if (!touched && snapshot.has(unit)) a = b = snapshot.get(unit)!;
    const always = unit === 'GOLD_HAS' || unit === baseCurrency;
    if (!always && !touched && Math.abs(a) <= 0.005 && Math.abs(b) <= 0.005) continue;
    prev.push({ unit, balance: b });
    next.push({ unit, balance: a });
  }
  return { prev_balance: prev, next_balance: next };
}
