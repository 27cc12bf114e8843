import './risk.css';
import { Info } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { formatGrams } from '../../../domain/numberFormat';
import type { Id } from '../../../domain/records';
import { useGetAccountRiskQuery } from '../api';
import { RiskExplainer } from './RiskExplainer';
import { riskCardView, riskDayText } from './riskRules';

const RING = 2 * Math.PI * 16;

/** The account's risk: score ring, band or status, the age strip and what is overdue. */
export function RiskCard({ accountId, onEditAccount }: { accountId: Id; onEditAccount?: () => void }) {
  const { t } = useTranslation();
  const [explaining, setExplaining] = useState(false);
  const risk = useGetAccountRiskQuery(accountId);
  const view = riskCardView(risk.data);
  if (!view) return null;
  const label = t(view.label.key);
  return (
    <section data-slot="risk-card" data-tone={view.tone} data-scored={view.scored ? '' : undefined} className="bv-risk-card">
      <header className="bv-risk-head">
        <span>{t('accounts:riskCard')}</span>
        <button type="button" className="bv-risk-info" aria-label={t('accounts:riskHowTitle')} onClick={() => setExplaining(true)}>
          <Info aria-hidden />
        </button>
      </header>
      <div className="bv-risk-body">
        <svg className="bv-risk-ring" viewBox="0 0 40 40" aria-hidden>
          <circle cx="20" cy="20" r="16" className="bv-risk-ring-track" />
          <circle cx="20" cy="20" r="16" className="bv-risk-ring-fill" strokeDasharray={`${view.ring * RING} ${RING}`} transform="rotate(-90 20 20)" />
          <text x="20" y="24" textAnchor="middle" data-slot="risk-score">
            {view.score ?? '–'}
          </text>
        </svg>
        <div className="bv-risk-lines">
          <strong data-slot="risk-label">{label}</strong>
          {view.components && <span className="bv-muted">{t('accounts:riskComponents', view.components)}</span>}
          {view.termDays !== null && (
            <span className="bv-muted">{t('accounts:riskTermLine', { days: view.termDays, when: riskDayText(view.computedAt) })}</span>
          )}
        </div>
      </div>
      {view.buckets.length > 0 && (
        <div className="bv-risk-strip-wrap">
          <div className="bv-risk-strip" role="img" aria-label={t('accounts:riskAgingStrip')}>
            {view.buckets.map((b) => (
              <span key={b.index} data-bucket={b.index} style={{ width: `${b.width}%` }} />
            ))}
          </div>
          <ul className="bv-risk-legend">
            {view.buckets.map((b) => (
              <li key={b.index} data-bucket={b.index}>
                {t(`accounts:riskBucket${b.index}`)}
                {b.index === 3 && view.saturated ? '*' : ''} · {formatGrams(b.grams)}
              </li>
            ))}
          </ul>
        </div>
      )}
      {view.footer && (
        <footer className="bv-risk-foot">
          <span>
            {t('accounts:riskOverdue')}{' '}
            <b data-slot="risk-overdue" data-alarm={view.footer.overdueAlarm ? '' : undefined}>
              {formatGrams(view.footer.overdueGrams)}
            </b>
          </span>
          <span>
            {t('accounts:riskOldestOpen')}{' '}
            <b data-slot="risk-oldest">
              {view.footer.saturated ? t('accounts:riskSaturated') : t('accounts:riskDays', { count: view.footer.ageDays ?? 0 })}
            </b>
          </span>
        </footer>
      )}
      <RiskExplainer open={explaining} onOpenChange={setExplaining} onEditAccount={onEditAccount} />
    </section>
  );
}
