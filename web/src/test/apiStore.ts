// A store with the REST cache and the slices the client reads, for tests of the client.
import { configureStore, type UnknownAction } from '@reduxjs/toolkit';
import { vostApi } from '../api';
import { sessionEndedByService, type ApiSession } from '../api/baseQuery';
import { create_connection_reducer, type ConnectionState } from '../connection/connectionSlice';
import { preferencesReducer, type PreferencesState } from '../store/slices/preferences';

const SIGNED_OUT: ApiSession = { token: null, companyId: null, activeCompanyId: null };

function authReducer(state: ApiSession = SIGNED_OUT, action: UnknownAction): ApiSession {
  return sessionEndedByService.match(action) ? SIGNED_OUT : state;
}

export interface ApiStoreOptions {
  serverUrl: string;
  auth?: Partial<ApiSession>;
  preferences?: PreferencesState;
}

export function make_api_store({ serverUrl, auth = {}, preferences = {} }: ApiStoreOptions) {
  const connection: ConnectionState = { mode: 'lan_client', serverUrl };
  return configureStore({
    reducer: {
      auth: authReducer,
      connection: create_connection_reducer('online', undefined),
      preferences: preferencesReducer,
      vostApi: vostApi.reducer,
    },
    preloadedState: { auth: { ...SIGNED_OUT, ...auth }, connection, preferences },
    middleware: (getDefault) => getDefault().concat(vostApi.middleware),
  });
}

export type ApiStore = ReturnType<typeof make_api_store>;
