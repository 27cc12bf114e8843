// The notification list, its read state and the notification preferences.
import { query_url, seg } from '../../api/query';
import { as_record, data_of, nothing, rest_of, tag } from '../../api/shape';
import { vostApi } from '../../api/vostApi';
import type { Id, Notification, NotificationPreference, NotificationsPage } from '../../domain/records';

export interface NotificationsArgs {
  unread_only?: boolean;
  limit?: number;
  offset?: number;
}

export type NotificationList = NotificationsPage;

function notification_list(answer: unknown): NotificationList {
  const data = as_record(data_of(answer));
  return {
    notifications: Array.isArray(data?.notifications) ? (data.notifications as Notification[]) : [],
    total: typeof data?.total === 'number' ? data.total : 0,
    unread_count: typeof data?.unread_count === 'number' ? data.unread_count : 0,
  };
}

const READ_TAGS = (id: Id) => [tag('Notification', id), tag('Notification', 'LIST'), tag('NotificationCount', 'UNREAD')];
const LIST_TAGS = [tag('Notification', 'LIST'), tag('NotificationCount', 'UNREAD')];

export const notificationsApi = vostApi.injectEndpoints({
  endpoints: (build) => ({
    getNotifications: build.query<NotificationList, NotificationsArgs | void>({
      query: (arg) =>
        query_url('/notifications', [
          ['unread_only', arg?.unread_only ? true : undefined],
          ['limit', arg?.limit || undefined],
          ['offset', arg?.offset || undefined],
        ]),
      transformResponse: notification_list,
      providesTags: (result) => [
        ...(result?.notifications ?? []).flatMap((n) =>
          typeof n.id === 'string' || typeof n.id === 'number' ? [tag('Notification', n.id)] : [],
        ),
        tag('Notification', 'LIST'),
      ],
    }),
    getUnreadCount: build.query<number, void>({
      query: () => '/notifications/unread-count',
      transformResponse: (answer: unknown) => as_record(data_of(answer))?.count as number,
      providesTags: [tag('NotificationCount', 'UNREAD')],
    }),
    markRead: build.mutation<void, Id>({
      query: (id) => ({ url: `/notifications/${seg(id)}/read`, method: 'POST' }),
      transformResponse: nothing,
      invalidatesTags: (_r, _e, id) => READ_TAGS(id),
    }),
    markProcessed: build.mutation<void, { id: Id; ref: unknown }>({
      query: ({ id, ref }) => ({ url: `/notifications/${seg(id)}/processed`, method: 'POST', body: { ref } }),
      transformResponse: nothing,
      invalidatesTags: (_r, _e, { id }) => READ_TAGS(id),
    }),
    markViewedOnToast: build.mutation<void, Id>({
      query: (id) => ({ url: `/notifications/${seg(id)}/viewed-on-toast`, method: 'POST' }),
      transformResponse: nothing,
      invalidatesTags: (_r, _e, id) => [tag('Notification', id), tag('Notification', 'LIST')],
    }),
    markAllRead: build.mutation<void, void>({
      query: () => ({ url: '/notifications/read-all', method: 'POST' }),
      transformResponse: nothing,
      invalidatesTags: LIST_TAGS,
    }),
    deleteNotification: build.mutation<void, Id>({
      query: (id) => ({ url: `/notifications/${seg(id)}`, method: 'DELETE' }),
      transformResponse: nothing,
      invalidatesTags: LIST_TAGS,
    }),
    clearAllNotifications: build.mutation<void, void>({
      query: () => ({ url: '/notifications', method: 'DELETE' }),
      transformResponse: nothing,
      invalidatesTags: LIST_TAGS,
    }),
    getNotificationPreferences: build.query<NotificationPreference[], void>({
      query: () => '/notification-preferences',
      transformResponse: data_of,
      providesTags: [tag('Notification', 'PREFERENCES')],
    }),
    updateNotificationPreference: build.mutation<void, NotificationPreference>({
      query: (arg) => ({ url: `/notification-preferences/${seg(arg.type)}`, method: 'PUT', body: rest_of(arg, 'type') }),
      transformResponse: nothing,
      invalidatesTags: [tag('Notification', 'PREFERENCES')],
    }),
  }),
});

export const {
  useGetNotificationsQuery,
  useGetUnreadCountQuery,
  useMarkReadMutation,
  useMarkProcessedMutation,
  useMarkViewedOnToastMutation,
  useMarkAllReadMutation,
  useDeleteNotificationMutation,
  useClearAllNotificationsMutation,
  useGetNotificationPreferencesQuery,
  useUpdateNotificationPreferenceMutation,
} = notificationsApi;
