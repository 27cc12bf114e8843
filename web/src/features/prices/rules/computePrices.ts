/** Exchange tickers to prices per gram in the display currency, with premiums and spreads. */
import type { LiveRateFields } from '../../../store/slices/liveRates';

export const TROY_OUNCE_GRAMS = 31.1035;
export const DEFAULT_PREMIUM_GRAM_PCT = 0.35;
export const DEFAULT_PREMIUM_AYAR22_PCT = 0.82;

/** The last price and change percent of each ticker, shared by the window. */
export interface RawPrices {
  paxgUsdt: number | null;
  paxgPct: number;
  usdtTry: number | null;
  usdtTryPct: number;
  usdtUsd: number | null;
  usdtUsdPct: number;
  xagUsdt: number | null;
  xagPct: number;
  eurUsdt: number | null;
  eurUsdtPct: number;
  connected: boolean;
}

export const INITIAL_RAW_PRICES: RawPrices = {
  paxgUsdt: null,
  paxgPct: 0,
  usdtTry: null,
  usdtTryPct: 0,
  usdtUsd: null,
  usdtUsdPct: 0,
  xagUsdt: null,
  xagPct: 0,
  eurUsdt: null,
  eurUsdtPct: 0,
  connected: false,
};

export type PriceKey = 'has' | 'gram' | 'ons' | 'ayar22' | 'ayar14' | 'usd' | 'eur' | 'silver';
export type DisplayCurrency = 'TRY' | 'USD' | 'EUR';

export interface PriceRow {
  key: PriceKey;
  kind: 'gold' | 'fx' | 'silver';
  primary: boolean;
  currency: DisplayCurrency;
  symbol: string;
  mid: number | null;
  buying: number | null;
  selling: number | null;
  changePct: number;
}

export interface ComputedPrices {
  rows: PriceRow[];
  slice: LiveRateFields;
  headline: { price: number | null; changePct: number };
}

const SYMBOLS: Record<DisplayCurrency, string> = { TRY: '₺', USD: '$', EUR: '€' };

/** A stored percentage: a number or numeric text; anything else is not stored. */
function pct(prefs: Record<string, unknown>, key: string): number | null {
  const v = prefs[key];
  const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : NaN;
  return Number.isFinite(n) ? n : null;
}

export function combineChanges(a: number, b: number): number {
  return ((1 + a / 100) * (1 + b / 100) - 1) * 100;
}

const times = (a: number | null, b: number | null) => (a === null || b === null ? null : a * b);

/** USD→TRY: through the dollar's own USDT rate when that is sane, else USDT→TRY as it is. */
export function usdToTry(raw: RawPrices): number | null {
  if (raw.usdtTry !== null && raw.usdtUsd !== null && raw.usdtUsd > 0.9 && raw.usdtUsd < 1.1) return raw.usdtTry / raw.usdtUsd;
  return raw.usdtTry;
}

export function displayCurrency(base: string | null | undefined): DisplayCurrency {
  return base === 'USD' ? 'USD' : base === 'EUR' ? 'EUR' : 'TRY';
}

