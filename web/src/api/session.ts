// What the REST client knows of the session and of the preferences mirror, and the actions it
// dispatches into them. The store's slices handle these actions; they are declared here, below
// the store, so that the client needs nothing from it.
import { createAction } from '@reduxjs/toolkit';

/** The session as the client reads it. */
export interface ApiSession {
  token: string | null;
  companyId: string | null;
  /** The branch being viewed; null while the user's own company is shown. */
  activeCompanyId: string | null;
}

/** The user preferences kept by the service, mirrored in the `preferences` slice. */
export type UserPreferences = Record<string, unknown>;

/** The parts of the store the client reads. */
export interface ApiRootState {
  auth?: ApiSession;
  connection?: { serverUrl?: string | null };
  preferences?: UserPreferences;
}

/** The session is over: a 401 to a request that carried a token, or a sign-out. */
export const sessionEnded = createAction('auth/sessionEnded');

/** The service's preferences replace the mirror. */
export const hydratePreferences = createAction<UserPreferences | null | undefined>('preferences/hydratePreferences');
/** Changed preferences are merged into the mirror. */
export const patchPreferences = createAction<UserPreferences>('preferences/patchPreferences');

/** The preferences without the persistence layer's own bookkeeping. */
export function preferencesOf(state: UserPreferences): UserPreferences {
  const { _persist: _ignored, ...rest } = state;
  return rest;
}
