import './risk.css';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { Button } from '../../../ui/button';
import { Sheet, SheetContent, SheetDescription, SheetHeader, SheetTitle } from '../../../ui/sheet';

const BANDS = [
  { sample: 4, band: 'accounts:riskBandClean', range: '0–24', text: 'accounts:riskHowBandClean', tone: 'clean' },
  { sample: 38, band: 'accounts:riskBandWatch', range: '25–49', text: 'accounts:riskHowBandWatch', tone: 'watch' },
  { sample: 70, band: 'accounts:riskBandRisky', range: '50–74', text: 'accounts:riskHowBandRisky', tone: 'risky' },
  { sample: 95, band: 'accounts:riskBandCritical', range: '75–100', text: 'accounts:riskHowBandCritical', tone: 'critical' },
] as const;

const SCORE_BOXES = [
  ['accounts:riskHowAging', 'accounts:riskHowAgingMax', 'accounts:riskHowAging', 75],
  ['accounts:riskHowDeterioration', 'accounts:riskHowDeteriorationMax', 'accounts:riskHowDeterioration', 38],
] as const;
const TITLES = [
  'accounts:riskHowMeasureTitle',
  'accounts:riskHowScoreTitle',
  'accounts:riskHowBandsTitle',
  'accounts:riskHowGatesTitle',
  'accounts:riskHowTermTitle',
  'accounts:riskHowTimingTitle',
] as const;
const CHAIN = ['accounts:riskHowTermChainAccount', 'accounts:riskHowTermChainCompany', 'accounts:riskHowTermChainParent', 'accounts:riskHowTermChainDefault'] as const;
const CHAIN_SEPARATOR = ' › ';

export interface RiskExplainerProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** Opens the account form; without it (the caller cannot edit the account) its button is left out. */
  onEditAccount?: () => void;
}

/** How a risky customer is found, in six steps. */
export function RiskExplainer({ open, onOpenChange, onEditAccount }: RiskExplainerProps) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const n = (i: number) => `${i + 1} · ${t(TITLES[i]!)}`;
  return (
    <Sheet open={open} onOpenChange={onOpenChange}>
      <SheetContent data-sheet="risk-explainer" className="bv-risk-explainer">
        <SheetHeader>
          <SheetTitle>{t('accounts:riskHowTitle')}</SheetTitle>
          <SheetDescription>{t('accounts:riskHowIntro')}</SheetDescription>
        </SheetHeader>
        <section>
          <h4>{n(0)}</h4>
          <p>{t('accounts:riskHowMeasureBody')}</p>
        </section>
        <section>
          <h4>{n(1)}</h4>
          <div className="bv-risk-how-boxes">
            {SCORE_BOXES.map(([title, max, points, bar]) => (
              <div key={title} className="bv-risk-how-box">
                <strong>{t(title)}</strong> <span className="bv-muted">{t(max)}</span>
                <div className="bv-risk-how-bar">
                  <span style={{ width: `${bar}%` }} />
                </div>
                <ul>
                  {[1, 2, 3].map((i) => (
                    <li key={i}>{t(`${points}${i}`)}</li>
                  ))}
                </ul>
              </div>
            ))}
          </div>
        </section>
        <section>
          <h4>{n(2)}</h4>
          <ul className="bv-risk-how-bands">
            {BANDS.map((b) => (
              <li key={b.band} data-tone={b.tone}>
                <b>{b.sample}</b> <strong>{t(b.band)}</strong> <span className="bv-muted">{b.range}</span> <span>{t(b.text)}</span>
              </li>
            ))}
          </ul>
        </section>
        <section>
          <h4>{n(3)}</h4>
          <ul>
            {[1, 2, 3].map((i) => (
              <li key={i}>{t(`accounts:riskHowGate${i}`)}</li>
            ))}
          </ul>
        </section>
        <section>
          <h4>{n(4)}</h4>
          <p className="bv-risk-how-chain">{CHAIN.map((k) => t(k)).join(CHAIN_SEPARATOR)}</p>
          <p>{t('accounts:riskHowTermBody')}</p>
          <div className="bv-risk-how-actions">
            <Button
              type="button"
              variant="outline"
              size="sm"
              onClick={() => {
                onOpenChange(false);
                void navigate('/settings', { state: { tab: 'riskScore' } });
              }}
            >
              {t('accounts:riskHowTermCompanyLink')}
            </Button>
            {onEditAccount && (
              <Button
                type="button"
                variant="outline"
                size="sm"
                onClick={() => {
                  onOpenChange(false);
                  onEditAccount();
                }}
              >
                {t('accounts:riskHowTermAccountLink')}
              </Button>
            )}
          </div>
        </section>
        <section>
          <h4>{n(5)}</h4>
          <ul>
            {[1, 2, 3].map((i) => (
              <li key={i}>{t(`accounts:riskHowTiming${i}`)}</li>
            ))}
          </ul>
        </section>
      </SheetContent>
    </Sheet>
  );
}
