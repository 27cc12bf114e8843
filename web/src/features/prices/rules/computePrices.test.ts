import { describe, expect, it } from 'vitest';
import { INITIAL_RAW_PRICES, combineChanges, computePrices, crossRate, usdToTry, type PriceKey, type RawPrices } from './computePrices';

const raw = (patch: Partial<RawPrices> = {}): RawPrices => ({
  ...INITIAL_RAW_PRICES,
  paxgUsdt: 2600,
  paxgPct: 1,
  usdtTry: 35,
  usdtTryPct: 0.5,
  usdtUsd: 1.0,
  eurUsdt: 1.05,
  eurUsdtPct: -0.2,
  xagUsdt: 31.1035,
  xagPct: 2,
  ...patch,
});
const rowOf = (key: PriceKey, prices: ReturnType<typeof computePrices>) => prices.rows.find((r) => r.key === key)!;
const GRAM_USD = 2600 / 31.1035;

describe('USD to TRY', () => {
  it.each([
    ['through a sane USDT dollar rate', { usdtUsd: 1.0004 }, 35 / 1.0004],
    ['usdtUsd 1.2 is ignored', { usdtUsd: 1.2 }, 35],
    ['usdtUsd 0.9 is ignored (bounds are strict)', { usdtUsd: 0.9 }, 35],
    ['no usdtUsd yet', { usdtUsd: null }, 35],
    ['no usdtTry yet', { usdtTry: null }, null],
  ])('%s', (_name, patch, expected) => {
    expect(usdToTry(raw(patch))).toBe(expected);
  });
});

describe('computePrices', () => {
  it('in TRY: rows per gram with default premiums, no spreads stored', () => {
    const p = computePrices(raw(), {}, 'TRY');
    const has = GRAM_USD * 35;
    expect(rowOf('has', p)).toMatchObject({ currency: 'TRY', symbol: '₺', mid: has, buying: has, selling: has });
    expect(rowOf('gram', p).mid).toBeCloseTo(((has * 995) / 1000) * 1.0035, 9);
    expect(rowOf('ayar22', p).mid).toBeCloseTo(((has * 916) / 1000) * 1.0082, 9);
    expect(rowOf('ayar14', p).mid).toBeCloseTo((has * 585) / 1000, 9);
    expect(rowOf('ons', p)).toMatchObject({ currency: 'USD', symbol: '$', mid: 2600, changePct: 1 });
    expect(rowOf('usd', p)).toMatchObject({ mid: 35, changePct: 0.5 });
    expect(rowOf('eur', p).mid).toBeCloseTo(1.05 * 35, 12);
    expect(rowOf('silver', p).mid).toBeCloseTo(35, 12);
    expect(rowOf('has', p).changePct).toBeCloseTo(combineChanges(1, 0.5), 12);
    for (const r of p.rows) expect([r.buying, r.selling]).toEqual([r.mid, r.mid]);
    expect(p.headline).toEqual({ price: has, changePct: rowOf('has', p).changePct });
  });

  it('a premium of 0 gives exactly has × 0.995', () => {
    const p = computePrices(raw(), { market_premium_gram_pct: 0 }, 'TRY');
    expect(rowOf('gram', p).mid).toBe(rowOf('has', p).mid! * 0.995);
  });

  it('in EUR: the has row in euro, the ounce in dollars, no EUR row', () => {
    const p = computePrices(raw(), {}, 'EUR');
    expect(rowOf('has', p)).toMatchObject({ currency: 'EUR', symbol: '€' });
    expect(rowOf('has', p).mid).toBeCloseTo(GRAM_USD / 1.05, 9);
    expect(rowOf('ons', p)).toMatchObject({ currency: 'USD', mid: 2600 });
    expect(rowOf('eur', p).mid).toBeNull();
    expect(rowOf('usd', p).mid).toBeCloseTo(1 / 1.05, 12);
    expect(rowOf('usd', p).changePct).toBeCloseTo((1 / (1 - 0.002) - 1) * 100, 12);
  });

  it('in USD: no USD row and no own change', () => {
    const p = computePrices(raw(), {}, 'USD');
    expect(rowOf('has', p)).toMatchObject({ currency: 'USD', mid: GRAM_USD });
    expect(rowOf('has', p).changePct).toBeCloseTo(1, 12);
    expect(rowOf('usd', p).mid).toBeNull();
  });

  it('spreads, stored as numbers or text; the slice stays in TRY whatever the display', () => {
    const prefs = { exchange_has_buy_pct: 1, exchange_has_sell_pct: '2', exchange_usd_buy_pct: 0.5, exchange_usd_sell_pct: 'x', exchange_eur_sell_pct: 1 };
    const p = computePrices(raw(), prefs, 'USD');
    expect(rowOf('has', p).buying).toBeCloseTo(GRAM_USD * 0.99, 9);
    expect(rowOf('has', p).selling).toBeCloseTo(GRAM_USD * 1.02, 9);
    const s = p.slice;
    expect(s.gramTry).toBeCloseTo(GRAM_USD * 35, 9);
    expect(s.gramTryBuying).toBeCloseTo(GRAM_USD * 35 * 0.99, 9);
    expect(s.usdTryBuying).toBeCloseTo(35 * 0.995, 12);
    expect(s.usdTrySelling).toBe(35);
    expect(s.eurTrySelling).toBeCloseTo(1.05 * 35 * 1.01, 12);
    expect(s.silverGramTry).toBeCloseTo(35, 12);
    expect(s.goldChangePct).toBeCloseTo(combineChanges(1, 0.5), 12);
    expect(s.eurChangePct).toBeCloseTo(combineChanges(-0.2, 0.5), 12);
  });

  it('before any tick: no prices, no silver change', () => {
    const p = computePrices(INITIAL_RAW_PRICES, {}, 'TRY');
    for (const r of p.rows) expect([r.mid, r.buying, r.selling]).toEqual([null, null, null]);
    expect(rowOf('silver', p).changePct).toBe(0);
    expect(p.slice.gramTry).toBeNull();
  });
});

describe('cross rate', () => {
  const rates: Record<string, { buying: number; selling: number }> = { USD: { buying: 34, selling: 35 }, GBP: { buying: 43, selling: 44 }, ZERO: { buying: 0, selling: 1 } };
  const rateOf = (c: string) => rates[c] ?? null;
  it.each([
    ['GBP', 'USD', { buying: 43 / 35, selling: 44 / 34 }],
    ['USD', 'USD', { buying: 1, selling: 1 }],
    ['GBP', 'TRY', { buying: 43, selling: 44 }],
    ['GBP', 'CHF', null],
    ['GBP', 'ZERO', null],
  ])('%s → %s', (from, to, expected) => {
    expect(crossRate(from, to, rateOf)).toEqual(expected);
  });
});
