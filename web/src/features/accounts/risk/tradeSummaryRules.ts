// What the trade summary row of an account shows.
import type { LegacyTrade, Tier, TradeSummary } from '../../../domain/records';

const num = (v: unknown): number => {
  const n = typeof v === 'number' ? v : typeof v === 'string' ? Number(v) : NaN;
  return Number.isFinite(n) ? n : 0;
};

export const TIER_KEYS: Readonly<Record<Tier, string>> = {
  bronze: 'common:tierBronze',
  silver: 'common:tierSilver',
  gold: 'common:tierGold',
  platinum: 'common:tierPlatinum',
};

/** Workshops, expense and inter-company accounts have no trade summary. */
export function hasTradeSummary(type: string): boolean {
  return !['WORKSHOP', 'EXPENSE', 'BRANCH', 'HEADQUARTERS'].includes(type);
}

/** A stored prior period counts when anything in it is set. */
export function hasPriorRecord(legacy: LegacyTrade | null | undefined): legacy is LegacyTrade {
  if (!legacy) return false;
  const figures = [legacy.prev_labor_has_grams, legacy.prev_labor_tl, legacy.prev_trade_volume_has_grams, legacy.prev_trade_volume_tl, legacy.prev_tx_count];
  return !!legacy.as_of_date || (legacy.note ?? '').trim() !== '' || figures.some((f) => num(f) !== 0);
}

export interface TradeCardsView {
  /** The net labour, volume and scorecard cards: only after a first transaction. */
  trade: {
    laborNet: number;
    laborNetNegative: boolean;
    laborIn: number;
    laborOut: number;
    volume: number;
    goldIn: number;
    goldOut: number;
    tier: Tier | null;
    tierScore: number | null;
    txCount: number;
    firstAt: string | null;
    lastAt: string | null;
  } | null;
  prior: {
    txCount: number;
    laborGrams: number;
    laborCash: number;
    volumeGrams: number;
    asOfDate: string | null;
  } | null;
}

/** Null when there is nothing to show: no transaction and no prior period. */
export function tradeCardsView(summary: TradeSummary | null | undefined, legacy: LegacyTrade | null | undefined): TradeCardsView | null {
  const txCount = num(summary?.tx_count);
  const prior = hasPriorRecord(legacy)
    ? {
        txCount: num(legacy.prev_tx_count),
        laborGrams: num(legacy.prev_labor_has_grams),
        laborCash: num(legacy.prev_labor_tl),
        volumeGrams: num(legacy.prev_trade_volume_has_grams),
        asOfDate: legacy.as_of_date ? legacy.as_of_date.slice(0, 10) : null,
      }
    : null;
  if (txCount <= 0 && !prior) return null;
  const trade =
    summary && txCount > 0
      ? {
          laborNet: num(summary.labor_has_net),
          laborNetNegative: num(summary.labor_has_net) < 0,
          laborIn: num(summary.labor_has_in),
          laborOut: num(summary.labor_has_out),
          volume: num(summary.gold_in) + num(summary.gold_out),
          goldIn: num(summary.gold_in),
          goldOut: num(summary.gold_out),
          tier: summary.tier ?? null,
          tierScore: typeof summary.tier_score === 'number' ? summary.tier_score : null,
          txCount,
          firstAt: summary.first_tx_at ?? null,
          lastAt: summary.last_tx_at ?? null,
        }
      : null;
  return { trade, prior };
}

/** "05.03.25": day, month and two-digit year; "—" for none. */
export function shortDayText(instant: string | null | undefined, timeZone?: string): string {
  if (!instant) return '—';
  const d = new Date(instant);
  if (Number.isNaN(d.getTime())) return '—';
  return new Intl.DateTimeFormat('tr-TR', { day: '2-digit', month: '2-digit', year: '2-digit', ...(timeZone ? { timeZone } : {}) }).format(d);
}
