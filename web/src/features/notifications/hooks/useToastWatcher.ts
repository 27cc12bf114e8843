import { useEffect, useRef } from 'react';
import { useTranslation } from 'react-i18next';
import { toast } from 'sonner';
import type { Notification } from '../../../domain/records';
import { show_toast } from '../../../ui/toast';
import { notificationsApi, useGetNotificationsQuery, useMarkReadMutation, useMarkViewedOnToastMutation } from '../api';
import { activationNoticeText } from '../rules/activationNotice';
import { staleReasons } from '../rules/staleReasons';
import { toastContent } from '../rules/toastContent';
import { freshToasts, seedToasts, type ToastSeed } from '../rules/toastWatcher';
import { useAppDispatch } from '../../../store/hooks';
import { useActivateNotification } from './useActivateNotification';

export const TOAST_LIST = { unread_only: true, limit: 20 } as const;
export const FULL_LIST = { limit: 50 } as const;

/** Shows each new unread notification once as a toast; the first list only seeds. */
export function useToastWatcher() {
  const { t } = useTranslation();
  const dispatch = useAppDispatch();
  const { data } = useGetNotificationsQuery(TOAST_LIST);
  const [markViewed] = useMarkViewedOnToastMutation();
  const [markRead] = useMarkReadMutation();
  const activate = useActivateNotification();
  const seed = useRef<ToastSeed | null>(null);

  useEffect(() => {
    if (!data) return;
    if (seed.current === null) {
      seed.current = seedToasts(data.notifications);
      return;
    }
    for (const n of freshToasts(seed.current, data.notifications)) {
      const content = toastContent(n, t);
      const act = async () => {
        toast.dismiss();
        void markViewed(n.id);
        if (!n.is_read) void markRead(n.id);
        const request = dispatch(notificationsApi.endpoints.getNotifications.initiate(FULL_LIST, { forceRefetch: true }));
        const full = await request;
        // Read once: the cache need not keep the list for this.
        request.unsubscribe();
        const list = full.data?.notifications ?? [];
        const current: Notification = list.find((x) => String(x.id) === String(n.id)) ?? n;
        const result = await activate(current, staleReasons(list).get(String(n.id)) ?? null);
        if (result === 'noLinkedAccount' || result === 'subCompanyUnavailable') {
          const { title, body } = activationNoticeText(result, t);
          show_toast('warning', title, { description: body });
        }
      };
      show_toast('info', content.title, {
        id: `notif-toast-${n.id}`,
        description: content.body,
        duration: content.durationMs,
        onDismiss: () => void markViewed(n.id),
        action: content.actionKey ? { label: t(content.actionKey), onClick: () => void act() } : undefined,
      });
    }
  }, [data, t, dispatch, markViewed, markRead, activate]);
}
