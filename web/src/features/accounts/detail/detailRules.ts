// Pure rules of the account detail: its balance cards, the inter-company cards, what the print
// button prints, and when the first-transaction tour starts.
import { formatNumber } from '../../../domain/numberFormat';
import type { AccountBalance, BalanceSnapshot } from '../../../domain/records';
import { orderCurrencies } from '../../../domain/units';

export type CardColour = 'gold' | 'green' | 'blue' | 'purple' | 'violet' | 'indigo' | 'orange' | 'slate';
export type CardTone = 'positive' | 'negative' | 'muted';

export interface BalanceCard {
  unit: string;
  value: number;
  text: string;
  tone: CardTone;
  colour: CardColour;
  /** "receivable" reads creditor, any other direction debtor; none without a direction. */
  side: 'creditor' | 'debtor' | null;
}

const FIXED_COLOURS: Readonly<Record<string, CardColour>> = { TRY: 'green', USD: 'blue', EUR: 'purple' };
const FURTHER_COLOURS: readonly CardColour[] = ['violet', 'indigo', 'orange', 'slate', 'green', 'blue', 'purple'];

const numberOf = (v: unknown): number => {
  const n = typeof v === 'number' ? v : typeof v === 'string' ? Number(v) : NaN;
  return Number.isFinite(n) ? n : 0;
};

/** −balance, with anything within 0.005 shown as 0. */
function shown(balance: unknown): number {
  const n = -numberOf(balance);
  return Math.abs(n) <= 0.005 ? 0 : n;
}

function card(unit: string, snapshot: BalanceSnapshot | undefined, colour: CardColour): BalanceCard {
  const value = shown(snapshot?.balance);
  const direction = snapshot?.direction;
  return {
    unit,
    value,
    text: formatNumber(value, 2),
    tone: value > 0 ? 'positive' : value < 0 ? 'negative' : 'muted',
    colour,
    side: direction && direction !== 'none' ? (direction === 'receivable' ? 'creditor' : 'debtor') : null,
  };
}

/**
 * Gold first; then the currencies among the non-zero snapshots together with the base currency,
 * TRY, USD and EUR, in the currency order.
 */
export function balanceCards(snapshots: readonly BalanceSnapshot[], baseCurrency: string): BalanceCard[] {
  const byUnit = new Map(snapshots.map((s) => [s.unit, s]));
  const nonZero = snapshots.filter((s) => s.unit !== 'GOLD_HAS' && shown(s.balance) !== 0).map((s) => s.unit);
  const currencies = orderCurrencies([...nonZero, baseCurrency, 'TRY', 'USD', 'EUR'], baseCurrency);
  let further = 0;
  const cards = [card('GOLD_HAS', byUnit.get('GOLD_HAS'), 'gold')];
  for (const unit of currencies) {
    const colour = FIXED_COLOURS[unit] ?? FURTHER_COLOURS[further++ % FURTHER_COLOURS.length]!;
    cards.push(card(unit, byUnit.get(unit), colour));
  }
  return cards;
}

export interface IntercompanyCards {
  net: { value: number; inText: string; outText: string };
  profit: { value: number; profitText: string; lossText: string };
}

export function intercompanyCards(balance: AccountBalance | undefined): IntercompanyCards {
  const s = balance?.intercompany_summary;
  const profit = numberOf(s?.profit);
  const loss = numberOf(s?.loss);
  return {
    net: { value: numberOf(s?.net), inText: formatNumber(numberOf(s?.total_in), 2), outText: formatNumber(numberOf(s?.total_out), 2) },
    profit: { value: profit - loss, profitText: formatNumber(profit, 2), lossText: formatNumber(loss, 2) },
  };
}

/** A signed gram figure: green above, red below, muted within 0.005. */
export function signedGrams(value: number): { text: string; tone: CardTone } {
  if (Math.abs(value) <= 0.005) return { text: formatNumber(0, 2), tone: 'muted' };
  return { text: (value > 0 ? '+' : '') + formatNumber(value, 2), tone: value > 0 ? 'positive' : 'negative' };
}

/** The selected transactions shown on the loaded page, in the page's order. */
export function selectedOnPage<T extends { id: string }>(records: readonly T[], selected: readonly string[]): T[] {
  const on = new Set(selected);
  return records.filter((r) => on.has(r.id));
}

/** Whether a save recorded for this account should start the first-transaction tour. */
export function startsFirstTransactionTour(
  saved: { nonce: number; account_id?: unknown; accountId?: unknown } | null,
  accountId: string,
  handledNonce: number | null,
  totalBefore: number | null,
): boolean {
  if (!saved || saved.nonce === handledNonce || totalBefore !== 0) return false;
  return saved.account_id === accountId || saved.accountId === accountId;
}

const rowText = (v: unknown): string => {
  if (typeof v === 'number') return Number.isFinite(v) && v !== 0 ? String(v) : '';
  return typeof v === 'string' ? v.trim() : '';
};

/** A mirrored partner row laid over an empty row of the wizard's grid. */
export function mirrorRowToWizardRow<R extends { productName: string; description: string }>(
  empty: R,
  row: Readonly<Record<string, unknown>>,
): R {
  const out: Record<string, unknown> = { ...empty, productName: rowText(row.product_name), description: rowText(row.description) };
  if (row.line_type === 'GOLD' || row.line_type === undefined) {
    out.weightGrams = rowText(row.weight_grams);
    out.millesimal = rowText(row.millesimal_fineness);
    out.quantity = rowText(row.quantity);
    if (row.labor_mode === 'cm' || row.labor_mode === 'millesimal') {
      out.laborMode = row.labor_mode;
      out.laborValue = rowText(row.labor_rate);
    }
  } else if (row.line_type === 'CASH') {
    out.amountTl = rowText(row.amount);
  } else if (row.line_type === 'FOREX') {
    out.currency = rowText(row.forex_currency);
    out.amountForex = rowText(row.amount);
  }
  return out as R;
}
