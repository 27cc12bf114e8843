import { configureStore, type Middleware, type UnknownAction } from '@reduxjs/toolkit';
import { createApi, fakeBaseQuery } from '@reduxjs/toolkit/query';
import { describe, expect, it } from 'vitest';
import { sound_for_action, sound_for_mutation, type MutationOutcome } from './mutationSounds';

describe('sound_for_mutation', () => {
  const ok = (operation: string, args: unknown = {}): MutationOutcome => ({ operation, args, status: 'fulfilled' });

  it.each<[string, MutationOutcome, string | null]>([
    ['a save', ok('createAccount'), 'save'],
    ['a bulk save', ok('bulkCreateTransactions', { transactions: [{ type: 'SALE' }] }), 'save'],
    ['an update', ok('restoreTransaction'), 'update'],
    ['a delete', ok('archiveSubCompany'), 'delete'],
    ['an export', ok('exportReportToDriveExcel'), 'share'],
    ['an unmapped mutation', ok('updateUserPreferences'), null],
    ['a replacing save', ok('createTransaction', { replace_transaction_id: 'tx-1' }), 'update'],
    ['a save with a null replace id', ok('createTransaction', { replace_transaction_id: null }), 'save'],
    [
      'a bulk save replacing inside one entry',
      ok('bulkCreateTransactions', { transactions: [{ type: 'SALE' }, { type: 'SALE', replace_transaction_id: 7 }] }),
      'update',
    ],
    ['a movement edit', ok('bulkRecordMovements', { replaced_movement_ids: ['m-1'], movements: [] }), 'update'],
    ['an empty replaced list', ok('bulkRecordMovements', { replaced_movement_ids: [] }), 'save'],
    [
      'replaced movements inside a bulk entry',
      ok('bulkCreateTransactions', { transactions: [{ replaced_movement_ids: ['m-2'] }] }),
      'update',
    ],
    // The replacement rule belongs to saves only.
    ['an update carrying a replace id', ok('updateAccount', { replace_transaction_id: 'x' }), 'update'],
    ['a rejected save', { operation: 'createAccount', args: {}, status: 'rejected' }, 'error'],
    ['a rejected delete', { operation: 'deleteMovement', args: 1, status: 'rejected' }, 'error'],
    [
      'a rejection by its own condition',
      { operation: 'createAccount', args: {}, status: 'rejected', skippedByCondition: true },
      null,
    ],
    ['an aborted request', { operation: 'createAccount', args: {}, status: 'rejected', aborted: true }, null],
    ['a rejected unmapped mutation', { operation: 'updateUserPreferences', args: {}, status: 'rejected' }, null],
  ])('%s', (_, outcome, expected) => {
    expect(sound_for_mutation(outcome)).toBe(expected);
  });
});

describe('sound_for_action with the real REST cache', () => {
  type Body = Record<string, unknown>;
  const api = createApi({
    reducerPath: 'vostApi',
    baseQuery: fakeBaseQuery<{ message: string }>(),
    endpoints: (build) => ({
      createTransaction: build.mutation<Body, Body>({
        queryFn: (body) => (body['fail'] ? { error: { message: 'no' } } : { data: body }),
      }),
      deleteTransaction: build.mutation<null, string>({
        queryFn: async () => {
          await new Promise((resolve) => setTimeout(resolve, 20));
          return { data: null };
        },
      }),
      getTransaction: build.query<Body, string>({ queryFn: (id) => ({ data: { id } }) }),
    }),
  });

  function store_with_sounds() {
    const heard: string[] = [];
    const listen: Middleware = () => (next) => (action) => {
      const result = next(action);
      const sound = sound_for_action(action as UnknownAction);
      if (sound) heard.push(sound);
      return result;
    };
    const store = configureStore({
      reducer: { [api.reducerPath]: api.reducer },
      middleware: (getDefault) => getDefault().concat(api.middleware, listen),
    });
    return { store, heard };
  }

  it('hears saves, replacing saves and failures, and nothing from queries', async () => {
    const { store, heard } = store_with_sounds();
    await store.dispatch(api.endpoints.createTransaction.initiate({ type: 'SALE' }));
    await store.dispatch(api.endpoints.createTransaction.initiate({ type: 'SALE', replace_transaction_id: 'a' }));
    await store.dispatch(api.endpoints.createTransaction.initiate({ fail: true }));
    await store.dispatch(api.endpoints.getTransaction.initiate('t'));
    expect(heard).toEqual(['save', 'update', 'error']);
  });

  it('stays silent for an aborted mutation', async () => {
    const { store, heard } = store_with_sounds();
    const request = store.dispatch(api.endpoints.deleteTransaction.initiate('t'));
    request.abort();
    await request.unwrap().catch(() => undefined);
    expect(heard).toEqual([]);
  });

  it('ignores actions that are not mutation results', () => {
    expect(sound_for_action({ type: 'auth/sessionEnded' })).toBeNull();
    expect(sound_for_action({ type: 'x', meta: { arg: { type: 'query', endpointName: 'createAccount' } } })).toBeNull();
    expect(sound_for_action(null)).toBeNull();
  });
});
