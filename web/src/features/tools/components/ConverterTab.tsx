import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { formatNumber } from '../../../domain/numberFormat';
import { Button } from '../../../ui/button';
import { TextInput } from '../../../ui/input';
import { convert, type ConvertMode, STANDARD_ALLOYS, volumeOf } from '../rules/toolsRules';

const MODES: readonly { mode: ConvertMode; label: string; unit: string }[] = [
  { mode: 'millesimal', label: 'tools:modeMillesimal', unit: '‰' },
  { mode: 'karat', label: 'tools:karat', unit: 'K' },
  { mode: 'percent', label: 'tools:modePercent', unit: '%' },
];

/** Fineness, karat and percent into one another, the nearest standard alloy and a volume. */
export function ConverterTab() {
  const { t } = useTranslation();
  const [mode, setMode] = useState<ConvertMode>('millesimal');
  const [input, setInput] = useState('');
  const [weight, setWeight] = useState('');
  const r = convert(mode, input);
  const volume = volumeOf(weight, r?.nearest ?? null);
  return (
    <div className="bv-tools-grid" data-slot="converter-tab">
      <section>
        <h3>{t('tools:converter')}</h3>
        <div className="bv-tools-chips" role="radiogroup" aria-label={t('tools:converter')}>
          {MODES.map((m) => (
            <Button
              key={m.mode}
              type="button"
              size="sm"
              role="radio"
              aria-checked={mode === m.mode}
              variant={mode === m.mode ? 'default' : 'outline'}
              onClick={() => {
                setMode(m.mode);
                setInput('');
              }}
            >
              {t(m.label)} {m.unit}
            </Button>
          ))}
        </div>
        <TextInput inputMode="decimal" aria-label={t(MODES.find((m) => m.mode === mode)!.label)} value={input} onChange={(e) => setInput(e.target.value.replace(/[^\d.,]/g, ''))} />
        <div className="bv-tools-cards">
          <article data-slot="converter-fineness">
            <small>{t('tools:modeMillesimal')}</small>
            <strong>{r ? formatNumber(r.fineness, 2) : t('tools:dash')}</strong>
          </article>
          <article data-slot="converter-karat">
            <small>{t('tools:karat')}</small>
            <strong>{r ? formatNumber(r.karat, 2) : t('tools:dash')}</strong>
          </article>
          <article data-slot="converter-percent">
            <small>{t('tools:modePercent')}</small>
            <strong>{r ? formatNumber(r.percent, 2) : t('tools:dash')}</strong>
          </article>
        </div>
        <div className="bv-tools-nearest" data-slot="converter-nearest" data-close={r ? r.distance < 5 : undefined}>
          {r ? (
            <>
              <strong>
                {t('tools:nearestStandard', { name: r.nearest.name, fineness: String(r.nearest.fineness) })}
                {r.distance < 1 ? t('tools:nearestMark') : null}
              </strong>
              <p>{t(r.nearest.useKey)}</p>
              {r.distance >= 1 ? <p data-slot="converter-difference">{t('tools:difference', { value: r.distance.toFixed(1) })}</p> : null}
            </>
          ) : (
            <p>{t('tools:nearestStandardHint')}</p>
          )}
        </div>
        <h3>{t('tools:volumeCalc')}</h3>
        <p>{t('tools:densityNote')}</p>
        <label className="bv-tools-inline">
          <TextInput inputMode="decimal" placeholder={t('tools:weightGramsTitle')} value={weight} onChange={(e) => setWeight(e.target.value.replace(/[^\d.,]/g, ''))} />
          <span>{t('tools:gramArrow')}</span>
          <strong data-slot="converter-volume">
            {volume !== null && r ? `${formatNumber(volume, 4)} ${t('tools:cm3')} ${t('tools:densityNoteValue', { density: String(r.nearest.density) })}` : t('tools:dash')}
          </strong>
        </label>
      </section>
      <section>
        <h3>{t('tools:referenceTable')}</h3>
        <table className="bv-tools-table">
          <thead>
            <tr>
              <th>{t('tools:karat')}</th>
              <th>{t('tools:modeMillesimal')}</th>
              <th>{t('tools:karatColumn')}</th>
              <th>{t('tools:modePercent')}</th>
              <th>{t('tools:densityColumn')}</th>
              <th>{t('tools:commonUse')}</th>
            </tr>
          </thead>
          <tbody>
            {STANDARD_ALLOYS.map((a) => (
              <tr key={a.name} data-nearest={r?.nearest === a || undefined}>
                <td>
                  {a.name} {r?.nearest === a ? <small>{t('tools:nearest')}</small> : null}
                </td>
                <td>{String(a.fineness)}</td>
                <td>{t('tools:karatValue', { value: String(a.karat) })}</td>
                <td>{t('tools:percentValue', { value: String(a.percent) })}</td>
                <td>{t('tools:densityValue', { value: String(a.density) })}</td>
                <td>{t(a.useKey)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </section>
    </div>
  );
}
