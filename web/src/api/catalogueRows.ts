// One row per call of every catalogue operation: the argument, what must go over the wire, what
// the service answers and what the operation yields, and the cache tags it provides or
// invalidates. Read by the catalogue tests.

export interface Row {
  op: string;
  arg?: unknown;
  method: string;
  /** Path and query under /api/v1, as sent. */
  url: string;
  body?: unknown;
  /** The service's answer (default: `{ data: D }`) and its status (default 200). */
  reply?: unknown;
  status?: number;
  /** What the operation yields (default: D). */
  result?: unknown;
  /** Provided by a query, invalidated by a mutation: "Type" or "Type:id". */
  tags: string[];
}

export const D = { id: 'r1', ok: true };
const LIST = [{ id: 'x1' }, { id: 'x2' }];
const NONE = { result: undefined };
// A labour rate on the wire and as the interface reads it.
const RATE_BODY = { product_name: 'Bilezik', millesimal: 916.5, labor_type: 'mm', labor_rate: 20 };
const RATE = { id: 'r7', ...RATE_BODY };
const RATE_READ = { id: 'r7', productName: 'Bilezik', millesimal: 916.5, laborType: 'mm', laborRate: 20 };

const TX_A1 = [
  'Transaction:LIST', 'Account:LIST', 'Account:a1', 'Account:BALANCE_a1', 'Account:SUMMARY_a1',
  'AccountSummary', 'Vault', 'Dashboard:STATS', 'Report', 'SubCompany:BALANCES', 'LaborRate', 'ProductKind:LIST',
];
const TX_NONE = TX_A1.filter((t) => !t.endsWith('a1'));
const MOVEMENT = ['Workshop:w1', 'Workshop:LIST', 'Notification:LIST', 'NotificationCount:UNREAD', 'Vault', 'Dashboard:STATS', 'Transaction:LIST'];
const READ = ['Notification:n1', 'Notification:LIST', 'NotificationCount:UNREAD'];
const NOTIFICATION_LIST = ['Notification:LIST', 'NotificationCount:UNREAD'];
const BRANCHES = ['SubCompany:LIST', 'SubCompany:BALANCES'];
const MEMBER = ['Personnel:p1', 'Personnel:LIST', 'Personnel:SUMMARY'];

