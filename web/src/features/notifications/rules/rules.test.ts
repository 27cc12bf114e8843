import { describe, expect, it } from 'vitest';
import { setup_translations } from '../../../i18n';
import { activationStep, pathTarget } from './activation';
import { staleReasons, type StaleInput } from './staleReasons';
import { toastContent } from './toastContent';
import { freshToasts, seedToasts } from './toastWatcher';

const partner = (id: string, type: string, version: number | undefined, extra: Record<string, unknown> = {}): StaleInput => ({
  id,
  type,
  payload: { source_transaction_id: ' tx-1 ', ...(version === undefined ? {} : { version }), ...extra },
});

describe('stale reasons', () => {
  it.each<[string, StaleInput[], Record<string, string>]>([
    [
      'versions 1, 2, 3: the older two are updated',
      [partner('a', 'CROSS_COMPANY_TRANSACTION', 1), partner('b', 'CROSS_COMPANY_TRANSACTION_UPDATED', 2), partner('c', 'CROSS_COMPANY_TRANSACTION_UPDATED', 3)],
      { a: 'UPDATED', b: 'UPDATED' },
    ],
    [
      'a deletion superseding version 3 cancels it and the group',
      [
        partner('a', 'CROSS_COMPANY_TRANSACTION', 1),
        partner('b', 'CROSS_COMPANY_TRANSACTION_UPDATED', 2),
        partner('c', 'CROSS_COMPANY_TRANSACTION_UPDATED', 3),
        partner('d', 'CROSS_COMPANY_TRANSACTION_DELETED', 4, { supersedes_notification_id: 'c' }),
      ],
      { a: 'DELETED', b: 'DELETED', c: 'DELETED' },
    ],
    [
      'a deletion stays even when a later update names it',
      [
        { id: 'x', type: 'WORKSHOP_GOLD_GIVEN' },
        { id: 'y', type: 'WORKSHOP_MOVEMENT_DELETED', payload: { supersedes_notification_id: 'x' } },
        { id: 'z', type: 'WORKSHOP_GOLD_GIVEN', payload: { supersedes_notification_id: 'x' } },
      ],
      { x: 'DELETED' },
    ],
    [
      'a missing version counts 0 and the first wins a tie',
      [partner('a', 'CROSS_COMPANY_TRANSACTION_UPDATED', undefined), partner('b', 'CROSS_COMPANY_TRANSACTION_UPDATED', 0)],
      { b: 'UPDATED' },
    ],
    [
      'empty source ids and other types are not grouped',
      [
        { id: 'a', type: 'CROSS_COMPANY_TRANSACTION', payload: { source_transaction_id: '  ', version: 1 } },
        { id: 'b', type: 'CROSS_COMPANY_TRANSACTION', payload: { source_transaction_id: '', version: 2 } },
        { id: 'c', type: 'LARGE_TRANSACTION', payload: { source_transaction_id: 'tx-1', version: 1 } },
        partner('d', 'CROSS_COMPANY_TRANSACTION', 2),
      ],
      {},
    ],
  ])('%s', (_name, list, expected) => {
    expect(Object.fromEntries(staleReasons(list))).toEqual(expected);
  });
});

describe('toast watcher', () => {
  it('seeds from the first list, then shows each new one once', () => {
    const seed = seedToasts([
      { id: 1, created_at: '2026-12-18T04:00:00.000000Z' },
      { id: 2, created_at: '2026-12-18T04:00:01.000000Z' },
    ]);
    const later = [
      { id: 3, created_at: '2026-12-18T04:00:02.000000Z' },
      { id: 4, created_at: '2026-12-18T04:00:03.000000Z', is_view_on_toast: true },
      { id: 5, created_at: '2026-12-18T03:59:00.000000Z' },
      { id: 2, created_at: '2026-12-18T04:00:01.000000Z' },
    ];
    expect(freshToasts(seed, later).map((n) => n.id)).toEqual([3]);
    expect(freshToasts(seed, later)).toEqual([]);
  });

  it('an empty first list lets everything after it through', () => {
    const seed = seedToasts([]);
    expect(freshToasts(seed, [{ id: 'a', created_at: '2026-01-01T00:00:00.000000Z' }, { id: 'b' }]).map((n) => n.id)).toEqual(['a']);
  });
});