export function computePrices(raw: RawPrices, prefs: Record<string, unknown>, baseCurrency: string | null | undefined): ComputedPrices {
  const usdTry = usdToTry(raw);
  const display = displayCurrency(baseCurrency);
  const factor = display === 'USD' ? 1 : display === 'EUR' ? (raw.eurUsdt !== null ? 1 / raw.eurUsdt : null) : usdTry;
  const ownChange = display === 'USD' ? 0 : display === 'EUR' ? (1 / (1 + raw.eurUsdtPct / 100) - 1) * 100 : raw.usdtTryPct;

  const gramUsd = raw.paxgUsdt === null ? null : raw.paxgUsdt / TROY_OUNCE_GRAMS;
  const silverGramUsd = raw.xagUsdt === null ? null : raw.xagUsdt / TROY_OUNCE_GRAMS;
  const hasMid = times(gramUsd, factor);
  const gramPremium = pct(prefs, 'market_premium_gram_pct') ?? DEFAULT_PREMIUM_GRAM_PCT;
  const ayar22Premium = pct(prefs, 'market_premium_ayar22_pct') ?? DEFAULT_PREMIUM_AYAR22_PCT;
  const goldChange = combineChanges(raw.paxgPct, ownChange);

  const spread = (name: string) => ({ buy: pct(prefs, `exchange_${name}_buy_pct`) ?? 0, sell: pct(prefs, `exchange_${name}_sell_pct`) ?? 0 });
  const row = (key: PriceKey, kind: PriceRow['kind'], primary: boolean, currency: DisplayCurrency, mid: number | null, changePct: number): PriceRow => {
    const s = spread(key);
    return {
      key,
      kind,
      primary,
      currency,
      symbol: SYMBOLS[currency],
      mid,
      buying: mid === null ? null : mid * (1 - s.buy / 100),
      selling: mid === null ? null : mid * (1 + s.sell / 100),
      changePct,
    };
  };

  const rows: PriceRow[] = [
    row('has', 'gold', true, display, hasMid, goldChange),
    row('gram', 'gold', false, display, hasMid === null ? null : ((hasMid * 995) / 1000) * (1 + gramPremium / 100), goldChange),
    row('ons', 'gold', false, 'USD', raw.paxgUsdt, raw.paxgPct),
    row('ayar22', 'gold', true, display, hasMid === null ? null : ((hasMid * 916) / 1000) * (1 + ayar22Premium / 100), goldChange),
    row('ayar14', 'gold', false, display, hasMid === null ? null : (hasMid * 585) / 1000, goldChange),
    row('usd', 'fx', true, display, display === 'USD' ? null : factor, ownChange),
    row('eur', 'fx', true, display, display === 'EUR' ? null : times(raw.eurUsdt, factor), combineChanges(raw.eurUsdtPct, ownChange)),
    row('silver', 'silver', false, display, times(silverGramUsd, factor), raw.xagUsdt === null ? 0 : combineChanges(raw.xagPct, ownChange)),
  ];

  const gramTry = times(gramUsd, usdTry);
  const eurTry = times(raw.eurUsdt, usdTry);
  const has = spread('has');
  const usd = spread('usd');
  const eur = spread('eur');
  const buying = (v: number | null, p: number) => (v === null ? null : v * (1 - p / 100));
  const selling = (v: number | null, p: number) => (v === null ? null : v * (1 + p / 100));
  const slice: LiveRateFields = {
    gramTry,
    gramUsd,
    ozUsd: raw.paxgUsdt,
    usdTry,
    eurTry,
    silverGramTry: times(silverGramUsd, usdTry),
    goldChangePct: combineChanges(raw.paxgPct, raw.usdtTryPct),
    usdChangePct: raw.usdtTryPct,
    eurChangePct: combineChanges(raw.eurUsdtPct, raw.usdtTryPct),
    silverChangePct: combineChanges(raw.xagPct, raw.usdtTryPct),
    gramTryBuying: buying(gramTry, has.buy),
    gramTrySelling: selling(gramTry, has.sell),
    usdTryBuying: buying(usdTry, usd.buy),
    usdTrySelling: selling(usdTry, usd.sell),
    eurTryBuying: buying(eurTry, eur.buy),
    eurTrySelling: selling(eurTry, eur.sell),
  };
  return { rows, slice, headline: { price: hasMid, changePct: goldChange } };
}

export interface BuySell {
  buying: number;
  selling: number;
}

/** A rate between two currencies from each one's rate in TRY. */
export function crossRate(from: string, to: string, rateOf: (code: string) => BuySell | null): BuySell | null {
  if (from === to) return { buying: 1, selling: 1 };
  const a = from === 'TRY' ? { buying: 1, selling: 1 } : rateOf(from);
  if (to === 'TRY') return a;
  const b = rateOf(to);
  if (!a || !b || !(b.buying > 0) || !(b.selling > 0)) return null;
  return { buying: a.buying / b.selling, selling: a.selling / b.buying };
}
