// The client against the real brenvika-api and PostgreSQL: the operations the service serves
// (sign-in and printer families) end to end, and every other operation routed to an answer in the envelope.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { error_message, vostApi } from '.';
import { make_api_store } from '../test/apiStore';
import { API_EXE, backend_available, start_backend, type Backend } from '../../e2e/lib/backend.mjs';
import { ROWS } from './catalogueRows';
import { authApi, type SessionAnswer } from '../features/auth/api';

const skip = backend_available() ? false : `no built brenvika-api at ${API_EXE} (or not root)`;
let backend: Backend;

beforeAll(async () => {
  if (!skip) backend = await start_backend();
}, 60_000);
afterAll(async () => {
  await backend?.stop();
});

const OWNER = {
  company_name: 'Altın Kuyumculuk',
  owner_name: 'Ayşe Yılmaz',
  username: 'ayse',
  email: 'ayse@example.com',
  password: 'Kuyumcu!2026',
  base_currency: 'TRY',
};

const signed_in = (session: SessionAnswer) =>
  make_api_store({ serverUrl: backend.apiUrl, auth: { token: session.token, companyId: session.company_id, activeCompanyId: null } });

// Served by the service so far.
const SERVED = new Set([
  'getSetupStatus',
  'setup',
  'register',
  'login',
  'getSession',
  'getMe',
  'logout',
  'checkUsernameAvailable',
  'checkEmailAvailable',
  'resendVerify',
  'forgotPassword',
  'verifyResetCode',
  'resetPassword',
  'redeemRecoveryCode',
  'generateRecoveryCodes',
  'recoveryCodesStatus',
  'googleDesktopExchange',
  'googleLogin',
  'googleRegister',
  'listPrinterConfigs',
  'savePrinterConfig',
  'deletePrinterConfig',
  'setDefaultPrinterConfig',
  'getCompany',
  'getSubCompanies',
  'getBranchBalances',
  'verifyBalancePin',
  'setBalancePin',
  'requestBalancePinReset',
  'verifyBalancePinResetCode',
  'getUserPreferences',
  'updateUserPreferences',
  'getNotifications',
  'getUnreadCount',
  'markRead',
  'markProcessed',
  'markViewedOnToast',
  'markAllRead',
  'deleteNotification',
  'clearAllNotifications',
  'getExchangeRates',
  'getGoldPrice',
  'getLookups',
  'updateTransactionTypeMeta',
  'listTransactions',
  'getTransactionTotals',
  'getTransaction',
  'createTransaction',
  'bulkCreateTransactions',
  'deleteTransaction',
  'searchProductKinds',
  'listProductKinds',
  'createProductKind',
  'listLaborRates',
  'createLaborRate',
  'updateLaborRate',
  'deleteLaborRate',
  'getAccount',
  'listAccounts',
  'getAccountSummary',
  'getTopCustomers',
  'createAccount',
  'updateAccount',
  'archiveAccount',
  'deleteAccount',
  'updateAccountGeneralNote',
  'toggleNotificationMute',
  'getAccountBalance',
  'getAccountTradeSummary',
  'getAccountRisk',
  'listAccountRisk',
  'recomputeRisk',
  'getLegacyTrade',
  'upsertLegacyTrade',
  'listAccountNotes',
  'createAccountNote',
  'updateAccountNote',
  'deleteAccountNote',
  'searchCompany',
  'getPublicName',
  'getGoldBalance',
  'getCashBalance',
  'getBalanceSheet',
  'getProfitLoss',
  'getDashboardStats',
  'getDailyNet',
  'getVaultTrend',
  'getYearlySummary',
  'getOpeningBalance',
  'setOpeningBalance',
  'getNotificationPreferences',
  'updateNotificationPreference',
  'getAccountStatement',
  'getIncomeExpense',
  'getActivitySummary',
  'exportReportToDriveExcel',
  'listUsers',
  'listWorkshops',
  'getWorkshop',
  'createWorkshop',
  'updateWorkshop',
  'deactivateWorkshop',
  'reactivateWorkshop',
  'deleteWorkshop',
  'giveGold',
  'receiveGold',
  'recordMovement',
  'bulkRecordMovements',
  'getWeeklyBalances',
  'listMovements',
  'deleteMovement',
  'listPersonnel',
  'getPersonnel',
  'createPersonnel',
  'updatePersonnel',
  'deactivatePersonnel',
  'reactivatePersonnel',
  'listAdvances',
  'createAdvance',
  'updateAdvance',
  'deleteAdvance',
  'updateWeeklySalary',
  'getPersonnelSummary',
]);

