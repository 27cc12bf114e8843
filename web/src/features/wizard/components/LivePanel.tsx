import { ArrowDown, ArrowRight, ArrowUp, Check, X } from 'lucide-react';
import { useEffect, useMemo, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { useTranslation } from 'react-i18next';
import { formatAmount, formatNumber } from '../../../domain/numberFormat';
import { useAppSelector } from '../../../store/hooks';
import { preferencesOf } from '../../../store/slices/preferences';
import { Button } from '../../../ui/button';
import { computePrices, useLivePrices } from '../../prices';
import { PANEL_WIDTH, panelStart, type PanelPoint } from '../rules/livePanel';

const COPIED_MS = 1500;
const DELTA = 'Δ';
const DOLLAR = '$';

const NAMES: Record<string, string | null> = {
  has: 'glossary:fineGold',
  gram: 'glossary:gramGold',
  ons: 'glossary:onsGold',
  ayar22: 'glossary:gold22k',
  ayar14: 'glossary:gold14k',
  silver: 'glossary:silver',
  usd: null,
  eur: null,
};

type Trend = 'up' | 'down' | 'flat';
function trendOf(pct: number): Trend {
  if (pct > 0) return 'up';
  return pct < 0 ? 'down' : 'flat';
}

/** The header button: a dot and the live gram price, opening the floating panel. */
export function LiveRateButton({ open, onToggle }: { open: boolean; onToggle: () => void }) {
  const { t } = useTranslation();
  const gramTry = useAppSelector((s) => s.liveRates.gramTry);
  const connected = useLivePrices().connected;
  return (
    <Button variant="outline" data-tour="entry.liveRate" data-slot="wizard-live-button" aria-pressed={open} title={t('transaction:openLiveRates')} onClick={onToggle}>
      <span className="bv-ticker-dot" data-connected={connected} data-pulse="true" aria-hidden />
      {gramTry !== null ? formatAmount(gramTry, 'TRY') : t('common:liveRate')}
    </Button>
  );
}

function Price({ value }: { value: number | null }) {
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
      <button type="button" className="bv-rate-copy" onClick={() => void navigator.clipboard?.writeText(text).then(() => setCopied(true), () => {})}>
        {text}
        {copied && <Check aria-hidden data-slot="copied" />}
      </button>
    </td>
  );
}

/** The live-rate panel that floats over the grid and is moved by its title bar. */
export function FloatingLivePanel({ baseCurrency, onClose }: { baseCurrency: string; onClose: () => void }) {
  const { t } = useTranslation();
  const raw = useLivePrices();
  const prefs = useAppSelector((s) => preferencesOf(s.preferences));
  const rows = useMemo(() => computePrices(raw, prefs, baseCurrency).rows.filter((r) => r.mid !== null), [raw, prefs, baseCurrency]);
  const [at, setAt] = useState<PanelPoint>(() => panelStart(window.innerWidth, window.innerHeight));
  const drag = useRef<{ dx: number; dy: number } | null>(null);

  return createPortal(
    <div
      data-slot="wizard-live-panel"
      className="bv-wizard-live-panel"
      style={{ left: at.x, top: at.y, width: PANEL_WIDTH }}
      role="dialog"
      aria-label={t('common:liveRate')}
    >
      <div
        className="bv-wizard-live-title"
        data-slot="wizard-live-title"
        onPointerDown={(e) => {
          if ((e.target as HTMLElement).closest('button')) return;
          drag.current = { dx: e.clientX - at.x, dy: e.clientY - at.y };
          e.currentTarget.setPointerCapture(e.pointerId);
        }}
        onPointerMove={(e) => {
          if (drag.current) setAt({ x: e.clientX - drag.current.dx, y: e.clientY - drag.current.dy });
        }}
        onPointerUp={() => {
          drag.current = null;
        }}
      >
        <span className="bv-ticker-dot" data-connected={raw.connected} data-pulse={raw.connected || undefined} aria-hidden />
        <strong>{t('common:liveRate')}</strong>
        <span data-state={raw.connected ? 'live' : 'fallback'}>{raw.connected ? t('common:live') : t('common:fallbackData')}</span>
        <button type="button" className="bv-wizard-chip" aria-label={t('common:close')} onClick={onClose}>
          <X aria-hidden size={12} />
        </button>
      </div>
      <p className="bv-product-note">{t('common:clickPriceToCopy')}</p>
      <table className="bv-rate-table">
        <thead>
          <tr>
            <th>{t('common:ratePairColumn')}</th>
            <th>{t('transaction:buy')}</th>
            <th>{t('transaction:sell')}</th>
            <th>{DELTA}</th>
          </tr>
        </thead>
        <tbody>
          {rows.map((r) => {
            const trend = trendOf(r.changePct);
            const name = NAMES[r.key];
            return (
              <tr key={r.key} data-key={r.key}>
                <th scope="row">
                  {name ? t(name) : r.key.toUpperCase()}
                  {r.currency === 'USD' && baseCurrency !== 'USD' && <small>{DOLLAR}</small>}
                </th>
                <Price value={r.buying} />
                <Price value={r.selling} />
                <td data-trend={trend}>
                  {trend === 'up' ? <ArrowUp aria-hidden size={12} /> : trend === 'down' ? <ArrowDown aria-hidden size={12} /> : <ArrowRight aria-hidden size={12} />}
                  {`${formatNumber(Math.abs(r.changePct), 2)}%`}
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
    </div>,
    document.body,
  );
}
