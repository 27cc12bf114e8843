import { RotateCcw } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { formatNumber } from '../../../domain/numberFormat';
import { Button } from '../../../ui/button';
import { TextInput } from '../../../ui/input';
import { Kbd } from '../../../ui/kbd';
import { Slider } from '../../../ui/slider';
import { useShortcut } from '../../shortcuts';
import { alloy, finenessText, newGoldRow, pointText, readPlain } from '../rules/toolsRules';
import { GoldRows } from './GoldRows';

const TARGETS = [
  { label: '24 Ayar (995)', value: '995' },
  { label: '22 Ayar (916)', value: '916' },
  { label: '18 Ayar (750)', value: '750' },
  { label: '14 Ayar (585)', value: '585' },
  { label: '9 Ayar (375)', value: '375' },
] as const;
const ADD_FINENESS = [995, 916, 750, 585] as const;
const freshRows = () => [newGoldRow(), newGoldRow()];

/** How much alloy or purer gold brings the pieces on hand to a target fineness. */
export function AlloyTab() {
  const { t } = useTranslation();
  const [rows, setRows] = useState(freshRows);
  const [target, setTarget] = useState('585');
  const [addFineness, setAddFineness] = useState(995);
  const result = alloy(rows, target, addFineness);
  const reset = () => {
    setRows(freshRows());
    setTarget('585');
    setAddFineness(995);
  };
  useShortcut('F2', () => setRows((r) => [...r, newGoldRow()]), { scope: 'page', allowInInputs: true });
  useShortcut('F5', reset, { scope: 'page', allowInInputs: true, preventDefault: true });
  const g = finenessText(addFineness);
  const share = result && (result.kind === 'alloy' || result.kind === 'gold') ? (result.totalWeight / (result.totalWeight + result.amount)) * 100 : null;

  return (
    <div className="bv-tools-grid" data-slot="alloy-tab">
      <section>
        <h3>{t('tools:goldOnHand')}</h3>
        <GoldRows rows={rows} onChange={setRows} />
        <div className="bv-tools-buttons">
          <Button type="button" variant="ghost" onClick={reset}>
            <RotateCcw size={14} /> {t('tools:reset')} <Kbd>{t('tools:keyF5')}</Kbd>
          </Button>
        </div>
        {result ? (
          <p className="bv-tools-line" data-slot="alloy-line">
            {t('tools:currentAlloyMillesimal')} {pointText(result.current, 2)} · {t('tools:totalLabel')} {t('tools:weightInMix', { value: pointText(result.totalWeight, 2) })} ·{' '}
            {t('tools:fineGoldInline')} {t('tools:weightInMix', { value: pointText(result.fine, 2) })}
          </p>
        ) : null}
        <h3>{t('tools:targetMillesimal')}</h3>
        <div className="bv-tools-chips">
          {TARGETS.map((c) => (
            <Button key={c.value} type="button" size="sm" variant={target === c.value ? 'default' : 'outline'} onClick={() => setTarget(c.value)}>
              {c.label}
            </Button>
          ))}
        </div>
        <label className="bv-tools-inline">
          <span>{t('tools:customMillesimal')}</span>
          <TextInput inputMode="decimal" aria-label={t('tools:customMillesimalLabel')} value={target} onChange={(e) => setTarget(e.target.value.replace(/[^\d.,]/g, ''))} />
        </label>
        <h3>{t('tools:addGoldMillesimal')}</h3>
        <div className="bv-tools-chips">
          {ADD_FINENESS.map((f) => (
            <Button key={f} type="button" size="sm" variant={addFineness === f ? 'default' : 'outline'} onClick={() => setAddFineness(f)}>
              {String(f)}
            </Button>
          ))}
        </div>
        <label className="bv-tools-inline">
          <span>{t('tools:customLabel')}</span>
          <TextInput
            inputMode="decimal"
            aria-label={t('tools:addGoldMillesimalTitle')}
            value={String(addFineness)}
            onChange={(e) => {
              const v = readPlain(e.target.value);
              if (v !== null && v >= 1 && v <= 1000) setAddFineness(v);
            }}
          />
        </label>
        <Slider min={100} max={1000} step={1} value={[addFineness]} onValueChange={([v]) => v !== undefined && setAddFineness(v)} aria-label={t('tools:addGoldMillesimalTitle')} />
      </section>
      <section className="bv-tools-cards" data-slot="alloy-result">
        {!result ? (
          <p>{t('tools:blendEmptyHint')}</p>
        ) : result.kind === 'near' ? (
          <article data-slot="alloy-near">
            <strong>{t('tools:alreadyNearTarget')}</strong>
            <p>{t('tools:nothingToAdd')}</p>
          </article>
        ) : result.kind === 'unreachable' ? (
          <article data-slot="alloy-unreachable">
            <strong>{t('tools:targetUnreachable')}</strong>
            <p>{t('tools:blendTooLow', { value: g })}</p>
          </article>
        ) : (
          <>
            <article data-slot="alloy-amount">
              <small>{result.kind === 'alloy' ? t('tools:addAlloy') : t('tools:addGoldAt', { value: g })}</small>
              <p>{result.kind === 'alloy' ? t('tools:addAlloyToReduce') : t('tools:addGoldToRaise')}</p>
              <strong>{formatNumber(result.amount, 2)}</strong>
              <span>{result.kind === 'alloy' ? t('tools:gramsAlloy') : t('tools:gramsOfGoldAt', { value: g })}</span>
            </article>
            <dl>
              <dt>{t('tools:finalWeight')}</dt>
              <dd>{formatNumber(result.finalWeight, 2)}</dd>
              <dt>{t('tools:finalMillesimal')}</dt>
              <dd>{formatNumber(result.finalFineness, 2)}</dd>
              <dt>{result.kind === 'alloy' ? t('tools:fineGoldPreserved') : t('tools:finalFineGold')}</dt>
              <dd>{formatNumber(result.finalFine, 2)}</dd>
            </dl>
            <div className="bv-tools-distribution">
              <h4>{t('tools:weightDistribution')}</h4>
              <div className="bv-tools-bar">
                <span style={{ width: `${share ?? 0}%` }}>{share !== null && share > 15 ? `${pointText(share, 0)}%` : null}</span>
                <span style={{ width: `${100 - (share ?? 0)}%` }}>{share !== null && 100 - share > 15 ? `${pointText(100 - share, 0)}%` : null}</span>
              </div>
              <p>
                {t('tools:currentShare', { grams: pointText(result.totalWeight, 2) })} · {result.kind === 'alloy' ? t('tools:alloy') : t('tools:fineGoldLower')}{' '}
                {t('tools:weightInMix', { value: pointText(result.amount, 2) })}
              </p>
            </div>
          </>
        )}
      </section>
    </div>
  );
}
