// Opening a notification's target with the application's store, against a recording service:
// what is read, where it leads, and what the store holds afterwards.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { make_api_store, type ApiStore } from '../../../test/apiStore';
import { start_recording_server, type RecordedRequest, type RecordingServer, type Reply } from '../../../test/recordingServer';
import { openNotificationTarget, type ActivationResult } from './useActivateNotification';

let server: RecordingServer;
let routes: Record<string, Reply>;

beforeAll(async () => {
  server = await start_recording_server((r: RecordedRequest) => {
    const key = `${r.method} ${r.url.replace(/^\/api\/v1/, '')}`;
    return routes[key] ?? { status: 404, body: { error: { code: 'NOT_FOUND', message: key } } };
  });
});
afterAll(() => server?.close());

const ok = (data: unknown): Reply => ({ body: { data } });
const ME_MAIN = { 'GET /auth/me': ok({ id: 'u1', is_main: true }) };
const accounts = (list: Array<{ id: string; linked_partner_company_id: string | null }>) => ok(list);

interface Outcome {
  result: ActivationResult;
  path: string | null;
  reads: string[];
  viewed: string | null;
  notice: string | null;
  prefill: { partnerAccount: string | null; workshop: string | null } | null;
}

function outcome(store: ApiStore, result: ActivationResult, path: string | null, reads: string[]): Outcome {
  const s = store.getState();
  const n = s.notification;
  return {
    result,
    path,
    reads,
    viewed: s.auth.activeCompanyId,
    notice: n.activationNotice,
    prefill: n.source ? { partnerAccount: n.crossCompanyPrefill?.targetAccountId ?? null, workshop: n.notificationPrefill?.targetWorkshopId ?? null } : null,
  };
}

const nothingStored = { viewed: null, notice: null, prefill: null };

describe('opening a notification target', () => {
  it.each<[string, string, Record<string, unknown>, Record<string, Reply>, Omit<Outcome, 'reads'> & { reads?: string[] }]>([
    [
      'a partner transaction that names its account',
      'CROSS_COMPANY_TRANSACTION',
      { target_account_id: 'acc', source_company_id: 'p1', navigate_to: '/x' },
      {},
      { result: 'opened', path: '/accounts/acc', reads: [], viewed: null, notice: null, prefill: { partnerAccount: 'acc', workshop: null } },
    ],
    [
      'a partner transaction whose account is linked to the partner',
      'CROSS_COMPANY_TRANSACTION_UPDATED',
      { source_company_id: 'p1' },
      { 'GET /accounts?sort_by=name&limit=500': accounts([{ id: 'a1', linked_partner_company_id: null }, { id: 'a2', linked_partner_company_id: 'p1' }]) },
      { result: 'opened', path: '/accounts/a2', reads: ['/accounts?sort_by=name&limit=500'], viewed: null, notice: null, prefill: { partnerAccount: 'a2', workshop: null } },
    ],
    [
      'a partner transaction with no linked account',
      'CROSS_COMPANY_TRANSACTION',
      { source_company_id: 'p1' },
      { 'GET /accounts?sort_by=name&limit=500': accounts([{ id: 'a1', linked_partner_company_id: 'p2' }]) },
      { result: 'noLinkedAccount', path: null, ...nothingStored, notice: 'noLinkedAccount' },
    ],
    [
      'a partner deletion that names nothing',
      'CROSS_COMPANY_TRANSACTION_DELETED',
      { navigate_to: '/accounts' },
      {},
      { result: 'noLinkedAccount', path: null, reads: [], ...nothingStored, notice: 'noLinkedAccount' },
    ],
    [
      'a failed account search',
      'CROSS_COMPANY_TRANSACTION',
      { source_company_id: 'p1' },
      { 'GET /accounts?sort_by=name&limit=500': { status: 500, body: { error: { code: 'INTERNAL', message: 'x' } } } },
      { result: 'failed', path: null, ...nothingStored },
    ],
    [
      'a branch of the company',
      'SUB_COMPANY_TRANSACTION',
      { sub_company_id: 'b1', account_id: 'ba' },
      { ...ME_MAIN, 'GET /sub-companies': ok([{ id: 'b1', name: 'Kadıköy' }]) },
      { result: 'opened', path: '/accounts/ba', reads: ['/auth/me', '/sub-companies'], viewed: 'b1', notice: null, prefill: null },
    ],
    [
      'an archived branch',
      'SUB_COMPANY_TRANSACTION',
      { sub_company_id: 'b1' },
      { ...ME_MAIN, 'GET /sub-companies': ok([{ id: 'b1', name: 'Kadıköy', is_archived: true }]) },
      { result: 'subCompanyUnavailable', path: null, ...nothingStored, notice: 'subCompanyUnavailable' },
    ],
    [
      'a branch seen from a company that is not a main one',
      'SUB_COMPANY_TRANSACTION',
      { sub_company_id: 'b1' },
      { 'GET /auth/me': ok({ id: 'u1', is_main: false }) },
      { result: 'subCompanyUnavailable', path: null, reads: ['/auth/me'], ...nothingStored, notice: 'subCompanyUnavailable' },
    ],
    [
      'a workshop movement with its path',
      'WORKSHOP_GOLD_GIVEN',
      { navigate_to: '/workshops/w1', weight_grams: 5 },
      {},
      { result: 'opened', path: '/workshops/w1', reads: [], viewed: null, notice: null, prefill: { partnerAccount: null, workshop: 'w1' } },
    ],
    ['nothing to open', 'SYSTEM_INFO', {}, {}, { result: 'none', path: null, reads: [], ...nothingStored }],
  ])('%s', async (_name, type, payload, answers, expected) => {
    routes = answers;
    server.requests.length = 0;
    const store = await make_api_store({ serverUrl: server.origin, auth: { token: 'tok', companyId: 'c1', activeCompanyId: null } });
    let path: string | null = null;
    const result = await openNotificationTarget({ dispatch: store.dispatch, navigate: (p) => (path = p), t: (k) => k }, type, payload, 'n1');
    const reads = server.requests.map((r) => r.url.replace(/^\/api\/v1/, ''));
    expect(outcome(store, result, path, reads)).toEqual({ reads, ...expected });
  });
});
