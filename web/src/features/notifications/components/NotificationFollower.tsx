import { ActivationNoticeDialog } from './ActivationNoticeDialog';
import { ProcessedNotificationDialog } from './ProcessedNotificationDialog';
import { ReportDialog } from './ReportDialog';
import { useNotificationStream } from '../hooks/useNotificationStream';
import { useToastWatcher } from '../hooks/useToastWatcher';

/** Mounted once in the shell: the event stream and the toasts of new notifications. */
export function NotificationFollower() {
  useNotificationStream();
  useToastWatcher();
  return (
    <>
      <ProcessedNotificationDialog />
      <ActivationNoticeDialog />
      <ReportDialog />
    </>
  );
}
