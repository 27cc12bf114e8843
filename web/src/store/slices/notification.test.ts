import { afterEach, describe, expect, it, vi } from 'vitest';
import { crossCompanyPrefill, productInfo, workshopPrefill } from '../../domain/notificationPrefill';
import { EDITION, editionOf } from '../../edition';
import { initialNotificationState, notificationActions as a, notificationReducer } from './notification';

afterEach(() => vi.useRealTimers());

const target = { notificationId: 'n1', targetAccountId: 'acc', targetWorkshopId: 'w1' };

describe('workshop pre-fill', () => {
  it('takes the usable payload fields', () => {
    const payload = {
      weight_grams: 12.5,
      tx_type: 'WORKSHOP_DEPOSIT',
      millesimal_fineness: 916,
      product_name: 'Bilezik',
      quantity: 3,
      from_external: true,
      linked_account_id: 'la',
      external_source_note: '',
      fire_loss: 'yes',
      fire_grams: 0.4,
      fire_pct: 0,
      is_fire_loss: true,
      is_carry_forward: false,
      for_next_week: true,
      suggested_tx_type: 'WORKSHOP_OUTPUT',
      movements: [
        { movement_type: 'GIVE', weight_grams: 5, millesimal_fineness: 916, product_name: 'Hurda', quantity: 2 },
        { movement_type: 'GIVE', weight_grams: '5', millesimal_fineness: 916 },
        { weight_grams: 5, millesimal_fineness: 916 },
        { movement_type: 'TAKE', weight_grams: 1, millesimal_fineness: 585 },
      ],
      week_number: 54,
      week_year: 2025,
    };
    expect(workshopPrefill('WORKSHOP_GOLD_GIVEN', payload, target, 1000)).toEqual({
      weightGrams: 12.5,
      txType: 'WORKSHOP_DEPOSIT',
      triggeredAt: 1000,
      ...target,
      millesimalFineness: '916',
      productName: 'Bilezik',
      quantity: 3,
      fromExternal: true,
      linkedAccountId: 'la',
      fireLoss: false,
      fireGrams: 0.4,
      isFireLoss: true,
      isCarryForward: false,
      forNextWeek: true,
      suggestedTxType: 'WORKSHOP_OUTPUT',
      movements: [
        { movement_type: 'GIVE', weight_grams: 5, millesimal_fineness: 916, product_name: 'Hurda', quantity: 2 },
        { movement_type: 'TAKE', weight_grams: 1, millesimal_fineness: 585 },
      ],
      weekYear: 2025,
    });
  });

  it.each([
    ['an empty type', '', { weight_grams: 1 }],
    ['a deleted movement', 'WORKSHOP_MOVEMENT_DELETED', { weight_grams: 1 }],
    ['no weight and no movements', 'WORKSHOP_GOLD_GIVEN', { weight_grams: '1', movements: [] }],
    ['no payload', 'WORKSHOP_GOLD_GIVEN', null],
  ])('none for %s', (_name, type, payload) => {
    expect(workshopPrefill(type, payload, target, 0)).toBeNull();
  });

  it('a movements list alone is enough, with weight 0', () => {
    expect(workshopPrefill('WORKSHOP_BULK_MOVEMENTS', { movements: [{}] }, target, 0)).toMatchObject({ weightGrams: 0, movements: [] });
  });
});

describe('product info and partner pre-fill', () => {
  it('reads product info only with a positive count', () => {
    expect(productInfo({ product_count: 2, product_name: 'Yüzük', product_id: 'p1' })).toEqual({ productCount: 2, productName: 'Yüzük', productId: 'p1' });
    expect(productInfo({ product_count: 0, product_name: 'x' })).toBeNull();
  });

  it.each([
    ['CROSS_COMPANY_TRANSACTION', true, true],
    ['CROSS_COMPANY_TRANSACTION_UPDATED', true, true],
    ['CROSS_COMPANY_TRANSACTION_DELETED', true, false],
    ['CROSS_COMPANY_FEEDBACK', true, false],
    ['CROSS_COMPANY_TRANSACTION', false, false],
  ])('%s in the online edition %s gives a pre-fill: %s', (type, online, expected) => {
    const p = crossCompanyPrefill(type, { lines: [] }, target, 5, online);
    expect(p).toEqual(expected ? { payload: { lines: [] }, triggeredAt: 5, notificationId: 'n1', targetAccountId: 'acc' } : null);
  });
});

describe('notification slice', () => {
  it('this build is the online edition; unknown editions behave as default', () => {
    expect(EDITION).toBe('online');
    expect(editionOf(' Standalone ')).toBe('standalone');
    expect(editionOf('kiosk')).toBe('default');
  });

  it('stores the source and the pre-fills made at the time of opening, and clears them', () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date('2025-03-05T10:00:00Z'));
    const s = notificationReducer(
      initialNotificationState,
      a._setSelectedNotificationPayload({
        type: 'CROSS_COMPANY_TRANSACTION',
        payload: { weight_grams: 2, product_count: 1 },
        notificationId: 'n1',
        targetAccountId: 'acc',
      }),
    );
    const t = Date.parse('2025-03-05T10:00:00Z');
    expect(s.source).toBe('notification');
    expect(s.notificationPrefill).toMatchObject({ weightGrams: 2, triggeredAt: t, notificationId: 'n1', targetAccountId: 'acc', targetWorkshopId: null });
    expect(s.productInfo).toEqual({ productCount: 1 });
    expect(s.crossCompanyPrefill).toMatchObject({ triggeredAt: t, notificationId: 'n1', targetAccountId: 'acc' });
    const cleared = notificationReducer(notificationReducer(s, a._openReportNotification({ id: 'r' })), a._clearSelectedNotificationPayload());
    expect(cleared).toEqual({ ...initialNotificationState, reportNotification: { id: 'r' } });
  });

  it('opens and closes the report and processed notifications', () => {
    let s = notificationReducer(initialNotificationState, a._openProcessedNotification({ id: 'p' }));
    expect(s.processedNotification).toEqual({ id: 'p' });
    s = notificationReducer(s, a._closeProcessedNotification());
    s = notificationReducer(notificationReducer(s, a._openReportNotification({ id: 'r' })), a._closeReportNotification());
    expect(s).toEqual(initialNotificationState);
  });
});
