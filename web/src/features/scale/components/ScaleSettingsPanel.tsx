import { useState } from 'react';
import '../scale.css';
import { useTranslation } from 'react-i18next';
import type { ConnectionStatus, ScaleConfig } from '../../../host/commands';
import { useAppDispatch, useAppSelector } from '../../../store/hooks';
import { selectActiveScale } from '../../../store/slices/scale';
import { Alert, AlertDescription } from '../../../ui/alert';
import { Button } from '../../../ui/button';
import { Switch } from '../../../ui/switch';
import { useScaleActions } from '../hooks/useScaleActions';
import { loadScaleOverview } from '../liveFeed';
import { config_from_candidate, new_scale_config } from '../rules/scaleText';
import { ScaleCard } from './ScaleCard';
import { ScaleConfigForm } from './ScaleConfigForm';
import { ScaleDiscoveryPanel } from './ScaleDiscoveryPanel';

const DISCONNECTED: ConnectionStatus = { status: 'disconnected' };

type View = { kind: 'none' } | { kind: 'discovering' } | { kind: 'editing'; draft: ScaleConfig };

/** The scales of this computer: the list, adding by discovery or by hand, and auto-fill. */
export function ScaleSettingsPanel() {
  const { t } = useTranslation();
  const dispatch = useAppDispatch();
  const actions = useScaleActions();
  // Each part on its own: readings change many times a second and this panel shows none.
  const hydrated = useAppSelector((s) => s.scale.hydrated);
  const serviceError = useAppSelector((s) => s.scale.serviceError);
  const settingsError = useAppSelector((s) => s.scale.settingsError);
  const settings = useAppSelector((s) => s.scale.settings);
  const protocols = useAppSelector((s) => s.scale.protocols);
  const statuses = useAppSelector((s) => s.scale.statuses);
  const active = useAppSelector((s) => selectActiveScale(s.scale));
  const [view, setView] = useState<View>({ kind: 'none' });
  const scales = settings?.scales ?? [];

  if (!hydrated && serviceError !== null)
    return (
      <section data-slot="scale-settings" data-state="unavailable" className="bv-scale-settings">
        <h3>{t('scale:settingsTitle')}</h3>
        <p>{t('scale:serviceUnavailable')}</p>
        <p className="bv-scale-error" data-slot="scale-service-error">
          {serviceError}
        </p>
        <p className="bv-muted">{t('scale:serviceUnavailableHint')}</p>
        <Button type="button" onClick={() => void loadScaleOverview(dispatch, { t })}>
          {t('scale:retry')}
        </Button>
      </section>
    );

  const buttons = (
    <div className="bv-scale-actions">
      <Button type="button" variant="outline" onClick={() => setView({ kind: 'discovering' })}>
        {t('scale:discover')}
      </Button>
      <Button type="button" onClick={() => setView({ kind: 'editing', draft: new_scale_config() })}>
        {t('scale:addScale')}
      </Button>
    </div>
  );

  return (
    <section data-slot="scale-settings" className="bv-scale-settings">
      <header>
        <h3>{t('scale:settingsTitle')}</h3>
        <p className="bv-muted">{t('scale:settingsHint')}</p>
        {scales.length > 0 && view.kind === 'none' && buttons}
      </header>
      {settingsError && (
        <Alert>
          <AlertDescription>{t('scale:settingsFileError', { message: settingsError })}</AlertDescription>
        </Alert>
      )}
      {scales.length === 0 && view.kind === 'none' && (
        <div data-slot="scale-empty">
          <h4>{t('scale:noScaleTitle')}</h4>
          <p className="bv-muted">{t('scale:noScaleHint')}</p>
          {buttons}
        </div>
      )}
      {view.kind === 'discovering' && (
        <ScaleDiscoveryPanel onCancel={() => setView({ kind: 'none' })} onPick={(c) => setView({ kind: 'editing', draft: config_from_candidate(c) })} />
      )}
      {view.kind === 'editing' && (
        <ScaleConfigForm
          key={view.draft.id}
          initial={view.draft}
          protocols={protocols}
          onCancel={() => setView({ kind: 'none' })}
          onSave={async (config) => {
            const saved = await actions.save(config);
            if (saved) setView({ kind: 'none' });
            return saved;
          }}
        />
      )}
      {scales.length > 0 && (
        <ul className="bv-scale-cards">
          {scales.map((c) => (
            <ScaleCard
              key={c.id}
              config={c}
              status={statuses[c.id] ?? DISCONNECTED}
              active={c.id === active?.id}
              protocols={protocols}
              actions={actions}
              onEdit={() => setView({ kind: 'editing', draft: c })}
            />
          ))}
        </ul>
      )}
      {settings && (
        <label className="bv-scale-switch" data-slot="scale-auto-fill">
          <Switch checked={settings.autoFill} onCheckedChange={(on) => void actions.setAutoFill(on)} />
          <span>
            {t('scale:autoFill')}
            <span className="bv-muted">{t('scale:autoFillHint')}</span>
          </span>
        </label>
      )}
    </section>
  );
}
