import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { currencySymbol, formatAmount } from '../../../domain/numberFormat';
import { useAppSelector } from '../../../store/hooks';
import { Button } from '../../../ui/button';
import { TextInput } from '../../../ui/input';
import { GoldRateChips } from '../../wizard';
import { goldValue, livePriceOf, pointText, readWeight, type ValueCurrency } from '../rules/toolsRules';

const CURRENCIES: readonly ValueCurrency[] = ['TRY', 'USD', 'EUR'];
const MARGINS = [
  { key: 'tools:spotSpread', value: '0' },
  { key: 'tools:buySpread', value: '3' },
  { key: 'tools:sellSpread', value: '5' },
  { key: 'tools:laborSpread', value: '15' },
] as const;

/** The money value of a piece from its weight, fineness, the gram price and a margin. */
export function ValueTab() {
  const { t } = useTranslation();
  const rates = useAppSelector((s) => s.liveRates);
  const [weight, setWeight] = useState('');
  const [fineness, setFineness] = useState('585');
  const [currency, setCurrency] = useState<ValueCurrency>('TRY');
  const [price, setPrice] = useState('');
  const [margin, setMargin] = useState('0');
  const form = useRef<HTMLDivElement>(null);
  const live = livePriceOf(currency, rates);

  // An empty price takes the live one as soon as it is known.
  useEffect(() => {
    if (price === '' && live !== null) setPrice(live.toFixed(2));
  }, [price, live]);

  const switchTo = (next: ValueCurrency) => {
    setCurrency(next);
    const p = livePriceOf(next, rates);
    if (p !== null) setPrice(p.toFixed(2));
  };

  const nextField = (e: React.KeyboardEvent<HTMLInputElement>) => {
    if (e.key !== 'Enter') return;
    e.preventDefault();
    const inputs = [...(form.current?.querySelectorAll<HTMLInputElement>('input') ?? [])];
    inputs[inputs.indexOf(e.currentTarget) + 1]?.focus();
  };

  const r = goldValue(weight, fineness, price, margin);
  const symbol = currencySymbol(currency);
  const money = (v: number) => formatAmount(v, currency, 2);
  const marginValue = Number(margin.replace(',', '.'));

  return (
    <div className="bv-tools-grid" data-slot="value-tab">
      <section ref={form}>
        <h3>{t('tools:goldProperties')}</h3>
        <label className="bv-tools-field">
          <span>{t('tools:weightGram')}</span>
          <TextInput inputMode="decimal" placeholder={t('tools:weightExample')} value={weight} onChange={(e) => setWeight(e.target.value.replace(/[^\d.,]/g, ''))} onKeyDown={nextField} />
        </label>
        <label className="bv-tools-field">
          <span>{t('tools:karatMillesimal')}</span>
          <TextInput inputMode="decimal" value={fineness} onChange={(e) => setFineness(e.target.value.replace(/[^\d.,]/g, ''))} onKeyDown={nextField} />
        </label>
        <h3>{t('tools:priceInfo')}</h3>
        <div className="bv-tools-chips" role="radiogroup" aria-label={t('tools:currency')}>
          {CURRENCIES.map((c) => (
            <Button key={c} type="button" size="sm" role="radio" aria-checked={currency === c} variant={currency === c ? 'default' : 'outline'} onClick={() => switchTo(c)}>
              {currencySymbol(c)}
            </Button>
          ))}
        </div>
        <label className="bv-tools-field">
          <span>{t('tools:gramPrice24k', { symbol })}</span>
          <TextInput inputMode="decimal" placeholder={t('tools:priceExample')} value={price} onChange={(e) => setPrice(e.target.value.replace(/[^\d.,]/g, ''))} onKeyDown={nextField} />
          <GoldRateChips currency={currency} onApply={setPrice} />
        </label>
        <label className="bv-tools-field">
          <span>{t('tools:spreadMargin')}</span>
          <TextInput inputMode="decimal" value={margin} onChange={(e) => setMargin(e.target.value.replace(/[^\d.,-]/g, ''))} onKeyDown={nextField} />
        </label>
        <div className="bv-tools-chips">
          {MARGINS.map((m) => (
            <Button key={m.value} type="button" size="sm" variant={margin === m.value ? 'default' : 'outline'} onClick={() => setMargin(m.value)}>
              {t(m.key)}
            </Button>
          ))}
        </div>
      </section>
      <section className="bv-tools-cards" data-slot="value-result">
        {!r ? (
          <p>{t('tools:valueEmptyHint')}</p>
        ) : (
          <>
            <article data-slot="value-total">
              <small>{t('tools:totalValue')}</small>
              <strong>{money(r.finalValue)}</strong>
              {marginValue > 0 ? <p data-slot="value-pure">{t('tools:pureValueLine', { value: money(r.pureValue), margin })}</p> : null}
              <p data-slot="value-per-gram">{t('tools:perGramLine', { value: money(r.perGram) })}</p>
            </article>
            <dl className="bv-tools-tiles">
              <dt>{t('tools:purity')}</dt>
              <dd>{t('tools:percentValue', { value: pointText(r.purity * 100, 2) })}</dd>
              <dt>{t('tools:fineGold')}</dt>
              <dd data-slot="value-fine">{t('tools:weightInMix', { value: pointText(r.fine, 2) })}</dd>
              <dt>{t('tools:alloy')}</dt>
              <dd>{t('tools:weightInMix', { value: pointText(r.alloyGrams, 2) })}</dd>
              <dt>{t('tools:gram995Price')}</dt>
              <dd>{t('tools:priceWithSymbol', { symbol, price: pointText(readWeight(price) ?? 0, 2) })}</dd>
            </dl>
            <div className="bv-tools-distribution">
              <h4>{t('tools:fineGoldContent')}</h4>
              <div className="bv-tools-bar">
                <span style={{ width: `${r.purity * 100}%` }} />
              </div>
            </div>
          </>
        )}
      </section>
    </div>
  );
}
