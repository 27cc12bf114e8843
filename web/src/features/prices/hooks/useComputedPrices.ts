import { useEffect, useMemo, useRef } from 'react';
import { useGetCompanyQuery } from '../../company';
import { useAppDispatch, useAppSelector } from '../../../store/hooks';
import { liveRatesActions } from '../../../store/slices/liveRates';
import { preferencesOf } from '../../../store/slices/preferences';
import { computePrices, type ComputedPrices, type RawPrices } from '../rules/computePrices';

/** Slice writes at most this often: other screens need the figures, not every tick. */
export const SLICE_WRITE_MS = 1000;

export function useComputedPrices(raw: RawPrices): ComputedPrices {
  const prefs = useAppSelector((s) => preferencesOf(s.preferences));
  const { data: company } = useGetCompanyQuery();
  const base = company?.base_currency;
  return useMemo(() => computePrices(raw, prefs, base), [raw, prefs, base]);
}

/** Writes the slice values whenever the gold price is known, throttled. */
export function useLiveRatesWriter(prices: ComputedPrices) {
  const dispatch = useAppDispatch();
  const lastWrite = useRef(0);
  const pending = useRef<ReturnType<typeof setTimeout> | null>(null);
  const latest = useRef(prices);
  latest.current = prices;
  useEffect(() => {
    if (prices.slice.gramTry === null) return;
    const write = () => {
      pending.current = null;
      lastWrite.current = Date.now();
      dispatch(liveRatesActions.updateLiveRates(latest.current.slice));
    };
    const wait = lastWrite.current + SLICE_WRITE_MS - Date.now();
    if (wait <= 0) write();
    else if (pending.current === null) pending.current = setTimeout(write, wait);
  }, [prices, dispatch]);
  useEffect(() => () => {
    if (pending.current !== null) clearTimeout(pending.current);
  }, []);
}
