import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { DeviceCandidate, HostEvents } from '../../../host/commands';
import { Button } from '../../../ui/button';
import { scaleClient, subscribeScaleEvents } from '../client';
import { describeSerialSettings, formatScaleError, reading_grams } from '../rules/scaleText';
import { CandidateEvidence, VerdictBadge } from './CandidateParts';

function transport_line(c: DeviceCandidate): string {
  return c.transport.type === 'serial' ? `${c.transport.port} · ${describeSerialSettings(c.transport.settings)}` : `HID · ${c.transport.path}`;
}

/** Listens on every port for a scale, started as soon as it opens. */
export function ScaleDiscoveryPanel({ onPick, onCancel }: { onPick: (c: DeviceCandidate) => void; onCancel: () => void }) {
  const { t } = useTranslation();
  const [running, setRunning] = useState(false);
  const [result, setResult] = useState<DeviceCandidate[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [progress, setProgress] = useState<HostEvents['scale-discovery'] | null>(null);
  const open = useRef(true);

  const start = () => {
    setRunning(true);
    setResult(null);
    setError(null);
    setProgress(null);
    const stop = subscribeScaleEvents({ discovery: (p) => open.current && setProgress(p) });
    scaleClient
      .discover()
      .then(
        (found) => open.current && setResult(found),
        (e: unknown) => open.current && setError(formatScaleError(e, t)),
      )
      .finally(() => {
        stop();
        if (open.current) setRunning(false);
      });
  };

  useEffect(() => {
    open.current = true;
    start();
    return () => {
      open.current = false;
    };
    // Started once, as the panel opens.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  return (
    <section data-slot="scale-discovery" className="bv-scale-discovery" aria-busy={running}>
      <div className="bv-scale-actions">
        <Button type="button" disabled={running} onClick={start}>
          {running ? t('scale:discovering') : t('scale:discover')}
        </Button>
        <Button type="button" variant="cancel" onClick={onCancel}>
          {t('scale:cancel')}
        </Button>
      </div>
      {running && progress && <p data-slot="scale-discovery-progress">{t('scale:discoveryProgress', { port: progress.port, baud: progress.baudRate })}</p>}
      {error !== null && (
        <div className="bv-scale-error-box" role="alert">
          {error}
        </div>
      )}
      {result !== null && result.length === 0 && <p className="bv-muted">{t('scale:discoveryEmpty')}</p>}
      {result !== null && result.length > 0 && (
        <>
          <h4>{t('scale:candidatesTitle')}</h4>
          <ul className="bv-scale-candidates">
            {result.map((c, i) => (
              <li key={i} data-slot="scale-candidate" data-verdict={c.verdict}>
                <div className="bv-scale-card-head">
                  <strong>{c.product || c.label}</strong>
                  <VerdictBadge verdict={c.verdict} />
                </div>
                <div className="bv-muted">
                  {transport_line(c)}
                  {c.manufacturer ? ` · ${c.manufacturer}` : ''}
                  {c.lastReading ? ` · ${t('scale:lastReading')} ${reading_grams(c.lastReading)} g` : ''}
                </div>
                <CandidateEvidence candidate={c} />
                {c.verdict !== 'unknown' && (
                  <Button type="button" size="sm" variant={c.verdict === 'scale' ? 'default' : 'outline'} onClick={() => onPick(c)}>
                    {t('scale:useThis')}
                  </Button>
                )}
              </li>
            ))}
          </ul>
        </>
      )}
    </section>
  );
}
