import { describe, expect, it } from 'vitest';
import type { AccountRisk } from '../../../domain/records';
import { ageBuckets, riskCardView, riskStamp } from './riskRules';
import { tradeCardsView } from './tradeSummaryRules';

const scored: AccountRisk = {
  account_id: 'a1',
  score: 62,
  band: 'RISKLI',
  status: 'SCORED',
  components: { aging: 48, deterioration: 14, buckets: [10, 0, 30, 160], saturated: false },
  term_days: 30,
  computed_at: '2026-12-18T07:00:00.000Z',
  exposure_grams: 200,
  overdue_grams: 190,
  age_days: 130,
};

describe('the risk card', () => {
  it.each([
    ['no record', null, null],
    ['out of scope', { ...scored, status: 'OUT_OF_SCOPE', score: null, band: '' }, null],
  ] as const)('shows nothing for %s', (_what, record, view) => expect(riskCardView(record as AccountRisk | null)).toBe(view));

  it.each([
    // record, scored, tone, label key, ring, footer
    [scored, true, 'risky', 'accounts:riskBandRisky', 0.62, true],
    [{ ...scored, score: 100, band: 'KRITIK' }, true, 'critical', 'accounts:riskBandCritical', 1, true],
    [{ ...scored, score: 10, band: 'TEMIZ', exposure_grams: 0 }, true, 'clean', 'accounts:riskBandClean', 0.1, false],
    [{ ...scored, score: null, band: '', status: 'EXEMPT' }, false, 'neutral', 'accounts:riskStatusExempt', 0, false],
    [{ ...scored, score: null, band: '', status: 'WARMING_UP' }, false, 'neutral', 'accounts:riskStatusWarmingUp', 0, false],
    [{ ...scored, score: null, band: '', status: 'SOMETHING_NEW' }, false, 'neutral', 'accounts:riskNoScore', 0, false],
    // A score without a band is not a scored card.
    [{ ...scored, band: '' }, false, 'neutral', 'accounts:riskNoScore', 0.62, false],
  ] as const)('%o', (record, isScored, tone, key, ring, footer) => {
    const v = riskCardView(record as AccountRisk)!;
    expect([v.scored, v.tone, v.label.key, v.ring, v.footer !== null]).toEqual([isScored, tone, key, ring, footer]);
  });

  it('keeps the components for scored cards only, and marks a saturated oldest gram', () => {
    expect(riskCardView(scored)!.components).toEqual({ aging: 48, deterioration: 14 });
    expect(riskCardView({ ...scored, score: null, band: '', status: 'EXEMPT' })!.components).toBeNull();
    const old = riskCardView({ ...scored, age_days: 420, components: { ...scored.components, saturated: true } })!;
    expect(old.footer).toMatchObject({ saturated: true, overdueAlarm: true });
  });
});

describe('the age strip', () => {
  it.each([
    [[10, 0, 30, 160], [0, 2, 3]],
    [[0, 0, 0, 0], []],
    [undefined, []],
    [['5.5', '4.5', 0, 0], [0, 1]],
  ] as const)('%j keeps the positive buckets %j', (buckets, kept) => {
    expect(ageBuckets(buckets as unknown[] | undefined).map((b) => b.index)).toEqual(kept);
  });

  it('draws every bucket at least 2 % wide and still fills the strip', () => {
    const widths = ageBuckets([0.1, 1000, 0.5, 3000]).map((b) => b.width);
    expect(widths.every((w) => w >= 2)).toBe(true);
    expect(widths.reduce((s, w) => s + w, 0)).toBeCloseTo(100, 6);
    expect(widths[0]).toBe(2);
    expect(widths[1]! / widths[3]!).toBeCloseTo(1 / 3, 6);
  });
});

describe('the stamp of a list row', () => {
  it.each([
    [scored, 62],
    [{ ...scored, band: 'KRITIK', score: 90 }, 90],
    [{ ...scored, band: 'IZLEMEDE', score: 40 }, null],
    [{ ...scored, band: 'TEMIZ', score: 3 }, null],
    [{ ...scored, band: '', score: null, status: 'EXEMPT' }, null],
    [null, null],
  ] as const)('%o → %s', (record, score) => expect(riskStamp(record as AccountRisk | null)?.score ?? null).toBe(score));
});

describe('the trade summary row', () => {
  const summary = {
    tx_count: 3,
    labor_has_net: -1.5,
    labor_has_in: 2,
    labor_has_out: 3.5,
    gold_in: '10.25',
    gold_out: 4,
    tier: 'silver' as const,
    tier_score: 55,
    first_tx_at: '2026-01-02T10:00:00Z',
    last_tx_at: '2026-12-01T10:00:00Z',
  };
  const empty = { as_of_date: null, prev_labor_has_grams: 0, prev_labor_tl: 0, prev_trade_volume_has_grams: 0, prev_trade_volume_tl: 0, prev_tx_count: 0, note: null };

  it('shows nothing without transactions or a prior period, and the prior card alone before the first transaction', () => {
    expect(tradeCardsView({ ...summary, tx_count: 0 }, null)).toBeNull();
    expect(tradeCardsView({ ...summary, tx_count: 0 }, empty)).toBeNull();
    const priorOnly = tradeCardsView({ ...summary, tx_count: 0 }, { ...empty, prev_tx_count: 12 });
    expect([priorOnly?.trade, priorOnly?.prior?.txCount]).toEqual([null, 12]);
  });

  it('adds the volume and flags a negative net labour', () => {
    const v = tradeCardsView(summary, null)!;
    expect([v.trade?.volume, v.trade?.laborNetNegative, v.prior]).toEqual([14.25, true, null]);
  });
});
