// The public face of the feature: what other features and the shell may use.
export { PriceFeedProvider } from './feed/PriceFeedProvider';
export { PriceTicker } from './components/PriceTicker';
export { useLivePrices } from './hooks/useLivePrices';
export { useGoldPriceOfDay, useCurrencyRate } from './hooks/useRates';
export { computePrices, crossRate } from './rules/computePrices';