describe('toast content', () => {
  const t = (k: string, v?: Record<string, string | number>) => `<${k}${v ? ` ${JSON.stringify(v)}` : ''}>`;
  it.each([
    ['plain', { type: 'SYSTEM_INFO', title: 'T', body: 'B' }, { title: 'T', body: 'B', durationMs: 9000, actionKey: null }],
    [
      'payroll with figures',
      { type: 'WEEKLY_PERSONNEL_PAYROLL', title: 'x', body: 'y', payload: { active_personnel_count: 4, total_weekly_salary_try: 1500, navigate_to: '/personnel' } },
      { title: '<notifications:weeklyPayroll>', body: '<notifications:payrollBody {"count":4,"total":"₺1.500,00"}>', durationMs: 12000, actionKey: 'notifications:goToStaff' },
    ],
    [
      'payroll with a text count keeps the service body',
      { type: 'WEEKLY_PERSONNEL_PAYROLL', body: 'y', payload: { active_personnel_count: '4', total_weekly_salary_try: 1500 } },
      { title: '<notifications:weeklyPayroll>', body: 'y', durationMs: 12000, actionKey: null },
    ],
    ['a secure link', { type: 'ANNOUNCEMENT', payload: { url: 'https://example.com/a', navigate_to: '/x' } }, { title: '', body: '', durationMs: 9000, actionKey: 'notifications:openLink' }],
    ['an insecure link alone', { type: 'ANNOUNCEMENT', payload: { url: 'http://example.com/a' } }, { title: '', body: '', durationMs: 9000, actionKey: null }],
    ['a path', { type: 'ACCOUNT_DEBT_OVERDUE', payload: { navigate_to: '/accounts/7' } }, { title: '', body: '', durationMs: 9000, actionKey: 'common:goToDetail' }],
  ])('%s', (_name, n, expected) => {
    expect(toastContent(n, t)).toEqual(expected);
  });

  it.each([
    ['tr', '4 personel için toplam ₺1.500,00 ödeme planlandı.'],
    ['en', 'A total of ₺1.500,00 is planned for 4 staff.'],
    ['az', '4 işçi üçün cəmi ₺1.500,00 ödəniş planlaşdırılıb.'],
  ])('the payroll body in %s', (language, body) => {
    const payroll = { type: 'WEEKLY_PERSONNEL_PAYROLL', payload: { active_personnel_count: 4, total_weekly_salary_try: 1500 } };
    expect(toastContent(payroll, setup_translations().getFixedT(language)).body).toBe(body);
  });
});

describe('activation', () => {
  it.each([
    ['a secure link first', { type: 'X', payload: { url: 'https://e.com', report: 'daily_transaction_summary' } }, null, { kind: 'external', url: 'https://e.com' }],
    ['an insecure link is ignored', { type: 'X', payload: { url: 'javascript:alert(1)' } }, null, { kind: 'none' }],
    ['a summary', { type: 'DAILY_TRANSACTION_SUMMARY', payload: { report: 'daily_transaction_summary', navigate_to: '/r' } }, null, { kind: 'report' }],
    ['a stale summary opens its path', { type: 'DAILY_TRANSACTION_SUMMARY', payload: { report: 'daily_transaction_summary', navigate_to: '/r' } }, 'UPDATED', { kind: 'open', type: '' }],
    ['processed asks first', { type: 'WORKSHOP_GOLD_GIVEN', processed_at: '2026-12-18T04:00:00.000000Z', payload: { navigate_to: '/workshops/1' } }, null, { kind: 'confirmProcessed' }],
    ['stale and processed opens without pre-fill', { type: 'WORKSHOP_GOLD_GIVEN', processed_at: '2026-12-18T04:00:00.000000Z', payload: { navigate_to: '/workshops/1' } }, 'DELETED', { kind: 'open', type: '' }],
    ['a path opens with its type', { type: 'WORKSHOP_GOLD_GIVEN', payload: { navigate_to: '/workshops/1' } }, null, { kind: 'open', type: 'WORKSHOP_GOLD_GIVEN' }],
    ['nothing to open', { type: 'SYSTEM_INFO', payload: null }, null, { kind: 'none' }],
  ] as const)('%s', (_name, n, stale, expected) => {
    expect(activationStep(n, stale)).toEqual(expected);
  });

  it.each([
    ['/accounts/a%2Fb', { accountId: 'a/b', workshopId: null }],
    ['/workshops/9/', { accountId: null, workshopId: '9' }],
    ['/accounts', { accountId: null, workshopId: null }],
    ['/accounts/1/edit', { accountId: null, workshopId: null }],
    ['/accounts/%E0', { accountId: null, workshopId: null }],
  ])('path %s', (path, expected) => {
    expect(pathTarget(path)).toEqual(expected);
  });
});
