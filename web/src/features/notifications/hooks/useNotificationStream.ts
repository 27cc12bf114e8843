import { useEffect } from 'react';
import { resolve_api_base } from '../../../api/address';
import { session_headers } from '../../../api/baseQuery';
import { TAG_TYPES, vostApi, type Tag, type TagType } from '../../../api/vostApi';
import { useAppDispatch, useAppSelector } from '../../../store/hooks';
import { startNotificationStream } from '../stream/notificationStream';

/** What a long outage may have left stale. */
const AFTER_OUTAGE: Tag[] = [
  { type: 'Notification', id: 'LIST' },
  { type: 'NotificationCount', id: 'UNREAD' },
  'Workshop',
  'Transaction',
  'Account',
  'AccountSummary',
  'Vault',
  'Dashboard',
  'ProductKind',
  'LaborRate',
];
const NEW_NOTIFICATION: Tag[] = [
  { type: 'Notification', id: 'LIST' },
  { type: 'NotificationCount', id: 'UNREAD' },
];
const KNOWN = new Set<string>(TAG_TYPES);

/** Follows the service's event stream while signed in; restarted on a change of session. */
export function useNotificationStream() {
  const dispatch = useAppDispatch();
  const token = useAppSelector((s) => s.auth.token);
  const companyId = useAppSelector((s) => s.auth.companyId);
  const activeCompanyId = useAppSelector((s) => s.auth.activeCompanyId);
  const serverUrl = useAppSelector((s) => s.connection.serverUrl);

  useEffect(() => {
    if (!token) return;
    const { base } = resolve_api_base(serverUrl);
    const handle = startNotificationStream({
      url: `${base}/notifications/stream`,
      headers: session_headers({ token, companyId, activeCompanyId }),
      onNotification: () => dispatch(vostApi.util.invalidateTags(NEW_NOTIFICATION)),
      onInvalidate: (tags) => {
        const known = tags.filter((t): t is TagType => KNOWN.has(t));
        if (known.length > 0) dispatch(vostApi.util.invalidateTags(known));
      },
      onRefetchAll: () => dispatch(vostApi.util.invalidateTags(AFTER_OUTAGE)),
    });
    return () => handle.stop();
  }, [dispatch, token, companyId, activeCompanyId, serverUrl]);
}
