// The parts of a found device that the discovery list and the port test both show.
import { useTranslation } from 'react-i18next';
import type { DeviceCandidate } from '../../../host/commands';
import { Badge } from '../../../ui/badge';
import { VERDICT_KEYS, evidence_text, reading_grams } from '../rules/scaleText';

export function VerdictText({ verdict }: { verdict: DeviceCandidate['verdict'] }) {
  const { t } = useTranslation();
  return <span data-slot="scale-verdict">{t(VERDICT_KEYS[verdict])}</span>;
}

export function VerdictBadge({ verdict }: { verdict: DeviceCandidate['verdict'] }) {
  const { t } = useTranslation();
  const variant = verdict === 'scale' ? 'success' : verdict === 'likely' ? 'info' : 'secondary';
  return (
    <Badge variant={variant} data-slot="scale-verdict">
      {t(VERDICT_KEYS[verdict])}
    </Badge>
  );
}

/** " · Okundu: 12,50 g" when the device sent a weight. */
export function CandidateReading({ candidate }: { candidate: DeviceCandidate }) {
  const { t } = useTranslation();
  if (!candidate.lastReading) return null;
  return <> · {t('scale:testGotWeight', { weight: reading_grams(candidate.lastReading) })}</>;
}

export function CandidateEvidence({ candidate }: { candidate: DeviceCandidate }) {
  const { t } = useTranslation();
  if (candidate.evidence.length === 0) return null;
  return (
    <ul className="bv-scale-chips" data-slot="scale-evidence">
      {candidate.evidence.map((e, i) => (
        <li key={i}>
          <Badge variant="soft">{evidence_text(e, t)}</Badge>
        </li>
      ))}
    </ul>
  );
}
