import { AlertTriangle, Bell, Factory, Info, Settings2, Trash2, UserRound } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import type { Notification } from '../../../domain/records';
import { notifTypeLabel } from '../../../domain/labels';
import { current_language, translator } from '../../../i18n';
import { useAppSelector } from '../../../store/hooks';
import { selectRole } from '../../../store/slices/auth';
import { Badge } from '../../../ui/badge';
import { Button } from '../../../ui/button';
import { ConfirmDialog } from '../../../ui/confirm-dialog';
import { Popover, PopoverContent, PopoverTrigger } from '../../../ui/popover';
import { SidebarMenuButton, SidebarMenuItem, useSidebar } from '../../../ui/sidebar';
import { show_error_toast } from '../../../ui/toast';
import { cn } from '../../../ui/utils';
import {
  useClearAllNotificationsMutation,
  useDeleteNotificationMutation,
  useGetNotificationsQuery,
  useGetUnreadCountQuery,
  useMarkAllReadMutation,
} from '../api';
import { useActivateNotification } from '../hooks/useActivateNotification';
import { ageInWords } from '../rules/age';
import { type NotificationCategory, type PanelTab, inTab, notificationCategory, panelTabs, rowBadge, unreadBadge, unreadByTab, visibleNotifications } from '../rules/panel';
import { staleReasons } from '../rules/staleReasons';
import '../notifications.css';

const TAB_KEYS: Readonly<Record<PanelTab, string>> = {
  all: 'notifications:tabAll',
  account: 'notifications:tabAccount',
  workshop: 'notifications:tabWorkshop',
  system: 'notifications:tabSystem',
};

const ICONS: Readonly<Record<NotificationCategory, typeof Info>> = { account: UserRound, workshop: Factory, system: Info };

function Row({ n, stale, onOpen, canDelete }: { n: Notification; stale: ReturnType<typeof staleReasons>; onOpen: (n: Notification) => void; canDelete: boolean }) {
  const { t } = useTranslation();
  const [remove] = useDeleteNotificationMutation();
  const reason = stale.get(String(n.id));
  const badge = rowBadge(n, reason);
  const Icon = n.severity === 'critical' ? AlertTriangle : ICONS[notificationCategory(n.type)];
  const title = n.title || notifTypeLabel(n.type, n.type, translator);
  return (
    <li className={cn('bv-notif-row', !n.is_read && 'bv-unread', !n.is_read && `bv-severity-${n.severity ?? 'info'}`)} data-id={String(n.id)}>
      <button type="button" className="bv-notif-open" onClick={() => onOpen(n)}>
        <Icon size={16} aria-hidden className="bv-notif-icon" />
        <span className="bv-notif-text">
          <span className={cn('bv-notif-title', reason && 'bv-stale')}>{title}</span>
          <span className="bv-notif-age">{ageInWords(n.created_at, Date.now(), current_language())}</span>
          {n.body && <span className="bv-notif-body">{n.body}</span>}
          {badge && (
            <Badge variant={badge.kind === 'critical' ? 'critical' : badge.kind === 'stale' ? 'warning' : 'success'}>
              {badge.kind === 'stale'
                ? t(badge.reason === 'DELETED' ? 'common:cancelled' : 'common:updated')
                : badge.kind === 'processed'
                  ? badge.ref
                    ? `${t('notifications:processed')} · ${badge.ref}`
                    : t('notifications:processed')
                  : t('notifications:critical')}
            </Badge>
          )}
        </span>
      </button>
      {canDelete && (
        <Button
          variant="ghost"
          size="icon"
          aria-label={t('common:deleteNotification')}
          onClick={() => remove(n.id).unwrap().catch((e: unknown) => show_error_toast(e, t('notifications:loadFailed')))}
        >
          <Trash2 size={14} aria-hidden />
        </Button>
      )}
    </li>
  );
}

