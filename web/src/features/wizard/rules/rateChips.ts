// The live figures the grid offers beside its rate cells: a gold rate per fine gram in a currency,
// a currency's rate in the base currency, and the spot price of fine gold.
import { roundHalfUp, toDecimal } from '../../../domain/decimal';
import type { LiveRateFields } from '../../../store/slices/liveRates';

export interface BuySell {
  buying: number;
  selling: number;
}

type Live = Pick<LiveRateFields, 'gramTry' | 'gramTryBuying' | 'gramTrySelling' | 'gramUsd' | 'eurTry'>;

const positive = (v: BuySell | null): BuySell | null => (v && v.buying > 0 && v.selling > 0 && Number.isFinite(v.buying) && Number.isFinite(v.selling) ? v : null);

/**
 * Gold per fine gram in `currency`. `rate` is that currency's buying and selling in TRY (unused for
 * TRY). USD/TRY unknown falls back to the gram prices' own ratio, and only when both are known: a
 * missing dollar gram price would otherwise offer about one dollar per gram.
 */
export function goldRateChips(currency: string, live: Live, rate: BuySell | null): BuySell | null {
  if (live.gramTry === null || !(live.gramTry > 0)) return null;
  const gram = { buying: live.gramTryBuying ?? live.gramTry, selling: live.gramTrySelling ?? live.gramTry };
  if (currency === 'TRY') return positive(gram);
  let against = rate;
  if (!positive(against) && currency === 'USD' && live.gramUsd !== null && live.gramUsd > 0) {
    const usdTry = live.gramTry / live.gramUsd;
    against = { buying: usdTry, selling: usdTry };
  }
  const r = positive(against);
  if (!r) return null;
  return positive({ buying: gram.buying / r.selling, selling: gram.selling / r.buying });
}

/** A currency's rate in the base currency from each one's rate in TRY. */
export function currencyRateChips(currency: string, base: string, rateOf: (code: string) => BuySell | null): BuySell | null {
  if (currency === base) return { buying: 1, selling: 1 };
  const own = currency === 'TRY' ? { buying: 1, selling: 1 } : positive(rateOf(currency));
  if (!own) return null;
  if (base === 'TRY') return own;
  const b = positive(rateOf(base));
  if (!b) return null;
  return positive({ buying: own.buying / b.selling, selling: own.selling / b.buying });
}

/** The live fine-gram price in the base currency; none for bases other than TRY, USD and EUR. */
export function spotPrice(base: string, live: Live): number | null {
  const v =
    base === 'TRY' ? live.gramTry : base === 'USD' ? live.gramUsd : base === 'EUR' && live.gramTry !== null && live.eurTry ? live.gramTry / live.eurTry : null;
  return v !== null && v > 0 && Number.isFinite(v) ? v : null;
}

/** What a chip writes into a rate cell: two decimals with a point. */
export function rateCellText(value: number): string {
  const d = toDecimal(value);
  return d === null ? '' : roundHalfUp(d, 2).toFixed(2);
}
