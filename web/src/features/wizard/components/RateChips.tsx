import { X } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { formatAmount, formatNumber } from '../../../domain/numberFormat';
import { useAppSelector } from '../../../store/hooks';
import { Popover, PopoverAnchor, PopoverContent } from '../../../ui/popover';
import { useCurrencyRate } from '../../prices';
import { currencyRateChips, goldRateChips, rateCellText, spotPrice, type BuySell } from '../rules/rateChips';

type Apply = (text: string) => void;

function ChipPair({ value, titles, onApply }: { value: BuySell | null; titles: [string, string]; onApply: Apply }) {
  const { t } = useTranslation();
  if (!value) return null;
  const sides = [
    { side: 'buying', letter: t('transaction:chipBuy'), title: titles[0] },
    { side: 'selling', letter: t('transaction:chipSell'), title: titles[1] },
  ] as const;
  return (
    <span className="bv-wizard-chips">
      {sides.map(({ side, letter, title }) => (
        <button
          key={side}
          type="button"
          tabIndex={-1}
          className="bv-wizard-chip"
          data-slot="rate-chip"
          data-side={side}
          title={title}
          onMouseDown={(e) => e.preventDefault()}
          onClick={() => onApply(rateCellText(value[side]))}
        >
          {letter} {formatNumber(value[side], 2)}
        </button>
      ))}
    </span>
  );
}

/** Live gold per fine gram in `currency`, buying and selling. */
export function GoldRateChips({ currency, onApply }: { currency: string; onApply: Apply }) {
  const { t } = useTranslation();
  const live = useAppSelector((s) => s.liveRates);
  const rate = useCurrencyRate(currency === 'TRY' ? null : currency);
  return (
    <ChipPair
      value={goldRateChips(currency, live, rate)}
      titles={[t('transaction:goldBuyChipTitle', { currency }), t('transaction:goldSellChipTitle', { currency })]}
      onApply={onApply}
    />
  );
}

/** The row currency's rate in the base currency, buying and selling. */
export function CurrencyRateChips({ currency, base, onApply }: { currency: string; base: string; onApply: Apply }) {
  const { t } = useTranslation();
  const own = useCurrencyRate(currency);
  const baseRate = useCurrencyRate(base);
  const value = currencyRateChips(currency, base, (code) => (code === currency ? own : code === base ? baseRate : null));
  return (
    <ChipPair
      value={value}
      titles={[t('transaction:currencyBuyChipTitle', { currency }), t('transaction:currencySellChipTitle', { currency })]}
      onApply={onApply}
    />
  );
}

/** The spot price in the base currency, opening a small panel of live figures that can apply it. */
export function SpotChip({ base, onApply }: { base: string; onApply: Apply }) {
  const { t } = useTranslation();
  const live = useAppSelector((s) => s.liveRates);
  const [open, setOpen] = useState(false);
  const price = spotPrice(base, live);
  if (price === null) return null;
  const usdTry = live.gramTry !== null && live.gramUsd ? live.gramTry / live.gramUsd : null;
  const rows: Array<[string, string | null]> = [
    [`${t('common:fineGoldPerGram')} (TRY)`, live.gramTry === null ? null : formatAmount(live.gramTry, 'TRY')],
    [`${t('common:fineGoldPerGram')} (USD)`, live.gramUsd === null ? null : formatAmount(live.gramUsd, 'USD')],
    ['USD / TRY', usdTry === null ? null : formatAmount(usdTry, 'TRY')],
    ['EUR / TRY', live.eurTry === null ? null : formatAmount(live.eurTry, 'TRY')],
  ];
  return (
    <Popover open={open} onOpenChange={setOpen}>
      <PopoverAnchor asChild>
        <button
          type="button"
          tabIndex={-1}
          className="bv-wizard-chip"
          data-slot="spot-chip"
          title={t('common:liveRateInfo')}
          onMouseDown={(e) => e.preventDefault()}
          onClick={() => setOpen((o) => !o)}
        >
          {formatAmount(price, base)}
        </button>
      </PopoverAnchor>
      <PopoverContent
        align="start"
        data-panel="spot"
        className="bv-wizard-spot"
        onOpenAutoFocus={(e) => e.preventDefault()}
        onInteractOutside={(e) => e.preventDefault()}
      >
        <div className="bv-wizard-spot-head">
          <strong>{t('common:liveRate')}</strong>
          <button type="button" aria-label={t('common:close')} onClick={() => setOpen(false)} className="bv-wizard-chip">
            <X aria-hidden size={12} />
          </button>
        </div>
        <dl className="bv-wizard-spot-rows">
          {rows.map(([name, value]) => (
            <div key={name}>
              <dt>{name}</dt>
              <dd>{value ?? '—'}</dd>
            </div>
          ))}
        </dl>
        <button
          type="button"
          className="bv-wizard-chip"
          onClick={() => {
            onApply(rateCellText(price));
            setOpen(false);
          }}
        >
          {t('common:applySpotToRows')}
        </button>
      </PopoverContent>
    </Popover>
  );
}
