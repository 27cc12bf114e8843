import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { ConnectionStatus, ProtocolInfo, ScaleConfig } from '../../../host/commands';
import { Button } from '../../../ui/button';
import { Switch } from '../../../ui/switch';
import type { ScaleActions } from '../actions';
import { protocol_name, transport_text } from '../rules/scaleText';
import { ScaleStatusPill } from './ScaleStatusPill';

interface Props {
  config: ScaleConfig;
  status: ConnectionStatus;
  active: boolean;
  protocols: ProtocolInfo[];
  actions: ScaleActions;
  onEdit: () => void;
}

/** One configured scale: its line, its state and what can be done with it. */
export function ScaleCard({ config, status, active, protocols, actions, onEdit }: Props) {
  const { t } = useTranslation();
  const [confirming, setConfirming] = useState(false);
  const linked = status.status !== 'disconnected';
  return (
    <li data-slot="scale-card" data-scale-id={config.id} data-active={active || undefined} className="bv-scale-card">
      <div className="bv-scale-card-head">
        <strong>{config.name}</strong>
        <ScaleStatusPill status={status} />
      </div>
      <div className="bv-muted" data-slot="scale-transport">
        {transport_text(config)} · {protocol_name(config.protocol, protocols)}
      </div>
      {status.status === 'disconnected' && status.reason && <div className="bv-muted bv-scale-reason">{status.reason}</div>}
      {confirming ? (
        <div className="bv-scale-actions" role="group">
          <span>{t('scale:removeConfirm', { name: config.name })}</span>
          <Button type="button" size="sm" variant="destructive" onClick={() => void actions.remove(config.id).then(() => setConfirming(false))}>
            {t('scale:remove')}
          </Button>
          <Button type="button" size="sm" variant="cancel" autoFocus onClick={() => setConfirming(false)}>
            {t('scale:cancel')}
          </Button>
        </div>
      ) : (
        <div className="bv-scale-actions">
          <label className="bv-scale-switch">
            <Switch checked={active} disabled={active} onCheckedChange={(on) => on && void actions.setActive(config.id)} />
            {t('scale:activeScale')}
          </label>
          <Button type="button" size="sm" variant="outline" onClick={() => void (linked ? actions.disconnect(config.id) : actions.connect(config.id))}>
            {linked ? t('scale:disconnect') : t('scale:connect')}
          </Button>
          <Button type="button" size="sm" variant="ghost" onClick={onEdit}>
            {t('scale:edit')}
          </Button>
          <Button type="button" size="sm" variant="ghost" onClick={() => setConfirming(true)}>
            {t('scale:remove')}
          </Button>
        </div>
      )}
    </li>
  );
}
