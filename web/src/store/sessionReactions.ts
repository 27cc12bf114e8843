// What the start and end of a session, and a switch of the viewed company, do to the rest of
// the store. Runs in the listener stage, after the reducers saw the action.
import { createListenerMiddleware, isAnyOf, type UnknownAction } from '@reduxjs/toolkit';
import { resetVostApi } from '../api/vostApi';
import { sessionEnded, sessionStarted, setActiveCompany } from './slices/auth';
import { notificationActions } from './slices/notification';
import { preferencesActions } from './slices/preferences';
import { transactionActions } from './slices/transaction';
import { workshopActions } from './slices/workshop';

/**
 * Actions that drop every cached REST answer; each is dispatched when a session starts or ends
 * and when the viewed company changes. The REST cache puts its reset here.
 */
export const REST_CACHE_RESETS: Array<() => UnknownAction> = [resetVostApi];

export function addSessionReactions(listener: ReturnType<typeof createListenerMiddleware>): void {
  listener.startListening({
    matcher: isAnyOf(sessionStarted, sessionEnded, setActiveCompany),
    effect: (_action, api) => {
      for (const reset of REST_CACHE_RESETS) api.dispatch(reset());
    },
  });
  listener.startListening({
    actionCreator: sessionEnded,
    effect: (_action, api) => {
      api.dispatch(notificationActions._clearSelectedNotificationPayload());
      api.dispatch(workshopActions.resetDetail());
      api.dispatch(transactionActions.closeWizard());
      api.dispatch(preferencesActions.clearPreferences());
    },
  });
}
