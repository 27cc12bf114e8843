import { createContext, useContext, useState, type ReactNode } from 'react';
import { createPriceFeed, streamUrl, type PriceFeed, type SocketLike } from './priceFeed';

/** The exchange's combined-stream address; a build setting (page tests point it at their own server). */
export const PRICE_STREAM_BASE: string = (import.meta.env.VITE_PRICE_STREAM_URL as string | undefined) || 'wss://stream.binance.com:9443/stream';

const PriceFeedContext = createContext<PriceFeed | null>(null);

/** Holds the window's one price feed for as long as the signed-in shell stands. */
export function PriceFeedProvider({ children }: { children: ReactNode }) {
  // The feed sets handlers that ignore their event argument, which a WebSocket accepts.
  const [feed] = useState(() => createPriceFeed(streamUrl(PRICE_STREAM_BASE), (url) => new WebSocket(url) as unknown as SocketLike));
  return <PriceFeedContext.Provider value={feed}>{children}</PriceFeedContext.Provider>;
}

export function usePriceFeed(): PriceFeed | null {
  return useContext(PriceFeedContext);
}
