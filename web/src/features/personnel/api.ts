// Staff, their advances and weekly wages.
import { query_url, seg } from '../../api/query';
import { data_of, list_tags, nothing, rest_of, tag } from '../../api/shape';
import { vostApi } from '../../api/vostApi';
import type { Advance, AdvanceBody, Id, Personnel, PersonnelBody, PersonnelDetail, PersonnelSummary } from '../../domain/records';
import type { Amount } from '../../domain/transaction';

export interface ListPersonnelArgs {
  /** True when left out. */
  active_only?: boolean;
  search?: string;
}

const MEMBER_TAGS = (id: Id) => [tag('Personnel', id), tag('Personnel', 'LIST'), tag('Personnel', 'SUMMARY')];

export const personnelApi = vostApi.injectEndpoints({
  endpoints: (build) => ({
    listPersonnel: build.query<Personnel[], ListPersonnelArgs | void>({
      query: (arg) =>
        query_url('/personnel', [
          ['active_only', arg?.active_only ?? true],
          ['search', arg?.search?.trim() || undefined],
        ]),
      transformResponse: data_of,
      providesTags: (result) => list_tags('Personnel', result),
    }),
    getPersonnel: build.query<PersonnelDetail, Id>({
      query: (id) => `/personnel/${seg(id)}`,
      transformResponse: data_of,
      providesTags: (_r, _e, id) => [tag('Personnel', id)],
    }),
    createPersonnel: build.mutation<Personnel, PersonnelBody>({
      query: (arg) => ({ url: '/personnel', method: 'POST', body: arg }),
      transformResponse: data_of,
      invalidatesTags: [tag('Personnel', 'LIST'), tag('Personnel', 'SUMMARY')],
    }),
    updatePersonnel: build.mutation<Personnel, { id: Id } & PersonnelBody>({
      query: (arg) => ({ url: `/personnel/${seg(arg.id)}`, method: 'PUT', body: rest_of(arg, 'id') }),
      transformResponse: data_of,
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
    listAdvances: build.query<Advance[], Id>({
      query: (id) => `/personnel/${seg(id)}/advances`,
      transformResponse: data_of,
      providesTags: (_r, _e, id) => [tag('Personnel', id)],
    }),
    createAdvance: build.mutation<Advance, { personnel_id: Id } & AdvanceBody>({
      query: (arg) => ({
        url: `/personnel/${seg(arg.personnel_id)}/advances`,
        method: 'POST',
        body: rest_of(arg, 'personnel_id'),
      }),
      transformResponse: data_of,
      invalidatesTags: (_r, _e, { personnel_id }) => [tag('Personnel', personnel_id)],
    }),
    updateAdvance: build.mutation<Advance, { personnel_id: Id; advance_id: Id } & AdvanceBody>({
      query: (arg) => ({
        url: `/personnel/${seg(arg.personnel_id)}/advances/${seg(arg.advance_id)}`,
        method: 'PUT',
        body: rest_of(arg, 'personnel_id', 'advance_id'),
      }),
      transformResponse: data_of,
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
    updateWeeklySalary: build.mutation<void, { id: Id; salary_try: Amount }>({
      query: ({ id, salary_try }) => ({ url: `/personnel/${seg(id)}/weekly-salary`, method: 'PUT', body: { salary_try } }),
      transformResponse: nothing,
      invalidatesTags: (_r, _e, { id }) => MEMBER_TAGS(id),
    }),
    getPersonnelSummary: build.query<PersonnelSummary, void>({
      query: () => '/personnel/summary',
      transformResponse: data_of,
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
