import { useCallback, useRef, useSyncExternalStore } from 'react';
import { usePriceFeed } from '../feed/PriceFeedProvider';
import { INITIAL_RAW_PRICES, type RawPrices } from '../rules/computePrices';

/** The window's raw prices; subscribed while `enabled` (else the last state, not connected). */
export function useLivePrices(enabled = true): RawPrices {
  const feed = usePriceFeed();
  const last = useRef<RawPrices>(INITIAL_RAW_PRICES);
  const subscribe = useCallback((notify: () => void) => (feed && enabled ? feed.subscribe(notify) : () => {}), [feed, enabled]);
  const snapshot = useCallback(() => {
    if (feed && enabled) last.current = feed.getState();
    return last.current;
  }, [feed, enabled]);
  const state = useSyncExternalStore(subscribe, snapshot);
  return enabled ? state : { ...state, connected: false };
}
