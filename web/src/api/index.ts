// The REST client: the cache with every operation of the catalogue.
import './endpoints/notifications';
import './endpoints/accounts';
import './endpoints/companies';
import './endpoints/personnel';
import './endpoints/workshops';
import './endpoints/transactions';
import './endpoints/reports';
import './endpoints/preferences';
import './endpoints/system';
import { vostApi } from './vostApi';

export { vostApi, resetVostApi, TAG_TYPES, type Tag, type TagType } from './vostApi';
export { error_message, type ApiError } from './errors';
export { normalize_api_base, resolve_api_base, DEFAULT_API_BASE, LOCAL_API_BASE } from './address';

export const vostApiReducer = vostApi.reducer;
export const vostApiMiddleware = vostApi.middleware;
