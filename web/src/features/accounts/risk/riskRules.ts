// What the risk card and the list's stamp show of an account's risk record.
import { isAlarmingBand, riskBandLabel, riskStatusLabel } from '../../../domain/accounts';
import type { Label } from '../../../domain/translationKeys';
import type { AccountRisk } from '../../../domain/records';

export type RiskTone = 'clean' | 'watch' | 'risky' | 'critical' | 'neutral';

const TONES: Readonly<Record<string, RiskTone>> = { TEMIZ: 'clean', IZLEMEDE: 'watch', RISKLI: 'risky', KRITIK: 'critical' };

export function riskTone(band: string | null | undefined): RiskTone {
  return (band && TONES[band]) || 'neutral';
}

/** The narrowest a bucket of the age strip is drawn, in percent, so that a small one stays visible. */
export const MIN_BUCKET_PERCENT = 2;

export interface AgeBucket {
  /** 0–3: 0–30, 31–60, 61–90, 90+ days. */
  index: number;
  grams: number;
  /** Width in percent of the strip. */
  width: number;
}

const num = (v: unknown): number => {
  const n = typeof v === 'number' ? v : typeof v === 'string' ? Number(v) : NaN;
  return Number.isFinite(n) ? n : 0;
};

/**
 * The positive buckets with their share of the strip: each at least 2 % wide, the rest shared
 * out in proportion so that the widths still fill the strip.
 */
export function ageBuckets(buckets: readonly unknown[] | undefined): AgeBucket[] {
  const positive = (buckets ?? []).slice(0, 4).map((g, index) => ({ index, grams: num(g) })).filter((b) => b.grams > 0);
  const total = positive.reduce((s, b) => s + b.grams, 0);
  if (total <= 0) return [];
  const widths = positive.map((b) => (b.grams / total) * 100);
  const small = widths.map((w) => w < MIN_BUCKET_PERCENT);
  const bigTotal = widths.reduce((s, w, i) => (small[i] ? s : s + w), 0);
  const room = 100 - MIN_BUCKET_PERCENT * small.filter(Boolean).length;
  return positive.map((b, i) => ({ ...b, width: small[i] ? MIN_BUCKET_PERCENT : (widths[i]! / bigTotal) * room }));
}

export interface RiskCardView {
  scored: boolean;
  tone: RiskTone;
  /** The band's label when scored, else the status's, else "no score". */
  label: Label;
  score: number | null;
  /** How much of the ring is filled, 0–1. */
  ring: number;
  components: { aging: number; deterioration: number } | null;
  termDays: number | null;
  computedAt: string | null;
  buckets: AgeBucket[];
  saturated: boolean;
  /** The footer, for a scored record with exposure. */
  footer: { overdueGrams: number; overdueAlarm: boolean; ageDays: number | null; saturated: boolean } | null;
}

/** The card of a record, or null when there is none to show (no record, or an account out of scope). */
export function riskCardView(record: AccountRisk | null | undefined): RiskCardView | null {
  if (!record || record.status === 'OUT_OF_SCOPE') return null;
  const score = typeof record.score === 'number' && Number.isFinite(record.score) ? record.score : null;
  const scored = score !== null && !!record.band;
  const label = (scored ? riskBandLabel(record.band) : riskStatusLabel(record.status)) ?? riskBandLabel('')!;
  const c = record.components;
  const saturated = c?.saturated === true;
  const exposure = num(record.exposure_grams);
  const overdue = num(record.overdue_grams);
  return {
    scored,
    tone: scored ? riskTone(record.band) : 'neutral',
    label,
    score,
    ring: score === null ? 0 : Math.min(1, Math.max(0, score / 100)),
    components: scored && c && (c.aging !== undefined || c.deterioration !== undefined) ? { aging: num(c.aging), deterioration: num(c.deterioration) } : null,
    termDays: typeof record.term_days === 'number' ? record.term_days : null,
    computedAt: record.computed_at ?? null,
    buckets: ageBuckets(c?.buckets),
    saturated,
    footer: scored && exposure > 0 ? { overdueGrams: overdue, overdueAlarm: overdue > 0, ageDays: record.age_days ?? null, saturated } : null,
  };
}

/** The stamp of a list row: only for an alarming band with a score. */
export function riskStamp(record: AccountRisk | null | undefined): { score: number; tone: RiskTone; label: Label } | null {
  if (!record || typeof record.score !== 'number' || !isAlarmingBand(record.band)) return null;
  return { score: record.score, tone: riskTone(record.band), label: riskBandLabel(record.band)! };
}

/** The list's records by account. */
export function risksByAccount(records: readonly AccountRisk[] | undefined): Map<string, AccountRisk> {
  const map = new Map<string, AccountRisk>();
  for (const r of records ?? []) if (r.account_id) map.set(r.account_id, r);
  return map;
}

/** "18 Ara": the day and short month, in Turkish whatever the interface language. */
export function riskDayText(instant: string | null | undefined, timeZone?: string): string {
  if (!instant) return '–';
  const d = new Date(instant);
  if (Number.isNaN(d.getTime())) return '–';
  return new Intl.DateTimeFormat('tr-TR', { day: 'numeric', month: 'short', ...(timeZone ? { timeZone } : {}) }).format(d);
}
