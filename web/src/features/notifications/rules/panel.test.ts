import { describe, expect, it } from 'vitest';
import { inTab, panelTabs, rowBadge, thresholdDigits, thresholdToSave, unreadBadge, unreadByTab, visibleNotifications } from './panel';

const n = (type: string, is_read = false) => ({ type, is_read });

describe('the notification panel', () => {
  it.each([
    [0, null],
    [1, '1'],
    [99, '99'],
    [100, '99+'],
    [150, '99+'],
  ])('an unread count of %s reads %s', (count, badge) => {
    expect(unreadBadge(count)).toBe(badge);
  });

  it('shows a craftsman only workshop notifications and the tabs all and workshop', () => {
    const list = [n('WORKSHOP_GOLD_GIVEN'), n('LARGE_TRANSACTION'), n('BACKUP_OVERDUE'), n('FIRE_THRESHOLD_EXCEEDED', true)];
    expect(panelTabs('CRAFTSMAN')).toEqual(['all', 'workshop']);
    expect(visibleNotifications(list, 'CRAFTSMAN').map((x) => x.type)).toEqual(['WORKSHOP_GOLD_GIVEN', 'FIRE_THRESHOLD_EXCEEDED']);
    expect(visibleNotifications(list, 'OWNER')).toHaveLength(4);
  });

  it('counts the unread per tab; unknown types are account notifications', () => {
    const list = [n('WORKSHOP_GOLD_GIVEN'), n('CROSS_COMPANY_TRANSACTION'), n('SOMETHING_NEW'), n('DAILY_TRANSACTION_SUMMARY', true)];
    expect(unreadByTab(list, panelTabs('OWNER'))).toEqual({ all: 3, account: 2, workshop: 1, system: 0 });
    expect(inTab(list, 'system').map((x) => x.type)).toEqual(['DAILY_TRANSACTION_SUMMARY']);
  });

  it.each([
    ['a stale one shows its reason over processed', { processed_at: 'x', severity: 'critical' }, 'DELETED', { kind: 'stale', reason: 'DELETED' }],
    ['processed, with its reference', { processed_at: 'x', processed_ref: '3 kalem' }, undefined, { kind: 'processed', ref: '3 kalem' }],
    ['critical', { severity: 'critical' }, undefined, { kind: 'critical' }],
    ['nothing to say', { severity: 'info' }, undefined, null],
  ] as const)('the row badge: %s', (_what, row, stale, badge) => {
    expect(rowBadge(row, stale)).toEqual(badge);
  });
});

describe('the threshold editors', () => {
  it.each([
    ['threshold_days', '0', 7, null],
    ['threshold_days', '366', 7, null],
    ['threshold_days', '365', 7, 365],
    ['threshold_days', '7', undefined, null], // unchanged from the default
    ['threshold_days', '', 7, null],
    ['min_grams', '10001', 1000, null],
    ['min_grams', '10000', 1000, 10000],
    ['overdue_days', '91', 7, null],
    ['overdue_days', '1', 7, 1],
  ] as const)('%s typed %s over %s saves %s', (key, typed, current, saved) => {
    expect(thresholdToSave(key, typed, current)).toBe(saved);
  });

  it('keeps digits only', () => {
    expect(thresholdDigits('1a2-3,4')).toBe('1234');
    expect(thresholdDigits('abc')).toBe('');
  });
});
