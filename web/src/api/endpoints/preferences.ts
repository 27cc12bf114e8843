// The user's preferences kept by the service, mirrored in the `preferences` slice. While nobody
// is signed in both operations work on the mirror alone.
import type { ApiError } from '../errors';
import { hydratePreferences, patchPreferences, preferencesOf, type ApiRootState, type UserPreferences } from '../session';
import { as_record, data_of, tag } from '../shape';
import { vostApi } from '../vostApi';

export type { UserPreferences };

/** Unused preferences stay cached this many seconds. */
export const PREFERENCES_KEEP_SECONDS = 300;

type WithPreferences = ApiRootState;

const mirror_of = (state: WithPreferences): UserPreferences => preferencesOf(state.preferences ?? {});

const signed_in = (state: WithPreferences) => Boolean(state.auth?.token);

export const preferencesApi = vostApi.injectEndpoints({
  endpoints: (build) => ({
    getUserPreferences: build.query<UserPreferences, void>({
      async queryFn(_arg, api, _extra, baseQuery) {
        const state = api.getState() as WithPreferences;
        if (!signed_in(state)) return { data: mirror_of(state) };
        const answer = await baseQuery('/user/preferences');
        if (answer.error) return { error: answer.error as ApiError };
        const data = as_record(data_of(answer.data)) ?? {};
        api.dispatch(hydratePreferences(data));
        return { data };
      },
      providesTags: [tag('UserPreference', 'SELF')],
      keepUnusedDataFor: PREFERENCES_KEEP_SECONDS,
    }),
    updateUserPreferences: build.mutation<UserPreferences, UserPreferences>({
      async queryFn(changes, api, _extra, baseQuery) {
        if (!signed_in(api.getState() as WithPreferences)) return { data: changes };
        const answer = await baseQuery({ url: '/user/preferences', method: 'PUT', body: changes });
        if (answer.error) return { error: answer.error as ApiError };
        const data = as_record(data_of(answer.data)) ?? changes;
        api.dispatch(patchPreferences(data));
        return { data };
      },
      // The change shows at once; the cached answer goes back when the service refuses it.
      async onQueryStarted(changes, { dispatch, queryFulfilled }) {
        dispatch(patchPreferences(changes));
        const patch = dispatch(
          preferencesApi.util.updateQueryData('getUserPreferences', undefined, (draft) => {
            // Nothing cached yet, or a failed read: nothing to patch.
            if (draft) Object.assign(draft, changes);
          }),
        );
        try {
          await queryFulfilled;
        } catch {
          patch.undo();
        }
      },
      invalidatesTags: (_r, _e, changes) => ('timezone' in changes ? ['Report', 'Vault'] : []),
    }),
  }),
});

export const { useGetUserPreferencesQuery, useUpdateUserPreferencesMutation } = preferencesApi;
