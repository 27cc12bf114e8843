// The application-wide scale feed: every reading and connection change goes to the store, and a
// scale that stops sending is marked stale after the limit in force when its last reading came.
import type { Dispatch, UnknownAction } from '@reduxjs/toolkit';
import { scaleActions, selectStaleAfterMs, type ScaleState } from '../../store/slices/scale';
import { scaleClient, subscribeScaleEvents, type ScaleClient } from './client';
import { formatScaleError } from './rules/scaleText';

export interface FeedStore {
  dispatch: Dispatch<UnknownAction>;
  getState: () => { scale: ScaleState };
}

export interface FeedDeps {
  client?: Pick<ScaleClient, 'overview'>;
  subscribe?: typeof subscribeScaleEvents;
  t: (key: string) => string;
}

/** Loads the overview into the store; a failure is kept as the service error. */
export async function loadScaleOverview(dispatch: Dispatch<UnknownAction>, deps: Omit<FeedDeps, 'subscribe'>): Promise<void> {
  try {
    dispatch(scaleActions.overviewLoaded(await (deps.client ?? scaleClient).overview()));
  } catch (error) {
    dispatch(scaleActions.overviewFailed(formatScaleError(error, deps.t)));
  }
}

/** Starts the feed; the function returned stops it. */
export function startScaleLiveFeed(store: FeedStore, deps: FeedDeps): () => void {
  const timers = new Map<string, ReturnType<typeof setTimeout>>();
  const dispose = (deps.subscribe ?? subscribeScaleEvents)({
    weight: ({ scaleId, weight }) => {
      store.dispatch(scaleActions.weightReceived({ scaleId, weight }));
      clearTimeout(timers.get(scaleId));
      const limit = selectStaleAfterMs(store.getState().scale);
      timers.set(
        scaleId,
        setTimeout(() => {
          timers.delete(scaleId);
          store.dispatch(scaleActions.readingWentStale({ scaleId }));
        }, limit),
      );
    },
    connection: (event) => store.dispatch(scaleActions.connectionChanged(event)),
  });
  void loadScaleOverview(store.dispatch, deps);
  return () => {
    dispose();
    for (const timer of timers.values()) clearTimeout(timer);
    timers.clear();
  };
}
