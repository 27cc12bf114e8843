import { useState } from 'react';
import '../scale.css';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { useAppSelector } from '../../../store/hooks';
import { selectActiveReading, selectActiveReadingStale, selectActiveScale, selectActiveStatus } from '../../../store/slices/scale';
import { Button } from '../../../ui/button';
import { useScaleActions } from '../hooks/useScaleActions';
import { tool_port_text } from '../rules/scaleText';
import { LiveWeightFigure } from './LiveWeightFigure';
import { ScaleDiagnosticsPanel } from './ScaleDiagnosticsPanel';
import { ScaleStatusPill } from './ScaleStatusPill';

/** The figure's place when there is no good reading to show. */
function Placeholder({ figure, text, warning = false }: { figure: string; text: string; warning?: boolean }) {
  return (
    <div data-slot="live-weight-placeholder" data-warning={warning || undefined} className="bv-live-weight">
      <div className="bv-live-weight-figure">{figure}</div>
      <span>{text}</span>
    </div>
  );
}

function Figure() {
  const { t } = useTranslation();
  const status = useAppSelector((s) => selectActiveStatus(s.scale));
  const reading = useAppSelector((s) => selectActiveReading(s.scale));
  const stale = useAppSelector((s) => selectActiveReadingStale(s.scale));
  if (status.status === 'connected') {
    if (reading && stale) return <Placeholder figure="—" text={t('scale:scaleQuiet')} />;
    if (reading && reading.status !== 'ok') return <Placeholder figure="⚠" text={t(`scale:${reading.status}`)} warning />;
    if (reading) return <LiveWeightFigure reading={reading} />;
    return <Placeholder figure="0" text={t('scale:noReading')} />;
  }
  if (status.status === 'connecting') return <Placeholder figure="—" text={t('scale:reconnecting')} />;
  return <Placeholder figure="—" text={status.reason || t('scale:disconnected')} />;
}

/** The scale tool: the active scale's live weight, large. */
export function ScaleToolPanel() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const actions = useScaleActions();
  const scale = useAppSelector((s) => selectActiveScale(s.scale));
  const status = useAppSelector((s) => selectActiveStatus(s.scale));
  const tare = useAppSelector((s) => s.scale.protocols.find((p) => p.id === scale?.protocol)?.supportsTare ?? false);
  const [diagnostics, setDiagnostics] = useState(false);
  if (!scale)
    return (
      <section data-slot="scale-tool" className="bv-scale-tool">
        <p>{t('scale:toolNoScale')}</p>
        <Button type="button" onClick={() => void navigate('/settings', { state: { tab: 'scale' } })}>
          {t('scale:goToSettings')}
        </Button>
      </section>
    );
  return (
    <section data-slot="scale-tool" className="bv-scale-tool">
      <header className="bv-scale-card-head">
        <strong>{scale.name}</strong>
        <ScaleStatusPill status={status} />
        <span className="bv-muted">{tool_port_text(scale)}</span>
        {status.status === 'connected' && tare && (
          <Button type="button" size="sm" variant="outline" onClick={() => void actions.tare(scale.id)}>
            {t('scale:tare')}
          </Button>
        )}
        {status.status === 'disconnected' && (
          <Button type="button" size="sm" onClick={() => void actions.connect(scale.id)}>
            {t('scale:connect')}
          </Button>
        )}
      </header>
      <Figure />
      <Button type="button" variant="link" aria-expanded={diagnostics} onClick={() => setDiagnostics((d) => !d)}>
        {t('scale:diagnostics')}
      </Button>
      {diagnostics && <ScaleDiagnosticsPanel scaleId={scale.id} />}
    </section>
  );
}
