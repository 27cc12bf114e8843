// The REST client: the one cache. The families inject their operations from their feature
// folders (features/<family>/api.ts); the preferences, which the store mirrors, live here.
import './endpoints/preferences';
import { vostApi } from './vostApi';

export { vostApi, resetVostApi, TAG_TYPES, type Tag, type TagType } from './vostApi';
export { error_message, type ApiError } from './errors';
export { normalize_api_base, resolve_api_base, DEFAULT_API_BASE, LOCAL_API_BASE } from './address';

export const vostApiReducer = vostApi.reducer;
export const vostApiMiddleware = vostApi.middleware;
