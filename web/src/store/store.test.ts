import { describe, expect, it, vi } from 'vitest';
import '../features/accounts';
import '../features/notifications';
import '../features/workshops';
import type { StorageAdapter } from '../host/storageAdapter';
import { makeStore } from './store';
import { sessionEnded, sessionStarted, setActiveCompany } from './slices/auth';
import { notificationActions } from './slices/notification';
import { onboardingActions } from './slices/onboarding';
import { preferencesActions } from './slices/preferences';
import { printerActions } from './slices/printer';
import { privacyLockActions } from './slices/privacyLock';
import { scaleActions } from './slices/scale';
import { settingsActions } from './slices/settings';
import { transactionActions } from './slices/transaction';
import { workshopActions } from './slices/workshop';
import { accountActions } from './slices/account';
import { updateActions } from './slices/update';

function memory_storage() {
  const map = new Map<string, string>();
  const storage: StorageAdapter = {
    getItem: async (k) => map.get(k) ?? null,
    setItem: async (k, v) => void map.set(k, v),
    removeItem: async (k) => void map.delete(k),
  };
  return { map, storage };
}

async function started(storage: StorageAdapter, playSound = vi.fn()) {
  const made = makeStore({ storage, playSound });
  await vi.waitFor(() => expect(made.persistor.getState().bootstrapped).toBe(true));
  return { ...made, playSound };
}

// What a persisted key holds, with each field's JSON read back.
function stored(map: Map<string, string>, key: string) {
  const raw = map.get(key);
  if (raw === undefined) return undefined;
  const fields = JSON.parse(raw) as Record<string, string>;
  delete fields['_persist'];
  return Object.fromEntries(Object.entries(fields).map(([k, v]) => [k, JSON.parse(v)]));
}

const SESSION = { token: 't1', userId: 'u1', name: 'Ayşe', role: 'OWNER', companyId: 'c1' };

describe('persistence', () => {
  it('writes exactly the listed fields of the listed slices, and reads them back at start', async () => {
    const { map, storage } = memory_storage();
    const first = await started(storage);
    const d = first.store.dispatch;
    d(sessionStarted(SESSION));
    d(setActiveCompany('branch-7'));
    d(settingsActions.setActiveSection('appearance'));
    d(settingsActions.setDisplayDensity('compact'));
    d(settingsActions.setLocale('en'));
    d(settingsActions.setSoundEnabled(false));
    d(preferencesActions.hydratePreferences({ theme_mode: 'dark', timezone: 'Europe/Berlin' }));
    d(printerActions.setPreferBle(true));
    d(onboardingActions.markTourSeen('dashboard'));
    d(workshopActions.setShowInactive(true));
    d(updateActions.updateDetected({ version: '9.9.9', body: null, date: null }));
    d(privacyLockActions.revealBalances());
    d(privacyLockActions.lockScreen());
    await first.persistor.flush();

    expect([...map.keys()].sort()).toEqual([
      'persist:auth', 'persist:onboarding', 'persist:preferences', 'persist:printer', 'persist:privacyLock', 'persist:settings',
    ]);
    expect(stored(map, 'persist:auth')).toEqual({ ...SESSION, activeCompanyId: 'branch-7' });
    expect(stored(map, 'persist:settings')).toEqual({
      displayDensity: 'compact', statCardVariant: 'ledger', locale: 'en', soundEnabled: false,
    });
    expect(stored(map, 'persist:preferences')).toEqual({ theme_mode: 'dark', timezone: 'Europe/Berlin' });
    expect(stored(map, 'persist:printer')).toEqual({ preferBle: true, savedDevice: null });
    expect(stored(map, 'persist:onboarding')).toEqual({ seenTours: ['dashboard'] });
    expect(stored(map, 'persist:privacyLock')).toEqual({ screenLocked: true });

    const second = await started(storage);
    const s = second.store.getState();
    expect(s.auth).toMatchObject({ ...SESSION, activeCompanyId: 'branch-7' });
    expect(s.settings).toMatchObject({ activeSection: 'company', displayDensity: 'compact', locale: 'en', soundEnabled: false });
    expect(s.preferences).toMatchObject({ theme_mode: 'dark' });
    expect(s.printer.preferBle).toBe(true);
    expect(s.onboarding.seenTours).toEqual(['dashboard']);
    // Not persisted: back to their initial states.
    expect(s.workshop.list.showInactive).toBe(false);
    expect(s.update.available).toBe(false);
    expect(s.privacyLock.balancesRevealed).toBe(false);
    // The idle lock is kept.
    expect(s.privacyLock.screenLocked).toBe(true);
  });

  it('writes the emptied session at sign-out', async () => {
    const { map, storage } = memory_storage();
    const { store, persistor } = await started(storage);
    store.dispatch(sessionStarted(SESSION));
    await persistor.flush();
    store.dispatch(sessionEnded());
    await persistor.flush();
    expect(stored(map, 'persist:auth')).toEqual({
      token: null, userId: null, name: null, role: null, companyId: null, activeCompanyId: null,
    });
  });

  it('starts empty from unreadable stored text', async () => {
    const { map, storage } = memory_storage();
    map.set('persist:auth', '{not json');
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { store } = await started(storage);
    expect(store.getState().auth.token).toBeNull();
    error.mockRestore();
  });
});