describe.skipIf(skip)('against brenvika-api', () => {
  it('sets up, signs in, reads the session and signs out; a refused token ends the session', async () => {
    const anonymous = await make_api_store({ serverUrl: backend.apiUrl });
    const status = anonymous.dispatch(authApi.endpoints.getSetupStatus.initiate());
    expect(await status.unwrap()).toMatchObject({ setup_required: true });
    status.unsubscribe();

    const owner = await anonymous.dispatch(authApi.endpoints.setup.initiate(OWNER)).unwrap();
    expect(owner).toMatchObject({ role: 'OWNER', name: 'Ayşe Yılmaz' });
    const second = await anonymous
      .dispatch(authApi.endpoints.register.initiate({ ...OWNER, company_name: 'Kapalıçarşı Altın', username: 'mehmet', email: 'm@example.com', base_currency: null }))
      .unwrap();
    expect(second.company_id).not.toBe(owner.company_id);

    // A wrong password is the screen's business: no session to end.
    const wrong = await anonymous.dispatch(authApi.endpoints.login.initiate({ username: 'ayse', password: 'yanlış' }));
    expect(wrong.error).toMatchObject({ status: 401, data: { error: { code: expect.any(String) } } });
    expect(error_message(wrong.error)).not.toBe('İşlem başarısız oldu.');

    const session = await anonymous.dispatch(authApi.endpoints.login.initiate({ username: ' AYSE ', password: OWNER.password })).unwrap();
    expect(session.user_id).toBe(owner.user_id);

    const store = await signed_in(session);
    const me = store.dispatch(authApi.endpoints.getMe.initiate());
    expect(await me.unwrap()).toMatchObject({ username: 'ayse', company_name: 'Altın Kuyumculuk', base_currency: 'TRY' });
    expect(store.getState().vostApi.provided.keys[me.queryCacheKey as never]).toEqual([{ type: 'Me', id: 'SELF' }]);
    me.unsubscribe();
    const current = store.dispatch(authApi.endpoints.getSession.initiate());
    expect(await current.unwrap()).toMatchObject({ user_id: owner.user_id, role: 'OWNER' });
    current.unsubscribe();

    await store.dispatch(authApi.endpoints.logout.initiate()).unwrap();
    // The 401 ends the session, and the end of a session empties the cache, this request's too.
    const after = await store.dispatch(authApi.endpoints.getMe.initiate(undefined, { forceRefetch: true }));
    expect(after.error).toMatchObject({ name: 'AbortError' });
    expect(store.getState().auth.token).toBeNull();
    expect(store.getState().vostApi.queries).toEqual({});
  });

  it('routes every other operation, as the client sends it, to a NOT_IMPLEMENTED answer', async () => {
    const session = await (await make_api_store({ serverUrl: backend.apiUrl }))
      .dispatch(authApi.endpoints.login.initiate({ username: 'ayse', password: OWNER.password }))
      .unwrap();
    const store = await signed_in(session);
    const endpoints = vostApi.endpoints as unknown as Record<string, { initiate(arg: unknown, o?: unknown): unknown }>;
    const seen = new Set<string>();
    for (const row of ROWS.filter((r) => !SERVED.has(r.op))) {
      seen.add(row.op);
      const outcome = (await store.dispatch(endpoints[row.op]!.initiate(row.arg, { forceRefetch: true }) as never)) as { error?: unknown };
      expect(outcome.error, row.op).toEqual({
        status: 501,
        data: { error: { code: 'NOT_IMPLEMENTED', message: expect.any(String), details: expect.any(Array) } },
      });
    }
    expect(seen.size + SERVED.size).toBe(Object.keys(vostApi.endpoints).filter((n) => n !== 'tagProbe').length);
    // None of them was taken for an expired session.
    expect(store.getState().auth.token).toBe(session.token);
    // One request after the other to a real service: more than vitest's default on a loaded machine.
  }, 60_000);
});
