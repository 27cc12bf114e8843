import { useTranslation } from 'react-i18next';
import type { Notification } from '../../../domain/records';
import { useAppDispatch, useAppSelector } from '../../../store/hooks';
import { notificationActions } from '../../../store/slices/notification';
import { ConfirmDialog } from '../../../ui/confirm-dialog';
import { useOpenNotificationTarget } from '../hooks/useActivateNotification';

/** Asks before opening a notification that was processed already. */
export function ProcessedNotificationDialog() {
  const { t } = useTranslation();
  const dispatch = useAppDispatch();
  const pending = useAppSelector((s) => s.notification.processedNotification) as Notification | null;
  const openTarget = useOpenNotificationTarget();
  const close = () => dispatch(notificationActions._closeProcessedNotification());
  const ref = typeof pending?.processed_ref === 'string' && pending.processed_ref !== '' ? pending.processed_ref : t('common:notificationHandledEarlier');
  return (
    <ConfirmDialog
      open={pending !== null}
      onOpenChange={(open) => !open && close()}
      title={t('common:notificationHandled')}
      description={t('common:notificationHandledBody', { ref, dup: t('common:duplicateEntry') })}
      confirmLabel={t('common:continueAction')}
      cancelLabel={t('common:cancel')}
      onConfirm={() => {
        if (pending) void openTarget(pending.type, pending.payload, String(pending.id));
        close();
      }}
    />
  );
}
