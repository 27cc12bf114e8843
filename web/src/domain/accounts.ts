import { type Label, type TranslationKey, type Translator, label } from './translationKeys';

export const ACCOUNT_TYPES = [
  'CUSTOMER', 'WORKSHOP', 'PARTNER', 'EMPLOYEE', 'BANK', 'CONSIGNMENT', 'BAG', 'EXPENSE', 'BRANCH', 'HEADQUARTERS',
] as const;
export type AccountType = (typeof ACCOUNT_TYPES)[number];

const ACCOUNT_TYPE_KEYS: Readonly<Record<AccountType, TranslationKey>> = {
  CUSTOMER: 'glossary:customer',
  WORKSHOP: 'glossary:workshop',
  PARTNER: 'glossary:partner',
  EMPLOYEE: 'accounts:employee',
  BANK: 'glossary:bank',
  CONSIGNMENT: 'glossary:consignment',
  BAG: 'glossary:bag',
  EXPENSE: 'glossary:expense',
  BRANCH: 'glossary:branch',
  HEADQUARTERS: 'glossary:headquarters',
};

export function accountTypeLabelKey(code: string): TranslationKey | null {
  return ACCOUNT_TYPE_KEYS[code as AccountType] ?? null;
}

/** The translated label of an account type; a code without a label is shown unchanged. */
export function accountTypeLabel(code: string, translator: Translator): string {
  const key = accountTypeLabelKey(code);
  return key ? translator.t(key) : code;
}

/** A new account's notifications start muted unless it is a customer, a branch or headquarters. */
export function notificationsMutedByDefault(type: string): boolean {
  return type !== 'CUSTOMER' && type !== 'BRANCH' && type !== 'HEADQUARTERS';
}

export function isIntercompanyAccountType(type: string): boolean {
  return type === 'BRANCH' || type === 'HEADQUARTERS';
}

export type AccountCategory = 'workshop' | 'intercompany' | 'expense' | 'trade';

export function accountCategory(type: string): AccountCategory {
  if (type === 'WORKSHOP') return 'workshop';
  if (isIntercompanyAccountType(type)) return 'intercompany';
  if (type === 'EXPENSE') return 'expense';
  return 'trade';
}

/** Account types that links from summary notifications to the transaction list leave out. */
export const SUMMARY_LINK_EXCLUDED_ACCOUNT_TYPES = ['WORKSHOP', 'BRANCH', 'HEADQUARTERS'] as const;

export const RISK_BANDS = ['TEMIZ', 'IZLEMEDE', 'RISKLI', 'KRITIK'] as const;
export type RiskBand = (typeof RISK_BANDS)[number];

const RISK_BAND_KEYS: Readonly<Record<RiskBand, TranslationKey>> = {
  TEMIZ: 'accounts:riskBandClean',
  IZLEMEDE: 'accounts:riskBandWatch',
  RISKLI: 'accounts:riskBandRisky',
  KRITIK: 'accounts:riskBandCritical',
};

/** The label of a risk band; an empty band means no score. Unknown bands have no label. */
export function riskBandLabel(band: string | null | undefined): Label | null {
  if (band === null || band === undefined || band === '') return label('accounts:riskNoScore');
  const key = RISK_BAND_KEYS[band as RiskBand];
  return key ? label(key) : null;
}

const RISK_STATUS_KEYS: Readonly<Record<string, TranslationKey>> = {
  NO_EXPOSURE: 'accounts:riskNoExposure',
  EXEMPT: 'accounts:riskStatusExempt',
  WARMING_UP: 'accounts:riskStatusWarmingUp',
  BACKFILLED: 'accounts:riskStatusBackfilled',
  LEDGER_DRIFT: 'accounts:riskStatusLedgerDrift',
};

export function riskStatusLabel(status: string | null | undefined): Label | null {
  const key = status ? RISK_STATUS_KEYS[status] : undefined;
  return key ? label(key) : null;
}

export function isAlarmingBand(band: string | null | undefined): boolean {
  return band === 'RISKLI' || band === 'KRITIK';
}

export const RISK_TERM_MAX_DAYS = 365;

/** `risk_term_days` as typed: empty → 0; a whole number 0..365; anything else null (invalid). */
export function parseRiskTermDays(text: string): number | null {
  const t = text.trim();
  if (t === '') return 0;
  if (!/^\d+$/.test(t)) return null;
  const n = Number(t);
  return n <= RISK_TERM_MAX_DAYS ? n : null;
}

export const NOTE_MAX_CHARS = 2000;
export const GENERAL_NOTE_MAX_CHARS = 1000;

/** The counter turns to the warning colour from 90 % of the maximum. */
export function noteCounterWarns(length: number, max: number): boolean {
  return length * 10 >= max * 9;
}

/** A note counts as edited when `updated_at` is more than 1000 ms after `created_at`. */
export function isNoteEdited(note: { created_at: string; updated_at?: string | null }): boolean {
  if (!note.updated_at) return false;
  const created = Date.parse(note.created_at);
  const updated = Date.parse(note.updated_at);
  if (!Number.isFinite(created) || !Number.isFinite(updated)) return false;
  return updated - created > 1000;
}

/** Checks the customer tier thresholds; null when they are acceptable, else the message's key. */
export function tierThresholdsError(silver: number, gold: number, platinum: number): TranslationKey | null {
  const ok = (n: number) => Number.isFinite(n) && n > 0;
  if (!ok(silver) || !ok(gold) || !ok(platinum)) return 'settings:tierFloorHint';
  if (!(silver < gold && gold < platinum)) return 'settings:tierOrderError';
  return null;
}

export interface AgeBucket {
  bucket: number;
  grams: number;
  share: number;
}

/** Positive entries of grams per age bucket with their share of the positive total. */
export function ageBuckets(gramsByBucket: readonly number[]): AgeBucket[] {
  const positive = (g: number) => Number.isFinite(g) && g > 0;
  const total = gramsByBucket.reduce((sum, g) => (positive(g) ? sum + g : sum), 0);
  if (!(total > 0)) return [];
  const out: AgeBucket[] = [];
  gramsByBucket.forEach((g, bucket) => {
    if (positive(g)) out.push({ bucket, grams: g, share: g / total });
  });
  return out;
}

export interface RiskRecord {
  account_id: string;
  score?: number | null;
  band?: string | null;
  overdue_grams?: number | null;
  age_days?: number | null;
}

export interface AlarmingRisk {
  score: number;
  band: RiskBand;
  overdue_grams: number | null;
  age_days: number | null;
}

/** Account id → the risk of each account with a score and an alarming band. */
export function alarmingRisks(records: readonly RiskRecord[]): Map<string, AlarmingRisk> {
  const out = new Map<string, AlarmingRisk>();
  for (const r of records) {
    if (r.score === null || r.score === undefined || !isAlarmingBand(r.band)) continue;
    out.set(r.account_id, {
      score: r.score,
      band: r.band as RiskBand,
      overdue_grams: r.overdue_grams ?? null,
      age_days: r.age_days ?? null,
    });
  }
  return out;
}