export const ROWS: Row[] = [
  // Authentication and users
  { op: 'getSetupStatus', method: 'GET', url: '/auth/status', tags: [] },
  { op: 'login', arg: { username: 'ayse', password: 'Gizli!1', remember: true }, method: 'POST', url: '/auth/login', body: { username: 'ayse', password: 'Gizli!1' }, tags: [] },
  {
    op: 'setup',
    arg: { company_name: 'Altın Ltd.', owner_name: 'Ayşe', username: 'ayse', email: 'a@x.tr', password: 'p', base_currency: 'TRY' },
    method: 'POST', url: '/auth/setup',
    body: { company_name: 'Altın Ltd.', owner_name: 'Ayşe', username: 'ayse', email: 'a@x.tr', password: 'p', base_currency: 'TRY' },
    tags: [],
  },
  {
    op: 'register',
    arg: { company_name: 'Altın Ltd.', owner_name: 'Ayşe', username: 'ayse', email: 'a@x.tr', password: 'p', base_currency: '' },
    method: 'POST', url: '/auth/register',
    body: { company_name: 'Altın Ltd.', owner_name: 'Ayşe', username: 'ayse', email: 'a@x.tr', password: 'p' },
    tags: [],
  },
  { op: 'checkUsernameAvailable', arg: 'ay şe', method: 'GET', url: '/users/username-available?username=ay%20%C5%9Fe', reply: { data: { available: true } }, result: true, tags: [] },
  { op: 'checkEmailAvailable', arg: 'a+b@x.tr', method: 'GET', url: '/users/email-available?email=a%2Bb%40x.tr', reply: { data: {} }, result: false, tags: [] },
  { op: 'resendVerify', arg: { email: 'a@x.tr' }, method: 'POST', url: '/auth/resend-verify', body: { email: 'a@x.tr' }, tags: [] },
  { op: 'forgotPassword', arg: { email: 'a@x.tr' }, method: 'POST', url: '/auth/forgot-password', body: { email: 'a@x.tr' }, tags: [] },
  { op: 'verifyResetCode', arg: { email: 'a@x.tr', code: '123456' }, method: 'POST', url: '/auth/reset-password/verify-code', body: { email: 'a@x.tr', code: '123456' }, tags: [] },
  { op: 'resetPassword', arg: { token: 'tk', new_password: 'Yeni!2' }, method: 'POST', url: '/auth/reset-password', body: { token: 'tk', new_password: 'Yeni!2' }, tags: [] },
  { op: 'redeemRecoveryCode', arg: { username: 'ayse', code: 'ABCD-1234' }, method: 'POST', url: '/auth/recovery-codes/redeem', body: { username: 'ayse', code: 'ABCD-1234' }, tags: [] },
  { op: 'generateRecoveryCodes', method: 'POST', url: '/users/me/recovery-codes', tags: ['RecoveryCodes'] },
  { op: 'recoveryCodesStatus', method: 'GET', url: '/users/me/recovery-codes', tags: ['RecoveryCodes'] },
  { op: 'getSession', method: 'GET', url: '/auth/session', tags: [] },
  {
    op: 'googleDesktopExchange', arg: { code: 'c', code_verifier: 'v', redirect_uri: 'http://127.0.0.1:5000/cb' },
    method: 'POST', url: '/auth/google-desktop-exchange', body: { code: 'c', code_verifier: 'v', redirect_uri: 'http://127.0.0.1:5000/cb' }, tags: [],
  },
  { op: 'googleLogin', arg: { id_token: 'jwt' }, method: 'POST', url: '/auth/google-login', body: { id_token: 'jwt' }, tags: [] },
  { op: 'googleRegister', arg: { id_token: 'jwt', company_name: 'K' }, method: 'POST', url: '/auth/google-register', body: { id_token: 'jwt', company_name: 'K' }, tags: [] },
  { op: 'logout', method: 'POST', url: '/auth/logout', tags: [] },
  { op: 'changePassword', arg: { old_password: 'a', new_password: 'b' }, method: 'POST', url: '/auth/change-password', body: { old_password: 'a', new_password: 'b' }, tags: [] },
  { op: 'getMe', method: 'GET', url: '/auth/me', tags: ['Me:SELF'] },
  { op: 'listUsers', method: 'GET', url: '/users', reply: { data: LIST }, result: LIST, tags: ['Account'] },
  { op: 'createUser', arg: { username: 'usta', role: 'CRAFTSMAN' }, method: 'POST', url: '/users', body: { username: 'usta', role: 'CRAFTSMAN' }, tags: ['Account'] },
  { op: 'updateUser', arg: { id: 'u 1', name: 'Hasan' }, method: 'PUT', url: '/users/u%201', body: { name: 'Hasan' }, tags: ['Account'] },
  { op: 'deactivateUser', arg: 'u1', method: 'POST', url: '/users/u1/deactivate', tags: ['Account'] },
  { op: 'getAccountDeletion', method: 'GET', url: '/auth/account/deletion', tags: ['AccountDeletion'] },
  { op: 'requestAccountDeletion', arg: { reason: 'kapanış' }, method: 'POST', url: '/auth/account/deletion', body: { reason: 'kapanış' }, tags: ['AccountDeletion', 'Me'] },
  { op: 'cancelAccountDeletion', method: 'DELETE', url: '/auth/account/deletion', tags: ['AccountDeletion', 'Me'] },

  // Notifications
  {
    op: 'getNotifications', arg: { unread_only: true, limit: 20 }, method: 'GET', url: '/notifications?unread_only=true&limit=20',
    reply: { data: { notifications: [{ id: 'n1' }, { id: 'n2' }], total: 2, unread_count: 1 } },
    result: { notifications: [{ id: 'n1' }, { id: 'n2' }], total: 2, unread_count: 1 },
    tags: ['Notification:n1', 'Notification:n2', 'Notification:LIST'],
  },
  {
    op: 'getNotifications', arg: { unread_only: false, limit: 0, offset: 0 }, method: 'GET', url: '/notifications',
    reply: { data: {} }, result: { notifications: [], total: 0, unread_count: 0 }, tags: ['Notification:LIST'],
  },
  { op: 'getNotifications', arg: { limit: 50, offset: 50 }, method: 'GET', url: '/notifications?limit=50&offset=50', reply: { data: { notifications: [] } }, result: { notifications: [], total: 0, unread_count: 0 }, tags: ['Notification:LIST'] },
  { op: 'getUnreadCount', method: 'GET', url: '/notifications/unread-count', reply: { data: { count: 3 } }, result: 3, tags: ['NotificationCount:UNREAD'] },
  { op: 'markRead', arg: 'n1', method: 'POST', url: '/notifications/n1/read', ...NONE, tags: READ },
  { op: 'markProcessed', arg: { id: 'n1', ref: 'tx-9' }, method: 'POST', url: '/notifications/n1/processed', body: { ref: 'tx-9' }, ...NONE, tags: READ },
  { op: 'markViewedOnToast', arg: 'n1', method: 'POST', url: '/notifications/n1/viewed-on-toast', ...NONE, tags: ['Notification:n1', 'Notification:LIST'] },
  { op: 'markAllRead', method: 'POST', url: '/notifications/read-all', ...NONE, tags: NOTIFICATION_LIST },
  { op: 'deleteNotification', arg: 'n1', method: 'DELETE', url: '/notifications/n1', ...NONE, tags: NOTIFICATION_LIST },
  { op: 'clearAllNotifications', method: 'DELETE', url: '/notifications', ...NONE, tags: NOTIFICATION_LIST },
  { op: 'getNotificationPreferences', method: 'GET', url: '/notification-preferences', tags: ['Notification:PREFERENCES'] },
  {
    op: 'updateNotificationPreference', arg: { type: 'WORKSHOP', enabled: false }, method: 'PUT', url: '/notification-preferences/WORKSHOP',
    body: { enabled: false }, ...NONE, tags: ['Notification:PREFERENCES'],
  },

  // Accounts
  { op: 'getAccountSummary', arg: { type: 'CUSTOMER' }, method: 'GET', url: '/accounts/summary?type=CUSTOMER', tags: ['AccountSummary'] },
  {
    op: 'listAccounts',
    arg: {
      type: 'ALL', hasBalance: true, isArchived: false, isSystem: true, directions: ['payable', 'receivable'], search: 'Ali Veli',
      sortBy: 'name', excludeIntercompany: true, includeBalance: true, limit: 50, offset: 100,
    },
    method: 'GET',
    url: '/accounts?has_balance=true&is_archived=false&is_system=true&direction=payable&direction=receivable&search=Ali%20Veli&sort_by=name&exclude_intercompany=true&include_balance=true&limit=50&offset=100',
    reply: { data: LIST }, result: LIST, tags: ['Account:x1', 'Account:x2', 'Account:LIST'],
  },
  {
    op: 'listAccounts', arg: { type: 'CUSTOMER', hasBalance: null, search: '', sortBy: '', excludeIntercompany: false, limit: 0, offset: 0 },
    method: 'GET', url: '/accounts?type=CUSTOMER', reply: { data: [] }, result: [], tags: ['Account:LIST'],
  },
  { op: 'getAccount', arg: 'a1', method: 'GET', url: '/accounts/a1', tags: ['Account:a1'] },
  { op: 'createAccount', arg: { name: 'Zeynep', type: 'CUSTOMER' }, method: 'POST', url: '/accounts', body: { name: 'Zeynep', type: 'CUSTOMER' }, tags: ['Account:LIST', 'Dashboard:STATS'] },
  { op: 'updateAccount', arg: { id: 'a1', name: 'Zeynep K.' }, method: 'PUT', url: '/accounts/a1', body: { name: 'Zeynep K.' }, tags: ['Account:a1', 'Account:LIST'] },
  { op: 'archiveAccount', arg: 'a1', method: 'POST', url: '/accounts/a1/archive', ...NONE, tags: ['Account:a1', 'Account:LIST', 'Dashboard:STATS'] },
  { op: 'deleteAccount', arg: 'a1', method: 'DELETE', url: '/accounts/a1', ...NONE, tags: ['Account:a1', 'Account:LIST'] },
  { op: 'updateAccountGeneralNote', arg: { id: 'a1', notes: 'Perşembe öder' }, method: 'PUT', url: '/accounts/a1/general-note', body: { notes: 'Perşembe öder' }, tags: ['Account:a1'] },
  {
    op: 'toggleNotificationMute', arg: 'a1', method: 'POST', url: '/accounts/a1/notification-mute',
    reply: { data: { notifications_muted: true } }, result: { notifications_muted: true }, tags: ['Account:a1'],
  },
  { op: 'getAccountBalance', arg: 'a1', method: 'GET', url: '/accounts/a1/balance', tags: ['Account:BALANCE_a1'] },
  { op: 'getAccountTradeSummary', arg: 'a1', method: 'GET', url: '/accounts/a1/summary', tags: ['Account:SUMMARY_a1'] },
  { op: 'getAccountRisk', arg: 'a1', method: 'GET', url: '/accounts/a1/risk', tags: ['Account:RISK_a1'] },
  { op: 'listAccountRisk', method: 'GET', url: '/accounts/risk-summary', tags: ['Account:RISK_LIST'] },
  { op: 'recomputeRisk', method: 'POST', url: '/accounts/risk-recompute', tags: ['Account'] },
  { op: 'getTopCustomers', method: 'GET', url: '/accounts/top?limit=5', reply: { data: null }, result: [], tags: ['Account:LIST'] },
  { op: 'getTopCustomers', arg: 10, method: 'GET', url: '/accounts/top?limit=10', reply: { data: LIST }, result: LIST, tags: ['Account:LIST'] },
  { op: 'getLegacyTrade', arg: 'a1', method: 'GET', url: '/accounts/a1/legacy-history', reply: {}, result: null, tags: ['Account:LEGACY-a1'] },
  {
    op: 'upsertLegacyTrade', arg: { accountId: 'a1', body: { gold_has: '12.5' } }, method: 'PUT', url: '/accounts/a1/legacy-history',
    body: { gold_has: '12.5' }, tags: ['Account:LEGACY-a1', 'AccountSummary'],
  },
  { op: 'listLaborRates', arg: 'a1', method: 'GET', url: '/accounts/a1/labor-rates', reply: { data: [RATE] }, result: [RATE_READ], tags: ['LaborRate:a1', 'LaborRate'] },
  {
    op: 'createLaborRate', arg: { accountId: 'a1', body: RATE_BODY }, method: 'POST', url: '/accounts/a1/labor-rates',
    body: RATE_BODY, reply: { data: RATE }, result: RATE_READ, tags: ['LaborRate:a1', 'ProductKind:LIST'],
  },
  {
    op: 'updateLaborRate', arg: { accountId: 'a1', rateId: 'r7', body: RATE_BODY }, method: 'PUT', url: '/accounts/a1/labor-rates/r7',
    body: RATE_BODY, reply: { data: RATE }, result: RATE_READ, tags: ['LaborRate:a1'],
  },
  { op: 'deleteLaborRate', arg: { accountId: 'a1', rateId: 'r7' }, method: 'DELETE', url: '/accounts/a1/labor-rates/r7', ...NONE, tags: ['LaborRate:a1'] },
  {
    op: 'listAccountNotes', arg: 'a1', method: 'GET', url: '/accounts/a1/notes?limit=20&offset=0',
    reply: { data: { notes: [{ id: 'o1' }] } }, result: { pages: [{ notes: [{ id: 'o1' }] }], pageParams: [0] }, tags: ['AccountNote:a1'],
  },
  { op: 'createAccountNote', arg: { accountId: 'a1', body: 'Aradı' }, method: 'POST', url: '/accounts/a1/notes', body: { body: 'Aradı' }, tags: ['AccountNote:a1'] },
  { op: 'updateAccountNote', arg: { accountId: 'a1', noteId: 'o1', body: 'Geldi' }, method: 'PUT', url: '/accounts/a1/notes/o1', body: { body: 'Geldi' }, tags: ['AccountNote:a1'] },
  { op: 'deleteAccountNote', arg: { accountId: 'a1', noteId: 'o1' }, method: 'DELETE', url: '/accounts/a1/notes/o1', ...NONE, tags: ['AccountNote:a1'] },

  // Branches and the company
  { op: 'getSubCompanies', method: 'GET', url: '/sub-companies', reply: { data: null }, result: [], tags: ['SubCompany:LIST'] },
  { op: 'getBranchBalances', method: 'GET', url: '/sub-companies/balance-summary', tags: ['SubCompany:BALANCES'] },
  { op: 'createSubCompany', arg: { name: 'Kapalıçarşı' }, method: 'POST', url: '/sub-companies', body: { name: 'Kapalıçarşı' }, tags: BRANCHES },
  { op: 'updateSubCompany', arg: { id: 's1', name: 'Merkez' }, method: 'PUT', url: '/sub-companies/s1', body: { name: 'Merkez' }, tags: BRANCHES },
  { op: 'resetSubCompanyPassword', arg: { id: 's1', password: 'Yeni!9' }, method: 'PUT', url: '/sub-companies/s1/password', body: { password: 'Yeni!9' }, ...NONE, tags: [] },
  { op: 'archiveSubCompany', arg: 's1', method: 'DELETE', url: '/sub-companies/s1', ...NONE, tags: BRANCHES },
  { op: 'getCompany', method: 'GET', url: '/company', tags: ['Company:INFO'] },
  { op: 'updateCompany', arg: { name: 'Altın A.Ş.' }, method: 'PUT', url: '/company', body: { name: 'Altın A.Ş.' }, tags: ['Company:INFO'] },
  { op: 'searchCompany', arg: 'Altın & Co', method: 'GET', url: '/companies/search?q=Alt%C4%B1n%20%26%20Co', reply: { data: LIST }, result: LIST, tags: [] },
  { op: 'getPublicName', arg: 'c9', method: 'GET', url: '/companies/c9/public-name', tags: ['Company:PUBLIC_NAME_c9'] },
  { op: 'updatePrivacy', arg: { hide_balances: true }, method: 'PUT', url: '/company/privacy', body: { hide_balances: true }, tags: ['Company:INFO'] },
  { op: 'updateTierFloors', arg: { gold: 10 }, method: 'PUT', url: '/company/tier-floors', body: { gold: 10 }, tags: ['Company:INFO'] },
  { op: 'updateLaborMemory', arg: { enabled: true }, method: 'PUT', url: '/company/labor-memory', body: { enabled: true }, tags: ['Company:INFO'] },
  { op: 'updateRiskTerm', arg: { days: 30 }, method: 'PUT', url: '/company/risk-term', body: { days: 30 }, tags: ['Company:INFO'] },
  { op: 'verifyBalancePin', arg: { pin: '1234' }, method: 'POST', url: '/company/balance-pin/verify', body: { pin: '1234' }, tags: [] },
  { op: 'setBalancePin', arg: { new_pin: '1234' }, method: 'PUT', url: '/company/balance-pin', body: { new_pin: '1234' }, ...NONE, tags: ['Company:INFO'] },
  { op: 'requestBalancePinReset', method: 'POST', url: '/company/balance-pin/reset/request', ...NONE, tags: [] },
  { op: 'verifyBalancePinResetCode', arg: { code: '555111' }, method: 'POST', url: '/company/balance-pin/reset/verify', body: { code: '555111' }, tags: [] },
  { op: 'uploadCompanyLogo', arg: new Blob(['PNG'], { type: 'image/png' }), method: 'POST', url: '/company/logo', body: 'multipart', tags: ['Company'] },
  { op: 'deleteCompanyLogo', method: 'DELETE', url: '/company/logo', ...NONE, tags: ['Company'] },

  // Staff
  { op: 'listPersonnel', method: 'GET', url: '/personnel?active_only=true', reply: { data: [{ id: 'p1' }] }, result: [{ id: 'p1' }], tags: ['Personnel:p1', 'Personnel:LIST'] },
  { op: 'listPersonnel', arg: { active_only: false, search: '  Ay ' }, method: 'GET', url: '/personnel?active_only=false&search=Ay', reply: { data: [] }, result: [], tags: ['Personnel:LIST'] },
  { op: 'getPersonnel', arg: 'p1', method: 'GET', url: '/personnel/p1', tags: ['Personnel:p1'] },
  { op: 'createPersonnel', arg: { name: 'Emine' }, method: 'POST', url: '/personnel', body: { name: 'Emine' }, tags: ['Personnel:LIST', 'Personnel:SUMMARY'] },
  { op: 'updatePersonnel', arg: { id: 'p1', phone: '555' }, method: 'PUT', url: '/personnel/p1', body: { phone: '555' }, tags: MEMBER },
  { op: 'deactivatePersonnel', arg: 'p1', method: 'POST', url: '/personnel/p1/deactivate', ...NONE, tags: MEMBER },
  { op: 'reactivatePersonnel', arg: 'p1', method: 'POST', url: '/personnel/p1/reactivate', ...NONE, tags: MEMBER },
  { op: 'listAdvances', arg: 'p1', method: 'GET', url: '/personnel/p1/advances', tags: ['Personnel:p1'] },
  { op: 'createAdvance', arg: { personnel_id: 'p1', amount: '500' }, method: 'POST', url: '/personnel/p1/advances', body: { amount: '500' }, tags: ['Personnel:p1'] },
  {
    op: 'updateAdvance', arg: { personnel_id: 'p1', advance_id: 'v1', amount: '750' }, method: 'PUT', url: '/personnel/p1/advances/v1',
    body: { amount: '750' }, tags: ['Personnel:p1'],
  },
  { op: 'deleteAdvance', arg: { personnel_id: 'p1', advance_id: 'v1' }, method: 'DELETE', url: '/personnel/p1/advances/v1', ...NONE, tags: ['Personnel:p1'] },
  { op: 'updateWeeklySalary', arg: { id: 'p1', salary_try: '5000' }, method: 'PUT', url: '/personnel/p1/weekly-salary', body: { salary_try: '5000' }, ...NONE, tags: MEMBER },
  { op: 'getPersonnelSummary', method: 'GET', url: '/personnel/summary', tags: ['Personnel:SUMMARY'] },

  // Workshops
  { op: 'listWorkshops', method: 'GET', url: '/workshops?include_inactive=false', reply: { data: [{ id: 'w1' }] }, result: [{ id: 'w1' }], tags: ['Workshop:w1', 'Workshop:LIST'] },
  { op: 'listWorkshops', arg: { include_inactive: true }, method: 'GET', url: '/workshops?include_inactive=true', reply: { data: [] }, result: [], tags: ['Workshop:LIST'] },
  { op: 'getWorkshop', arg: 'w1', method: 'GET', url: '/workshops/w1', tags: ['Workshop:w1'] },
  { op: 'createWorkshop', arg: { name: 'Usta Hasan' }, method: 'POST', url: '/workshops', body: { name: 'Usta Hasan' }, tags: ['Workshop:LIST'] },
  {
    op: 'updateWorkshop', arg: { id: 'w1', fire_threshold_pct: 2 }, method: 'PUT', url: '/workshops/w1', body: { fire_threshold_pct: 2 },
    tags: ['Workshop:w1', 'Workshop:LIST', 'Account:LIST', 'AccountSummary:LIST'],
  },
  { op: 'deactivateWorkshop', arg: 'w1', method: 'POST', url: '/workshops/w1/deactivate', ...NONE, tags: ['Workshop:w1', 'Workshop:LIST'] },
  { op: 'reactivateWorkshop', arg: 'w1', method: 'POST', url: '/workshops/w1/reactivate', ...NONE, tags: ['Workshop:w1', 'Workshop:LIST'] },
  { op: 'deleteWorkshop', arg: 'w1', method: 'DELETE', url: '/workshops/w1', ...NONE, tags: ['Workshop:w1', 'Workshop:LIST'] },
  { op: 'giveGold', arg: { workshop_id: 'w1', grams: '10' }, method: 'POST', url: '/workshops/w1/give', body: { grams: '10' }, ...NONE, tags: MOVEMENT },
  { op: 'receiveGold', arg: { workshop_id: 'w1', grams: '9' }, method: 'POST', url: '/workshops/w1/receive', body: { grams: '9' }, tags: MOVEMENT },
  { op: 'recordMovement', arg: { workshop_id: 'w1', type: 'DEPOSIT' }, method: 'POST', url: '/workshops/w1/movements', body: { type: 'DEPOSIT' }, tags: MOVEMENT },
  {
    op: 'bulkRecordMovements', arg: { workshop_id: 'w1', movements: [{ type: 'OUTPUT' }] }, method: 'POST', url: '/workshops/w1/movements/bulk',
    body: { movements: [{ type: 'OUTPUT' }] }, tags: MOVEMENT,
  },
  { op: 'getWeeklyBalances', arg: 'w1', method: 'GET', url: '/workshops/w1/weekly-balances', tags: ['Workshop:w1'] },
  {
    op: 'listMovements', arg: { workshop_id: 'w1', week_number: 51, week_year: 2026 }, method: 'GET',
    url: '/workshops/w1/movements?week_number=51&week_year=2026&limit=200&offset=0', tags: ['Workshop:w1'],
  },
  {
    op: 'listMovements', arg: { workshop_id: 'w1', view_as: 'craftsman', limit: 50, offset: 50 }, method: 'GET',
    url: '/workshops/w1/movements?view_as=craftsman&limit=50&offset=50', tags: ['Workshop:w1'],
  },
  {
    op: 'deleteMovement', arg: { workshop_id: 'w1', movement_id: 'm1' }, method: 'DELETE', url: '/workshops/w1/movements/m1', ...NONE,
    tags: ['Workshop:w1', 'Workshop:LIST', 'Vault', 'Dashboard:STATS', 'Transaction:LIST'],
  },

  // Transactions, lookups and product kinds
  { op: 'getLookups', method: 'GET', url: '/lookup', tags: ['Lookup:ALL'] },
  { op: 'getExchangeRates', method: 'GET', url: '/exchange-rates', tags: [] },
  { op: 'getGoldPrice', method: 'GET', url: '/gold-price', tags: [] },
  { op: 'updateTransactionTypeMeta', arg: { id: 'SALE', color: 'red' }, method: 'PUT', url: '/lookup/transaction-types/SALE/', body: { color: 'red' }, ...NONE, tags: ['Lookup:ALL'] },
  {
    op: 'listTransactions',
    arg: { types: ['SALE', 'PURCHASE'], exclude_types: [], account_id: 'a1', has_labor: true, without_labor: false, search: '', millesimal_min: Number.NaN, millesimal_max: null, limit: 25, offset: 0, include_children: true },
    method: 'GET', url: '/transactions?types=SALE%2CPURCHASE&account_id=a1&has_labor=true&limit=25&offset=0&include_children=true',
    reply: { data: LIST, meta: { total: 2 } }, result: { data: LIST, meta: { total: 2 } },
    tags: ['Transaction:x1', 'Transaction:x2', 'Transaction:LIST'],
  },
  { op: 'getTransactionTotals', arg: { account_id: 'a1', from_date: '2026-01-01' }, method: 'GET', url: '/transactions/totals?account_id=a1&from_date=2026-01-01', tags: ['Transaction:LIST'] },
  { op: 'getTransaction', arg: 't1', method: 'GET', url: '/transactions/t1', tags: ['Transaction:t1'] },
  { op: 'createTransaction', arg: { account_id: 'a1', type: 'SALE' }, method: 'POST', url: '/transactions', body: { account_id: 'a1', type: 'SALE' }, tags: TX_A1 },
  { op: 'createTransaction', arg: { type: 'EXPENSE' }, method: 'POST', url: '/transactions', body: { type: 'EXPENSE' }, tags: TX_NONE },
  {
    op: 'bulkCreateTransactions', arg: { transactions: [{ account_id: 'a1' }, { account_id: 'a2' }, { account_id: 'a1' }] },
    method: 'POST', url: '/transactions/bulk', body: { transactions: [{ account_id: 'a1' }, { account_id: 'a2' }, { account_id: 'a1' }] },
    tags: [...TX_A1, 'Account:a2', 'Account:BALANCE_a2', 'Account:SUMMARY_a2'],
  },
  {
    op: 'deleteTransaction', arg: { id: 't1', accountId: 'a1' }, method: 'DELETE', url: '/transactions/t1', ...NONE,
    tags: ['Transaction:t1', ...TX_A1.filter((t) => t !== 'LaborRate' && t !== 'ProductKind:LIST')],
  },
  {
    op: 'restoreTransaction', arg: 't1', method: 'POST', url: '/transactions/t1/restore', ...NONE,
    tags: ['AuditLog:LIST', 'Transaction:LIST', 'Account:LIST', 'AccountSummary', 'Vault', 'Dashboard:STATS', 'Report'],
  },
  {
    op: 'searchProductKinds', method: 'GET', url: '/product-kinds?limit=8&offset=0',
    reply: { data: LIST, meta: { total: 2, limit: 8, offset: 0 } }, result: { data: LIST, meta: { total: 2, limit: 8, offset: 0 } }, tags: ['ProductKind:LIST'],
  },
  {
    op: 'searchProductKinds', arg: { q: '  bilezik ' }, method: 'GET', url: '/product-kinds?limit=8&offset=0&q=bilezik',
    reply: { data: [] }, result: { data: [] }, tags: ['ProductKind:LIST'],
  },
  {
    op: 'listProductKinds', method: 'GET', url: '/product-kinds?limit=50&offset=0',
    reply: { data: LIST, meta: { total: 2, limit: 50, offset: 0 } }, result: { pages: [{ data: LIST, meta: { total: 2, limit: 50, offset: 0 } }], pageParams: [0] },
    tags: ['ProductKind:LIST'],
  },
  {
    op: 'createProductKind', arg: { name: 'Kolye' }, method: 'POST', url: '/product-kinds', body: { name: 'Kolye' },
    status: 201, reply: { data: { id: 'k9', name: 'Kolye' } }, result: { id: 'k9', name: 'Kolye', created: true }, tags: ['ProductKind:LIST'],
  },
  {
    op: 'createProductKind', arg: { name: 'Yüzük' }, method: 'POST', url: '/product-kinds', body: { name: 'Yüzük' },
    reply: { data: { id: 'k1', name: 'Yüzük' } }, result: { id: 'k1', name: 'Yüzük', created: false }, tags: ['ProductKind:LIST'],
  },
  { op: 'getProductKindUsage', arg: 'Künye/Set', method: 'GET', url: '/product-kinds/K%C3%BCnye%2FSet/usage', tags: [] },
  { op: 'renameProductKind', arg: { id: 'k1', name: 'Halka' }, method: 'PATCH', url: '/product-kinds/k1', body: { name: 'Halka' }, ...NONE, tags: ['ProductKind:LIST', 'LaborRate'] },
  { op: 'deleteProductKind', arg: { id: 'a/b', cascade: true }, method: 'DELETE', url: '/product-kinds/a%2Fb?cascade=1', ...NONE, tags: ['ProductKind:LIST', 'LaborRate'] },
  { op: 'deleteProductKind', arg: { id: 'k1' }, method: 'DELETE', url: '/product-kinds/k1', ...NONE, tags: ['ProductKind:LIST', 'LaborRate'] },

  // Dashboard, vault, reports
  { op: 'getDashboardStats', method: 'GET', url: '/dashboard/stats', tags: ['Dashboard:STATS'] },
  { op: 'getGoldBalance', method: 'GET', url: '/vault/gold', tags: ['Vault:GOLD'] },
  { op: 'getCashBalance', method: 'GET', url: '/vault/cash', tags: ['Vault:CASH'] },
  { op: 'getBalanceSheet', method: 'GET', url: '/vault/balance-sheet', tags: ['Vault:BALANCE_SHEET'] },
  { op: 'getProfitLoss', method: 'GET', url: '/vault/profit-loss', tags: ['Vault:PROFIT_LOSS_ALL'] },
  { op: 'getProfitLoss', arg: 2026, method: 'GET', url: '/vault/profit-loss?year=2026', tags: ['Vault:PROFIT_LOSS_2026'] },
  { op: 'getVaultTrend', arg: 'month', method: 'GET', url: '/vault/trend?period=month', tags: ['Vault:TREND_MONTH'] },
  { op: 'getYearlySummary', arg: 2025, method: 'GET', url: '/vault/yearly-summary?year=2025', tags: ['Vault:YEARLY_2025'] },
  { op: 'getOpeningBalance', method: 'GET', url: '/vault/opening-balance', tags: ['Vault:OPENING_BALANCE'] },
  { op: 'setOpeningBalance', arg: { gold_grams: '100' }, method: 'PUT', url: '/vault/opening-balance', body: { gold_grams: '100' }, ...NONE, tags: ['Vault', 'Dashboard:STATS', 'Transaction:LIST'] },
  { op: 'getAccountStatement', arg: { account_id: 'a1', from_date: '2026-01-01' }, method: 'GET', url: '/reports/account-statement?account_id=a1&from_date=2026-01-01', tags: ['Report:a1'] },
  {
    op: 'getIncomeExpense', arg: { from_date: '2026-01-01', to_date: '2026-12-31' }, method: 'GET', url: '/reports/income-expense?from_date=2026-01-01&to_date=2026-12-31',
    tags: ['Report:income-expense:2026-01-01:2026-12-31'],
  },
  { op: 'getIncomeExpense', method: 'GET', url: '/reports/income-expense', tags: ['Report:income-expense:*:*'] },
  { op: 'getActivitySummary', arg: { to_date: '2026-12-31' }, method: 'GET', url: '/reports/activity-summary?to_date=2026-12-31', tags: ['Report:activity:*:2026-12-31'] },
  {
    op: 'getDailyNet', arg: { days: 30 }, method: 'GET', url: '/reports/daily-net?days=30',
    reply: { data: { days: [{ date: '2026-12-17', net_gold_grams: 1.5 }] } }, result: [{ date: '2026-12-17', net_gold_grams: 1.5 }],
    tags: ['Report:daily-net:30:all'],
  },
  { op: 'getDailyNet', arg: { days: 7, category: 'gold' }, method: 'GET', url: '/reports/daily-net?days=7&category=gold', reply: { data: {} }, result: [], tags: ['Report:daily-net:7:gold'] },
  { op: 'getDailyNet', method: 'GET', url: '/reports/daily-net', reply: { data: {} }, result: [], tags: ['Report:daily-net:default:all'] },
  { op: 'exportReportToDriveExcel', arg: { report: 'income-expense' }, method: 'POST', url: '/reports/export/google-drive-sheet', body: { report: 'income-expense' }, tags: [] },

  // Preferences, printers, audit and backup
  {
    op: 'getUserPreferences', method: 'GET', url: '/user/preferences', reply: { data: { theme_mode: 'dark' } },
    result: { theme_mode: 'dark' }, tags: ['UserPreference:SELF'],
  },
  {
    op: 'updateUserPreferences', arg: { timezone: 'Europe/Istanbul' }, method: 'PUT', url: '/user/preferences', body: { timezone: 'Europe/Istanbul' },
    reply: { data: { timezone: 'Europe/Istanbul' } }, result: { timezone: 'Europe/Istanbul' }, tags: ['Report', 'Vault'],
  },
  { op: 'updateUserPreferences', arg: { ui_scale: 'large' }, method: 'PUT', url: '/user/preferences', body: { ui_scale: 'large' }, reply: {}, result: { ui_scale: 'large' }, tags: [] },
  { op: 'listPrinterConfigs', method: 'GET', url: '/printer-configs', reply: LIST, result: LIST, tags: ['PrinterConfig:LIST'] },
  { op: 'savePrinterConfig', arg: { name: 'Kasa', kind: 'tcp' }, method: 'POST', url: '/printer-configs', body: { name: 'Kasa', kind: 'tcp' }, reply: { data: { id: 'pc2' } }, result: { id: 'pc2' }, tags: ['PrinterConfig:LIST'] },
  { op: 'savePrinterConfig', arg: { name: 'Vitrin' }, method: 'POST', url: '/printer-configs', body: { name: 'Vitrin' }, reply: { id: 'pc3' }, result: { id: 'pc3' }, tags: ['PrinterConfig:LIST'] },
  { op: 'deletePrinterConfig', arg: 'pc2', method: 'DELETE', url: '/printer-configs/pc2', ...NONE, tags: ['PrinterConfig:LIST'] },
  { op: 'setDefaultPrinterConfig', arg: 'pc2', method: 'POST', url: '/printer-configs/pc2/default', ...NONE, tags: ['PrinterConfig:LIST'] },
  { op: 'getAuditLogs', method: 'GET', url: '/audit-logs?limit=50&offset=0', tags: ['AuditLog:LIST'] },
  { op: 'getAuditLogs', arg: { offset: 50, type: 'DELETE' }, method: 'GET', url: '/audit-logs?limit=50&offset=50&type=DELETE', tags: ['AuditLog:LIST'] },
  { op: 'getBackupStatus', method: 'GET', url: '/backup/status', tags: ['Backup:STATUS'] },
];
