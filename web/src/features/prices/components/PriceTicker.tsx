import { ArrowDown, ArrowRight, ArrowUp, Check } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { formatNumber } from '../../../domain/numberFormat';
import { Popover, PopoverContent, PopoverTrigger } from '../../../ui/popover';
import { useComputedPrices, useLiveRatesWriter } from '../hooks/useComputedPrices';
import { useLivePrices } from '../hooks/useLivePrices';
import type { PriceKey, PriceRow } from '../rules/computePrices';
import './prices.css';

const FLASH_MS = 420;
const COPIED_MS = 1500;

const LABEL_KEYS: Record<PriceKey, string | null> = {
  has: 'glossary:fineGold',
  gram: 'glossary:gramGold',
  ons: 'glossary:onsGold',
  ayar22: 'glossary:gold22k',
  ayar14: 'glossary:gold14k',
  silver: 'glossary:silver',
  usd: null,
  eur: null,
};

/** The header's items: key, label, and from which screen width they show. */
const TICKER_ITEMS: Array<{ key: PriceKey; labelKey: string | null; from: 'all' | 'sm' | 'lg' | 'xl' }> = [
  { key: 'has', labelKey: 'glossary:fineUpper', from: 'all' },
  { key: 'usd', labelKey: null, from: 'sm' },
  { key: 'eur', labelKey: null, from: 'lg' },
  { key: 'silver', labelKey: 'common:silverUpper', from: 'xl' },
];

function Arrow({ pct }: { pct: number }) {
  if (pct > 0) return <ArrowUp aria-hidden data-trend="up" className="bv-trend" />;
  if (pct < 0) return <ArrowDown aria-hidden data-trend="down" className="bv-trend" />;
  return <ArrowRight aria-hidden data-trend="flat" className="bv-trend" />;
}

/** Flashes green or red for a moment when a shown value moves. */
function useFlash(value: number | null): 'up' | 'down' | null {
  const previous = useRef(value);
  const [flash, setFlash] = useState<'up' | 'down' | null>(null);
  useEffect(() => {
    const before = previous.current;
    previous.current = value;
    if (before === null || value === null || before === value) return;
    setFlash(value > before ? 'up' : 'down');
    const timer = setTimeout(() => setFlash(null), FLASH_MS);
    return () => clearTimeout(timer);
  }, [value]);
  return flash;
}

function TickerItem({ row, label, from, first }: { row: PriceRow; label: string; from: string; first: boolean }) {
  const flash = useFlash(row.mid);
  return (
    <span className="bv-ticker-item" data-key={row.key} data-from={from} data-first={first || undefined} data-flash={flash ?? undefined}>
      <span className="bv-ticker-label">{label}</span>
      <span className="bv-ticker-value">{formatNumber(row.mid, 2)}</span>
      <Arrow pct={row.changePct} />
    </span>
  );
}

function CopyablePrice({ row, value }: { row: PriceRow; value: number | null }) {
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), COPIED_MS);
    return () => clearTimeout(timer);
  }, [copied]);
  if (value === null) return <td />;
  const text = formatNumber(value, 2);
  return (
    <td>
      <button
        type="button"
        className="bv-rate-copy"
        onClick={() => {
          void navigator.clipboard?.writeText(text).then(() => setCopied(true), () => {});
        }}
      >
        {row.symbol}
        {text}
        {copied && <Check aria-hidden className="bv-rate-copied" />}
      </button>
    </td>
  );
}

function LiveRatePanel({ rows, connected }: { rows: PriceRow[]; connected: boolean }) {
  const { t } = useTranslation();
  const [all, setAll] = useState(false);
  const priced = rows.filter((r) => r.mid !== null);
  const primary = priced.filter((r) => r.primary);
  const shown = all ? priced : primary;
  const label = (r: PriceRow) => (LABEL_KEYS[r.key] ? t(LABEL_KEYS[r.key]!) : r.key.toUpperCase());
  return (
    <div data-slot="live-rate-panel" className="bv-rate-panel">
      <div className="bv-rate-panel-head">
        <h2>{t('common:liveRatePanel')}</h2>
        <span data-state={connected ? 'live' : 'fallback'} className="bv-rate-state">
          {connected ? t('common:live') : t('common:fallbackData')}
        </span>
      </div>
      <table className="bv-rate-table">
        <thead>
          <tr>
            <th>{t('common:ratePairColumn')}</th>
            <th>{t('transaction:buy')}</th>
            <th>{t('transaction:sell')}</th>
            <th>{t('common:changeColumn')}</th>
          </tr>
        </thead>
        <tbody>
          {shown.map((r) => (
            <tr key={r.key} data-key={r.key}>
              <th scope="row">{label(r)}</th>
              <CopyablePrice row={r} value={r.buying} />
              <CopyablePrice row={r} value={r.selling} />
              <td data-trend={r.changePct > 0 ? 'up' : r.changePct < 0 ? 'down' : 'flat'}>
                <Arrow pct={r.changePct} />%{formatNumber(Math.abs(r.changePct), 2)}
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      {priced.length > primary.length && (
        <button type="button" className="bv-rate-more" onClick={() => setAll((v) => !v)}>
          {all ? t('common:showLess') : t('common:showAllRates')}
        </button>
      )}
    </div>
  );
}

/** The header's live prices; a click opens the panel of buying and selling prices. */
export function PriceTicker() {
  const { t } = useTranslation();
  const raw = useLivePrices();
  const prices = useComputedPrices(raw);
  useLiveRatesWriter(prices);
  const byKey = new Map(prices.rows.map((r) => [r.key, r]));
  const items = TICKER_ITEMS.filter((i) => byKey.get(i.key)?.mid != null);
  return (
    <Popover>
      <PopoverTrigger asChild>
        <button type="button" data-slot="price-ticker" data-tour="dashboard.exchangeTicker" className="bv-ticker" aria-label={t('common:liveRatePanel')}>
          <span className="bv-ticker-dot" data-connected={raw.connected} aria-hidden />
          {items.length === 0 ? (
            <span className="bv-ticker-placeholder" aria-hidden>
              —
            </span>
          ) : (
            items.map((i, n) => (
              <TickerItem key={i.key} row={byKey.get(i.key)!} label={i.labelKey ? t(i.labelKey) : i.key.toUpperCase()} from={i.from} first={n === 0} />
            ))
          )}
        </button>
      </PopoverTrigger>
      <PopoverContent align="end" className="bv-rate-popover">
        <LiveRatePanel rows={prices.rows} connected={raw.connected} />
      </PopoverContent>
    </Popover>
  );
}
