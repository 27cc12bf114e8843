// The store's slices, by key. The REST cache's reducer is the last entry.
import { vostApi } from '../api';
import { create_connection_reducer } from './slices/connection';
import { EDITION } from '../edition';
import type { StorageAdapter } from '../host/storageAdapter';
import { persisted } from './persistence';
import { accountReducer } from './slices/account';
import { authReducer } from './slices/auth';
import { liveRatesReducer } from './slices/liveRates';
import { notificationReducer } from './slices/notification';
import { onboardingReducer } from './slices/onboarding';
import { personnelReducer } from './slices/personnel';
import { preferencesReducer } from './slices/preferences';
import { printerReducer } from './slices/printer';
import { privacyLockReducer } from './slices/privacyLock';
import { receiptReducer } from './slices/receipt';
import { scaleReducer } from './slices/scale';
import { settingsReducer } from './slices/settings';
import { settingsUserReducer } from './slices/settingsUser';
import { transactionReducer } from './slices/transaction';
import { updateReducer } from './slices/update';
import { workshopReducer } from './slices/workshop';

export function createReducers(storage: StorageAdapter) {
  return {
    auth: persisted('auth', authReducer, storage),
    workshop: workshopReducer,
    account: accountReducer,
    transaction: transactionReducer,
    notification: notificationReducer,
    settings: persisted('settings', settingsReducer, storage),
    settings_user: settingsUserReducer,
    personnel: personnelReducer,
    preferences: persisted('preferences', preferencesReducer, storage),
    liveRates: liveRatesReducer,
    receipt: receiptReducer,
    printer: persisted('printer', printerReducer, storage),
    scale: scaleReducer,
    update: updateReducer,
    privacyLock: persisted('privacyLock', privacyLockReducer, storage),
    onboarding: persisted('onboarding', onboardingReducer, storage),
    connection: create_connection_reducer(EDITION),
    [vostApi.reducerPath]: vostApi.reducer,
  };
}
