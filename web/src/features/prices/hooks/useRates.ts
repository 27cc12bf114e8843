import { useGetExchangeRatesQuery } from '../../transactions';
import { useAppSelector } from '../../../store/hooks';
import type { BuySell } from '../rules/computePrices';

export const RATE_POLL_MS = 30_000;

/** The gold price of the day from the live slice, or null before the first price. */
export function useGoldPriceOfDay() {
  const r = useAppSelector((s) => s.liveRates);
  if (r.gramTry === null) return null;
  return {
    date: r.updatedAt ?? new Date().toISOString().slice(0, 10),
    gram_try: r.gramTry,
    gram_usd: r.gramUsd ?? 0,
    oz_usd: r.ozUsd ?? 0,
    change_pct: r.goldChangePct,
  };
}

/** A currency's buying and selling in TRY: USD and EUR live; any other from the service's rates, polled only while asked for. */
export function useCurrencyRate(code: string | null): BuySell | null {
  const r = useAppSelector((s) => s.liveRates);
  const needsService = code !== null && code !== 'USD' && code !== 'EUR' && code !== 'TRY';
  const { data } = useGetExchangeRatesQuery(undefined, { skip: !needsService, pollingInterval: RATE_POLL_MS });
  if (code === 'TRY') return { buying: 1, selling: 1 };
  if (code === 'USD') return r.usdTryBuying !== null && r.usdTrySelling !== null ? { buying: r.usdTryBuying, selling: r.usdTrySelling } : null;
  if (code === 'EUR') return r.eurTryBuying !== null && r.eurTrySelling !== null ? { buying: r.eurTryBuying, selling: r.eurTrySelling } : null;
  if (!needsService) return null;
  const rates = (data as unknown as { rates?: unknown } | undefined)?.rates;
  const entry = Array.isArray(rates) ? (rates as Array<Record<string, unknown>>).find((e) => e.code === code) : undefined;
  const buying = Number(entry?.buying);
  const selling = Number(entry?.selling);
  return Number.isFinite(buying) && Number.isFinite(selling) ? { buying, selling } : null;
}
