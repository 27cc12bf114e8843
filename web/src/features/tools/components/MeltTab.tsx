import { Plus, RotateCcw } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { formatNumber } from '../../../domain/numberFormat';
import { Button } from '../../../ui/button';
import { Kbd } from '../../../ui/kbd';
import { useShortcut } from '../../shortcuts';
import { bandLabel, melt, newGoldRow, pointText } from '../rules/toolsRules';
import { GoldRows } from './GoldRows';

const freshRows = () => [newGoldRow(), newGoldRow()];

/** Several pieces melted together: the weight, the fine gold and the fineness of the result. */
export function MeltTab() {
  const { t } = useTranslation();
  const [rows, setRows] = useState(freshRows);
  const result = melt(rows);
  const add = () => setRows((r) => [...r, newGoldRow()]);
  const reset = () => setRows(freshRows());
  useShortcut('F2', add, { scope: 'page', allowInInputs: true });
  useShortcut('F5', reset, { scope: 'page', allowInInputs: true, preventDefault: true });
  return (
    <div className="bv-tools-grid" data-slot="melt-tab">
      <section>
        <h3>{t('tools:goldInputs')}</h3>
        <GoldRows rows={rows} onChange={setRows} />
        <div className="bv-tools-buttons">
          <Button type="button" variant="outline" onClick={add}>
            <Plus size={14} /> {t('tools:addRow')} <Kbd>{t('tools:keyF2')}</Kbd>
          </Button>
          <Button type="button" variant="ghost" onClick={reset}>
            <RotateCcw size={14} /> {t('tools:reset')} <Kbd>{t('tools:keyF5')}</Kbd>
          </Button>
        </div>
        <p className="bv-tools-line" data-slot="melt-line">
          {t('tools:validRowsTotal', { count: result?.count ?? 0, total: pointText(result?.totalWeight ?? 0, 2) })}
        </p>
      </section>
      <section className="bv-tools-cards">
        <article data-slot="melt-total">
          <small>{t('tools:totalWeight')}</small>
          <strong>{result ? formatNumber(result.totalWeight, 2) : t('tools:dash')}</strong>
          <span>{t('tools:rowGrams')}</span>
          <p>{result ? t('tools:rowsComputed', { count: result.count }) : t('tools:waitingForGrams')}</p>
        </article>
        <article data-slot="melt-fine">
          <small>{t('tools:fineGold')}</small>
          <strong>{result ? formatNumber(result.fine, 2) : t('tools:dash')}</strong>
          <span>{t('tools:pure995')}</span>
          <p>{result ? t('tools:pureInMix') : t('tools:appearsOnMillesimal')}</p>
        </article>
        <article data-slot="melt-fineness">
          <small>{t('tools:resultMillesimalTitle')}</small>
          <strong>{result ? formatNumber(result.fineness, 2) : t('tools:dash')}</strong>
          <p data-slot="melt-band">{result ? bandLabel(result.fineness) : t('tools:autoCalculated')}</p>
        </article>
      </section>
    </div>
  );
}
