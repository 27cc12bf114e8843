import { useTranslation } from 'react-i18next';
import type { ConnectionStatus } from '../../../host/commands';

/** The connection state as a coloured dot and a word; a disconnected scale's reason as tooltip. */
export function ScaleStatusPill({ status }: { status: ConnectionStatus }) {
  const { t } = useTranslation();
  const reason = status.status === 'disconnected' ? status.reason : undefined;
  return (
    <span data-slot="scale-status" data-status={status.status} className="bv-scale-pill" title={reason || undefined}>
      <span className="bv-scale-dot" aria-hidden />
      {t(`scale:${status.status}`)}
    </span>
  );
}