describe('session reactions', () => {
  it('ending a session empties the screens that belong to it', async () => {
    const { store } = await started(memory_storage().storage);
    const d = store.dispatch;
    d(sessionStarted(SESSION));
    d(notificationActions._setSelectedNotificationPayload({ type: 'WORKSHOP_MOVEMENT', payload: {} }));
    d(workshopActions.workshopSelected('w1'));
    d(transactionActions.openWizard('acc-1'));
    d(scaleActions.manualOverrideSet({ rowId: 'r1', enabled: true }));
    d(preferencesActions.hydratePreferences({ theme_mode: 'dark' }));
    d(privacyLockActions.unlockVault());

    d(sessionEnded());
    await vi.waitFor(() => expect(store.getState().transaction.wizard.open).toBe(false));
    const s = store.getState();
    expect(s.auth.token).toBeNull();
    expect(s.notification.source).toBeNull();
    expect(s.workshop.detail.selectedWorkshopId).toBeNull();
    expect(s.scale.manualOverrideRows).toEqual({});
    expect(s.privacyLock.vaultUnlocked).toBe(false);
    const { _persist, ...preferences } = s.preferences as Record<string, unknown>;
    expect(_persist).toBeDefined();
    expect(preferences).toEqual({});
  });

  it.each([
    ['another company', 'branch-2', 'branch-2'],
    ['the own company', 'c1', null],
    ['none', null, null],
  ])('switching the viewed company to %s re-locks every private area', async (_, target, active) => {
    const { store } = await started(memory_storage().storage);
    const d = store.dispatch;
    d(sessionStarted(SESSION));
    d(privacyLockActions.revealBalances());
    d(privacyLockActions.unlockReports());
    d(accountActions.setBalancesVisibleOverride(true));
    d(setActiveCompany(target));
    const s = store.getState();
    expect(s.auth.activeCompanyId).toBe(active);
    expect(s.privacyLock).toMatchObject({
      balancesRevealed: false, vaultUnlocked: false, reportsUnlocked: false, screenLocked: false, screenUnlockedAt: null,
    });
    expect(s.account.balancesVisibleOverride).toBeNull();
  });
});

describe('sound stage', () => {
  const mutation = (endpointName: string, requestStatus: 'fulfilled' | 'rejected', extra = {}) => ({
    type: `vostApi/executeMutation/${requestStatus}`,
    payload: undefined,
    meta: { arg: { type: 'mutation', endpointName, originalArgs: {} }, requestStatus, requestId: 'x', ...extra },
  });

  it.each([
    [mutation('createAccount', 'fulfilled'), 'save'],
    [mutation('deleteWorkshop', 'fulfilled'), 'delete'],
    [mutation('createAccount', 'rejected'), 'error'],
    [mutation('createAccount', 'rejected', { condition: true }), null],
    [mutation('markAllRead', 'fulfilled'), null],
    [sessionStarted(SESSION), null],
  ])('plays after a finished mutation: %#', async (action, sound) => {
    const { store, playSound } = await started(memory_storage().storage);
    store.dispatch(action);
    expect(playSound.mock.calls).toEqual(sound ? [[sound]] : []);
  });
});
