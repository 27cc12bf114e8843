// The owner's ledger against the craftsman's own records, week by week: entries of both sides,
// their pairing, and the totals per kind.
import { calendarDateOf, toDateText } from '../../../domain/calendarDate';
import { Decimal, readDecimalOrZero, toDecimal } from '../../../domain/decimal';
import type { Movement, MovementType } from '../../../domain/records';
import type { TransactionRecord } from '../../../domain/transaction';
import { movementFine } from './workshopRules';

export type ComparedType = 'DEPOSIT' | 'OUTPUT' | 'FIRE_LOSS';
export const COMPARED_TYPES: readonly ComparedType[] = ['DEPOSIT', 'OUTPUT', 'FIRE_LOSS'];

export interface Entry {
  key: string;
  type: MovementType;
  direction: 'IN' | 'OUT';
  fine: Decimal;
  weight: Decimal;
  fineness: Decimal | null;
  product: string;
  quantity: number | null;
  notes: string | null;
  createdAt: string;
}

const OWNER_TYPES: Record<string, ComparedType> = {
  GOLD_GIVEN: 'DEPOSIT',
  WORKSHOP_DEPOSIT: 'DEPOSIT',
  GOLD_RECEIVED: 'OUTPUT',
  WORKSHOP_OUTPUT: 'OUTPUT',
  WORKSHOP_FIRE_LOSS: 'FIRE_LOSS',
};

/** One entry per gold line with a weight of the owner's workshop transactions. */
export function ownerEntries(transactions: readonly (TransactionRecord & { notes?: string | null })[]): Entry[] {
  const out: Entry[] = [];
  for (const tx of transactions) {
    const type = OWNER_TYPES[tx.type];
    if (!type) continue;
    for (const line of tx.lines) {
      const weight = readDecimalOrZero(line.weight_grams);
      if (line.line_type !== 'GOLD' || !weight.gt(0)) continue;
      const fineness = toDecimal(line.millesimal_fineness);
      const fine = toDecimal(line.pure_gold_grams) ?? (fineness ? weight.times(fineness).div(1000) : weight);
      out.push({
        key: `o:${tx.id}:${line.id}`,
        type,
        direction: type === 'DEPOSIT' ? 'IN' : 'OUT',
        fine,
        weight,
        fineness: fineness && !fineness.isZero() ? fineness : null,
        product: line.product_name ?? '',
        quantity: line.quantity ?? null,
        notes: tx.notes ?? null,
        createdAt: tx.created_at,
      });
    }
  }
  return out;
}

export function craftsmanEntries(movements: readonly Movement[]): Entry[] {
  return movements.map((m) => ({
    key: `c:${m.id}`,
    type: m.type,
    direction: m.direction,
    fine: movementFine(m),
    weight: readDecimalOrZero(m.weight_grams),
    fineness: toDecimal(m.millesimal_fineness),
    product: m.product_name ?? '',
    quantity: m.quantity,
    notes: m.notes,
    createdAt: m.created_at,
  }));
}

export type MatchStatus = 'matched' | 'matched_week' | 'amount_mismatch' | 'owner_only' | 'craftsman_only';

export interface MatchResult {
  status: MatchStatus;
  owner: Entry | null;
  craftsman: Entry | null;
}

const TOLERANCE = new Decimal('0.01');

/**
 * Pairs the owner's entries with the craftsman's, in order: the same fine grams (within 0.01) on
 * the same calendar day of the company zone first, else the same grams on another day, else the
 * nearest amount; each craftsman entry is used once.
 */
export function matchEntries(owner: readonly Entry[], craftsman: readonly Entry[], timeZone: string): MatchResult[] {
  const day = (e: Entry) => toDateText(calendarDateOf(new Date(e.createdAt), timeZone));
  const used = new Set<string>();
  const results: MatchResult[] = [];
  for (const o of owner.filter((e) => COMPARED_TYPES.includes(e.type as ComparedType))) {
    let week: Entry | null = null;
    let nearest: { e: Entry; diff: Decimal } | null = null;
    let same: Entry | null = null;
    for (const c of craftsman) {
      if (c.type !== o.type || used.has(c.key)) continue;
      const diff = o.fine.minus(c.fine).abs();
      if (diff.lt(TOLERANCE)) {
        if (day(o) === day(c)) {
          same = c;
          break;
        }
        week ??= c;
      } else if (!week && (!nearest || diff.lt(nearest.diff))) {
        nearest = { e: c, diff };
      }
    }
    const chosen = same ?? week ?? nearest?.e ?? null;
    if (chosen) used.add(chosen.key);
    const status: MatchStatus = same ? 'matched' : week ? 'matched_week' : nearest ? 'amount_mismatch' : 'owner_only';
    results.push({ status, owner: o, craftsman: chosen });
  }
  for (const c of craftsman) if (!used.has(c.key)) results.push({ status: 'craftsman_only', owner: null, craftsman: c });
  const when = (r: MatchResult) => (r.owner ?? r.craftsman)!.createdAt;
  return results.sort((a, b) => (when(a) < when(b) ? 1 : when(a) > when(b) ? -1 : 0));
}

/** Differences the owner should look at: neither matched nor matched in the week. */
export function differenceCount(results: readonly MatchResult[]): number {
  return results.filter((r) => r.status !== 'matched' && r.status !== 'matched_week').length;
}

export interface TypeTotals {
  owner: Decimal;
  craftsman: Decimal;
  difference: Decimal;
  /** |difference| ÷ owner total × 100; 0 without an owner total. */
  percent: Decimal;
  matches: boolean;
}

export function typeTotals(owner: readonly Entry[], craftsman: readonly Entry[], type: ComparedType): TypeTotals {
  const sum = (es: readonly Entry[]) => es.filter((e) => e.type === type).reduce((s, e) => s.plus(e.fine), new Decimal(0));
  const o = sum(owner);
  const c = sum(craftsman);
  const difference = o.minus(c);
  return {
    owner: o,
    craftsman: c,
    difference,
    percent: o.isZero() ? new Decimal(0) : difference.abs().div(o).times(100),
    matches: difference.abs().lt(TOLERANCE),
  };
}

/** What the workshop should hold by the week's own figures, and whether the record differs. */
export function remainingCheck(b: { remaining_pure_grams: unknown; given_pure_grams: unknown; carry_forward_pure_grams: unknown; received_pure_grams: unknown } | null): {
  recorded: Decimal;
  computed: Decimal;
  differs: boolean;
} {
  const r = (v: unknown) => readDecimalOrZero(v as string);
  const recorded = b ? r(b.remaining_pure_grams) : new Decimal(0);
  const computed = b ? r(b.given_pure_grams).plus(r(b.carry_forward_pure_grams)).minus(r(b.received_pure_grams)) : new Decimal(0);
  return { recorded, computed, differs: recorded.minus(computed).abs().gte(TOLERANCE) };
}
