// Staff, their advances and weekly wages.
import { data_of, list_tags, nothing, rest_of, seg, tag, with_query, type ApiRecord, type Id } from '../shape';
import { vostApi } from '../vostApi';

export interface ListPersonnelArgs {
  /** True when left out. */
  active_only?: boolean;
  search?: string;
}

const MEMBER_TAGS = (id: Id) => [tag('Personnel', id), tag('Personnel', 'LIST'), tag('Personnel', 'SUMMARY')];

export const personnelApi = vostApi.injectEndpoints({
  endpoints: (build) => ({
    listPersonnel: build.query<ApiRecord[], ListPersonnelArgs | void>({
      query: (arg) =>
        with_query('/personnel', [
          ['active_only', arg?.active_only ?? true],
          ['search', arg?.search?.trim() || undefined],
        ]),
      transformResponse: data_of<ApiRecord[]>,
      providesTags: (result) => list_tags('Personnel', result),
    }),
    getPersonnel: build.query<ApiRecord, Id>({
      query: (id) => `/personnel/${seg(id)}`,
      transformResponse: data_of<ApiRecord>,
      providesTags: (_r, _e, id) => [tag('Personnel', id)],
    }),
    createPersonnel: build.mutation<ApiRecord, ApiRecord>({
      query: (arg) => ({ url: '/personnel', method: 'POST', body: arg }),
      transformResponse: data_of<ApiRecord>,
      invalidatesTags: [tag('Personnel', 'LIST'), tag('Personnel', 'SUMMARY')],
    }),
    updatePersonnel: build.mutation<ApiRecord, { id: Id } & ApiRecord>({
      query: (arg) => ({ url: `/personnel/${seg(arg.id)}`, method: 'PUT', body: rest_of(arg, 'id') }),
      transformResponse: data_of<ApiRecord>,
      invalidatesTags: (_r, _e, { id }) => MEMBER_TAGS(id),
    }),
    deactivatePersonnel: build.mutation<void, Id>({
      query: (id) => ({ url: `/personnel/${seg(id)}/deactivate`, method: 'POST' }),
      transformResponse: nothing,
      invalidatesTags: (_r, _e, id) => MEMBER_TAGS(id),
    }),
    reactivatePersonnel: build.mutation<void, Id>({
      query: (id) => ({ url: `/personnel/${seg(id)}/reactivate`, method: 'POST' }),
      transformResponse: nothing,
      invalidatesTags: (_r, _e, id) => MEMBER_TAGS(id),
    }),
    listAdvances: build.query<ApiRecord[], Id>({
      query: (id) => `/personnel/${seg(id)}/advances`,
      transformResponse: data_of<ApiRecord[]>,
      providesTags: (_r, _e, id) => [tag('Personnel', id)],
    }),
    createAdvance: build.mutation<ApiRecord, { personnel_id: Id } & ApiRecord>({
      query: (arg) => ({
        url: `/personnel/${seg(arg.personnel_id)}/advances`,
        method: 'POST',
        body: rest_of(arg, 'personnel_id'),
      }),
      transformResponse: data_of<ApiRecord>,
      invalidatesTags: (_r, _e, { personnel_id }) => [tag('Personnel', personnel_id)],
    }),
    updateAdvance: build.mutation<ApiRecord, { personnel_id: Id; advance_id: Id } & ApiRecord>({
      query: (arg) => ({
        url: `/personnel/${seg(arg.personnel_id)}/advances/${seg(arg.advance_id)}`,
        method: 'PUT',
        body: rest_of(arg, 'personnel_id', 'advance_id'),
      }),
      transformResponse: data_of<ApiRecord>,
      invalidatesTags: (_r, _e, { personnel_id }) => [tag('Personnel', personnel_id)],
    }),
    deleteAdvance: build.mutation<void, { personnel_id: Id; advance_id: Id }>({
      query: ({ personnel_id, advance_id }) => ({
        url: `/personnel/${seg(personnel_id)}/advances/${seg(advance_id)}`,
        method: 'DELETE',
      }),
      transformResponse: nothing,
      invalidatesTags: (_r, _e, { personnel_id }) => [tag('Personnel', personnel_id)],
    }),
    updateWeeklySalary: build.mutation<void, { id: Id; salary_try: unknown }>({
      query: ({ id, salary_try }) => ({ url: `/personnel/${seg(id)}/weekly-salary`, method: 'PUT', body: { salary_try } }),
      transformResponse: nothing,
      invalidatesTags: (_r, _e, { id }) => MEMBER_TAGS(id),
    }),
    getPersonnelSummary: build.query<ApiRecord, void>({
      query: () => '/personnel/summary',
      transformResponse: data_of<ApiRecord>,
      providesTags: [tag('Personnel', 'SUMMARY')],
    }),
  }),
});

export const {
  useListPersonnelQuery,
  useGetPersonnelQuery,
  useCreatePersonnelMutation,
  useUpdatePersonnelMutation,
  useDeactivatePersonnelMutation,
  useReactivatePersonnelMutation,
  useListAdvancesQuery,
  useCreateAdvanceMutation,
  useUpdateAdvanceMutation,
  useDeleteAdvanceMutation,
  useUpdateWeeklySalaryMutation,
  useGetPersonnelSummaryQuery,
} = personnelApi;
