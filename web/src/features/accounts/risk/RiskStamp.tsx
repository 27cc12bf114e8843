import { useTranslation } from 'react-i18next';
import type { AccountRisk } from '../../../domain/records';
import { riskStamp } from './riskRules';

/** The small box of a list row whose risk is alarming; nothing for any other account. */
export function RiskStamp({ record }: { record: AccountRisk | null | undefined }) {
  const { t } = useTranslation();
  const stamp = riskStamp(record);
  if (!stamp) return null;
  const band = t(stamp.label.key);
  return (
    <span data-slot="risk-stamp" data-tone={stamp.tone} className="bv-risk-stamp" role="img" aria-label={t('accounts:riskStampAria', { score: stamp.score, band })}>
      <b>{stamp.score}</b>
      <span>{band}</span>
    </span>
  );
}
