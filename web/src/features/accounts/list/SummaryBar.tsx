import { ArrowDownRight, ArrowUpRight } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Button } from '../../../ui/button';
import { useGetAccountSummaryQuery } from '../api';
import { type SummaryFigure, summaryLines } from './listRules';

function FigureView({ f }: { f: SummaryFigure }) {
  const { t } = useTranslation();
  return (
    <div className="bv-acc-sum-figure" data-label={f.label}>
      <span className="bv-acc-sum-label">{t(f.label)}</span>
      <span data-slot="summary-value" data-tone={f.tone} className="bv-acc-sum-value">
        {f.net ? f.text.startsWith('−') ? <ArrowDownRight aria-hidden size={14} /> : <ArrowUpRight aria-hidden size={14} /> : null}
        {f.text}
      </span>
    </div>
  );
}

/** Totals of the chosen type, fixed under the list while balances are shown. */
export function SummaryBar({ type }: { type: string }) {
  const { t } = useTranslation();
  const { data } = useGetAccountSummaryQuery(type === 'ALL' ? {} : { type });
  const [exLabor, setExLabor] = useState(false);
  const s = summaryLines(type, data);
  return (
    <div data-slot="account-summary" data-tour="accounts.summary" className="bv-acc-summary">
      {s.lines.map((line, i) => (
        <div key={i} className="bv-acc-sum-line">
          {line.map((f) => (
            <FigureView key={f.label} f={f} />
          ))}
        </div>
      ))}
      {s.exLaborToggle && exLabor ? (
        <div className="bv-acc-sum-line" data-slot="summary-ex-labor">
          {s.exLabor.map((f) => (
            <FigureView key={f.label} f={f} />
          ))}
        </div>
      ) : null}
      {s.exLaborToggle ? (
        <Button size="sm" variant="ghost" title={t('settings:exLabor')} onClick={() => setExLabor((v) => !v)}>
          {exLabor ? t('accounts:hideExLaborTotals') : t('accounts:showExLaborTotals')}
        </Button>
      ) : null}
    </div>
  );
}
