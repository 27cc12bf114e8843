// Workshops, their gold movements and weekly balances.
import { query_url, seg } from '../../api/query';
import { data_of, list_tags, nothing, rest_of, tag } from '../../api/shape';
import { vostApi, type Tag } from '../../api/vostApi';
import type { Id, Movement, MovementBody, MovementsPage, WeeklyBalance, Workshop, WorkshopBody } from '../../domain/records';

export interface ListWorkshopsArgs {
  /** False when left out. */
  include_inactive?: boolean;
}

export interface ListMovementsArgs {
  workshop_id: Id;
  week_number?: number;
  week_year?: number;
  view_as?: string;
  limit?: number;
  offset?: number;
}

type MovementArgs = { workshop_id: Id } & MovementBody;
type BulkMovementArgs = { workshop_id: Id; movements: MovementBody[] };

/** What any gold movement of a workshop changes. */
const movement_tags = (workshopId: Id): Tag[] => [
  tag('Workshop', workshopId),
  tag('Workshop', 'LIST'),
  tag('Notification', 'LIST'),
  tag('NotificationCount', 'UNREAD'),
  'Vault',
  tag('Dashboard', 'STATS'),
  tag('Transaction', 'LIST'),
];

const movement_request = (suffix: string) => (arg: MovementArgs | BulkMovementArgs) => ({
  url: `/workshops/${seg(arg.workshop_id)}/${suffix}`,
  method: 'POST',
  body: rest_of(arg, 'workshop_id'),
});

export const workshopsApi = vostApi.injectEndpoints({
  endpoints: (build) => ({
    listWorkshops: build.query<Workshop[], ListWorkshopsArgs | void>({
      query: (arg) => query_url('/workshops', [['include_inactive', arg?.include_inactive ?? false]]),
      transformResponse: data_of,
      providesTags: (result) => list_tags('Workshop', result),
    }),
    getWorkshop: build.query<Workshop, Id>({
      query: (id) => `/workshops/${seg(id)}`,
      transformResponse: data_of,
      providesTags: (_r, _e, id) => [tag('Workshop', id)],
    }),
    createWorkshop: build.mutation<Workshop, WorkshopBody>({
      query: (arg) => ({ url: '/workshops', method: 'POST', body: arg }),
      transformResponse: data_of,
      invalidatesTags: [tag('Workshop', 'LIST')],
    }),
    updateWorkshop: build.mutation<Workshop, { id: Id } & Partial<WorkshopBody>>({
      query: (arg) => ({ url: `/workshops/${seg(arg.id)}`, method: 'PUT', body: rest_of(arg, 'id') }),
      transformResponse: data_of,
      invalidatesTags: (_r, _e, { id }) => [
        tag('Workshop', id),
        tag('Workshop', 'LIST'),
        tag('Account', 'LIST'),
        tag('AccountSummary', 'LIST'),
      ],
    }),
    deactivateWorkshop: build.mutation<void, Id>({
      query: (id) => ({ url: `/workshops/${seg(id)}/deactivate`, method: 'POST' }),
      transformResponse: nothing,
      invalidatesTags: (_r, _e, id) => [tag('Workshop', id), tag('Workshop', 'LIST')],
      // Gone from the active lists at once; back when the service refuses.
      async onQueryStarted(id, { dispatch, getState, queryFulfilled }) {
        const patches = workshopsApi.util
          .selectCachedArgsForQuery(getState(), 'listWorkshops')
          .filter((arg) => !arg?.include_inactive)
          .map((arg) =>
            dispatch(
              workshopsApi.util.updateQueryData('listWorkshops', arg, (draft) =>
                Array.isArray(draft) ? draft.filter((w) => w.id !== id) : draft,
              ),
            ),
          );
        try {
          await queryFulfilled;
        } catch {
          for (const patch of patches) patch.undo();
        }
      },
    }),
    reactivateWorkshop: build.mutation<void, Id>({
      query: (id) => ({ url: `/workshops/${seg(id)}/reactivate`, method: 'POST' }),
      transformResponse: nothing,
      invalidatesTags: (_r, _e, id) => [tag('Workshop', id), tag('Workshop', 'LIST')],
    }),
    deleteWorkshop: build.mutation<void, Id>({
      query: (id) => ({ url: `/workshops/${seg(id)}`, method: 'DELETE' }),
      transformResponse: nothing,
      invalidatesTags: (_r, _e, id) => [tag('Workshop', id), tag('Workshop', 'LIST')],
    }),
    giveGold: build.mutation<void, MovementArgs>({
      query: movement_request('give'),
      transformResponse: nothing,
      invalidatesTags: (_r, _e, { workshop_id }) => movement_tags(workshop_id),
    }),
    receiveGold: build.mutation<Movement, MovementArgs>({
      query: movement_request('receive'),
      transformResponse: data_of,
      invalidatesTags: (_r, _e, { workshop_id }) => movement_tags(workshop_id),
    }),
    recordMovement: build.mutation<Movement, MovementArgs>({
      query: movement_request('movements'),
      transformResponse: data_of,
      invalidatesTags: (_r, _e, { workshop_id }) => movement_tags(workshop_id),
    }),
    bulkRecordMovements: build.mutation<MovementsPage, BulkMovementArgs>({
      query: movement_request('movements/bulk'),
      transformResponse: data_of,
      invalidatesTags: (_r, _e, { workshop_id }) => movement_tags(workshop_id),
    }),
    getWeeklyBalances: build.query<WeeklyBalance[], Id>({
      query: (id) => `/workshops/${seg(id)}/weekly-balances`,
      transformResponse: data_of,
      providesTags: (_r, _e, id) => [tag('Workshop', id)],
    }),
    listMovements: build.query<MovementsPage, ListMovementsArgs>({
      query: (arg) =>
        query_url(`/workshops/${seg(arg.workshop_id)}/movements`, [
          ['week_number', arg.week_number],
          ['week_year', arg.week_year],
          ['view_as', arg.view_as],
          ['limit', arg.limit ?? 200],
          ['offset', arg.offset ?? 0],
        ]),
      transformResponse: data_of,
      providesTags: (_r, _e, { workshop_id }) => [tag('Workshop', workshop_id)],
    }),
    deleteMovement: build.mutation<void, { workshop_id: Id; movement_id: Id }>({
      query: ({ workshop_id, movement_id }) => ({
        url: `/workshops/${seg(workshop_id)}/movements/${seg(movement_id)}`,
        method: 'DELETE',
      }),
      transformResponse: nothing,
      invalidatesTags: (_r, _e, { workshop_id }) => [
        tag('Workshop', workshop_id),
        tag('Workshop', 'LIST'),
        'Vault',
        tag('Dashboard', 'STATS'),
        tag('Transaction', 'LIST'),
      ],
    }),
  }),
});

export const {
  useListWorkshopsQuery,
  useGetWorkshopQuery,
  useCreateWorkshopMutation,
  useUpdateWorkshopMutation,
  useDeactivateWorkshopMutation,
  useReactivateWorkshopMutation,
  useDeleteWorkshopMutation,
  useGiveGoldMutation,
  useReceiveGoldMutation,
  useRecordMovementMutation,
  useBulkRecordMovementsMutation,
  useGetWeeklyBalancesQuery,
  useListMovementsQuery,
  useDeleteMovementMutation,
} = workshopsApi;