/** The panel's contents: header, tabs, rows, footer. The list is asked for only while shown. */
function PanelBody({ close, askClear }: { close: () => void; askClear: () => void }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const role = useAppSelector(selectRole);
  const [tab, setTab] = useState<PanelTab>('all');
  const { data, isError } = useGetNotificationsQuery({ limit: 50 });
  const [markAll] = useMarkAllReadMutation();
  const activate = useActivateNotification();
  const list = visibleNotifications(data?.notifications ?? [], role);
  const tabs = panelTabs(role);
  const counts = unreadByTab(list, tabs);
  const shown = inTab(list, tab);
  const stale = staleReasons(list);
  const open = (n: Notification) => {
    close();
    void activate(n, stale.get(String(n.id)) ?? null);
  };
  return (
    <div className="bv-notif-panel" data-slot="notification-panel">
      <header className="bv-notif-head" data-tour="notifications.header">
        <h2>{t('glossary:notifications')}</h2>
        <div className="bv-notif-actions">
          {counts.all > 0 && (
            <Button variant="ghost" size="sm" onClick={() => markAll().unwrap().catch((e: unknown) => show_error_toast(e, t('notifications:loadFailed')))}>
              {t('common:markAllRead')}
            </Button>
          )}
          {list.length > 0 && role === 'OWNER' && (
            <Button variant="ghost" size="sm" onClick={askClear}>
              {t('notifications:clear')}
            </Button>
          )}
        </div>
      </header>
      <div role="tablist" className="bv-notif-tabs" data-tour="notifications.filters">
        {tabs.map((k) => (
          <button key={k} type="button" role="tab" aria-selected={tab === k} className={cn('bv-notif-tab', tab === k && 'bv-active')} onClick={() => setTab(k)}>
            {t(TAB_KEYS[k])}
            {counts[k] > 0 && <span className="bv-notif-count">{counts[k]}</span>}
          </button>
        ))}
      </div>
      {isError ? (
        <p role="alert" className="bv-notif-empty">
          {t('notifications:loadFailed')}
        </p>
      ) : shown.length === 0 ? (
        <p className="bv-notif-empty">{list.length === 0 ? t('notifications:empty') : t('notifications:emptyCategory')}</p>
      ) : (
        <ul className="bv-notif-list" data-tour="notifications.list">
          {shown.map((n) => (
            <Row key={String(n.id)} n={n} stale={stale} onOpen={open} canDelete={role === 'OWNER'} />
          ))}
        </ul>
      )}
      {list.length > 0 && (
        <footer className="bv-notif-foot">
          <Button
            variant="ghost"
            size="sm"
            onClick={() => {
              close();
              void navigate('/settings', { state: { section: 'notifications' } });
            }}
          >
            <Settings2 size={14} aria-hidden />
            {t('common:notificationSettings')}
          </Button>
        </footer>
      )}
    </div>
  );
}

/** The side bar's bell: the unread count as a badge, the panel beside it. */
export function NotificationPanelEntry() {
  const { t } = useTranslation();
  const { state } = useSidebar();
  const [open, setOpen] = useState(false);
  const [confirming, setConfirming] = useState(false);
  const [clearAll, clearing] = useClearAllNotificationsMutation();
  const { data: unread } = useGetUnreadCountQuery();
  const badge = unreadBadge(unread);
  return (
    <SidebarMenuItem>
      <Popover open={open} onOpenChange={setOpen}>
        <PopoverTrigger asChild>
          <SidebarMenuButton tooltip={t('glossary:notifications')} data-slot="notification-bell">
            <Bell aria-hidden />
            <span>{t('glossary:notifications')}</span>
            {badge &&
              (state === 'collapsed' ? (
                <span className="bv-notif-dot" aria-label={t('notifications:unreadCountAria', { count: unread ?? 0 })} />
              ) : (
                <span className="bv-notif-badge" aria-label={t('notifications:unreadCountAria', { count: unread ?? 0 })}>
                  {badge}
                </span>
              ))}
          </SidebarMenuButton>
        </PopoverTrigger>
        <PopoverContent side="right" align="end" className="bv-notif-popover">
          {open && <PanelBody close={() => setOpen(false)} askClear={() => setConfirming(true)} />}
        </PopoverContent>
      </Popover>
      {/* Outside the panel: the question takes the focus, which closes the panel. */}
      <ConfirmDialog
        open={confirming}
        onOpenChange={setConfirming}
        title={t('common:clearNotifications')}
        description={t('notifications:deleteAllConfirm')}
        confirmLabel={t('notifications:clear')}
        cancelLabel={t('common:cancelAction')}
        destructive
        busy={clearing.isLoading}
        onConfirm={() =>
          void clearAll()
            .unwrap()
            .then(() => {
              setConfirming(false);
              setOpen(false);
            })
            .catch((e: unknown) => show_error_toast(e, t('notifications:loadFailed')))
        }
      />
    </SidebarMenuItem>
  );
}

