import { describe, expect, it } from 'vitest';
import {
  ACCOUNT_TYPES,
  ageBuckets,
  accountCategory,
  accountTypeLabel,
  alarmingRisks,
  isAlarmingBand,
  isIntercompanyAccountType,
  isNoteEdited,
  noteCounterWarns,
  notificationsMutedByDefault,
  parseRiskTermDays,
  riskBandLabel,
  riskStatusLabel,
  tierThresholdsError,
} from './accounts';
import { DOMAIN_TRANSLATION_KEYS, turkishTextTranslator } from './translationKeys';

describe('account type rules', () => {
  it.each([
    ['CUSTOMER', false, 'trade', false],
    ['WORKSHOP', true, 'workshop', false],
    ['PARTNER', true, 'trade', false],
    ['EMPLOYEE', true, 'trade', false],
    ['BANK', true, 'trade', false],
    ['CONSIGNMENT', true, 'trade', false],
    ['BAG', true, 'trade', false],
    ['EXPENSE', true, 'expense', false],
    ['BRANCH', false, 'intercompany', true],
    ['HEADQUARTERS', false, 'intercompany', true],
  ])('%s: muted %s, category %s, inter-company %s', (type, muted, category, inter) => {
    expect(notificationsMutedByDefault(type)).toBe(muted);
    expect(accountCategory(type)).toBe(category);
    expect(isIntercompanyAccountType(type)).toBe(inter);
  });

  it('labels every known type by key and shows an unknown code unchanged', () => {
    const t = turkishTextTranslator({ 'glossary:customer': 'Müşteri' });
    expect(accountTypeLabel('CUSTOMER', t)).toBe('Müşteri');
    expect(accountTypeLabel('EMPLOYEE', t)).toBe('accounts:employee');
    expect(accountTypeLabel('SUPPLIER', t)).toBe('SUPPLIER');
    expect(ACCOUNT_TYPES).toHaveLength(10);
  });
});

describe('risk', () => {
  it.each([
    ['TEMIZ', 'accounts:riskBandClean', 'Temiz', false],
    ['IZLEMEDE', 'accounts:riskBandWatch', 'İzlemede', false],
    ['RISKLI', 'accounts:riskBandRisky', 'Riskli', true],
    ['KRITIK', 'accounts:riskBandCritical', 'Kritik', true],
    ['', 'accounts:riskNoScore', 'Skor yok', false],
    [null, 'accounts:riskNoScore', 'Skor yok', false],
  ])('band %j → %s "%s", alarming %s', (band, key, tr, alarming) => {
    expect(riskBandLabel(band)).toEqual({ key, tr });
    expect(isAlarmingBand(band)).toBe(alarming);
  });

  it.each([
    ['NO_EXPOSURE', 'Borcu yok'],
    ['EXEMPT', 'Muaf tutuldu'],
    ['WARMING_UP', 'Defter henüz genç'],
    ['BACKFILLED', 'Geçmiş veri baskın'],
    ['LEDGER_DRIFT', 'Defter uyuşmazlığı'],
  ])('status %s reads "%s"', (status, tr) => {
    expect(riskStatusLabel(status)?.tr).toBe(tr);
  });

  it('has no label for other statuses and bands', () => {
    expect(riskStatusLabel('SOMETHING')).toBeNull();
    expect(riskStatusLabel(undefined)).toBeNull();
    expect(riskBandLabel('UNKNOWN')).toBeNull();
  });

  it.each([
    ['', 0],
    ['  ', 0],
    ['0', 0],
    ['30', 30],
    ['365', 365],
    ['366', null],
    ['-1', null],
    ['1.5', null],
    ['abc', null],
  ])('risk term "%s" → %s', (text, days) => {
    expect(parseRiskTermDays(text)).toBe(days);
  });

  it('splits positive grams into age buckets with shares', () => {
    expect(ageBuckets([0, 30, -5, 10])).toEqual([
      { bucket: 1, grams: 30, share: 0.75 },
      { bucket: 3, grams: 10, share: 0.25 },
    ]);
    expect(ageBuckets([0, -1])).toEqual([]);
    expect(ageBuckets([])).toEqual([]);
  });

  it('maps alarming risks with a score by account', () => {
    const risks = alarmingRisks([
      { account_id: 'a', score: 80, band: 'KRITIK', overdue_grams: 12.5, age_days: 90 },
      { account_id: 'b', score: 40, band: 'IZLEMEDE' },
      { account_id: 'c', score: null, band: 'RISKLI' },
      { account_id: 'd', score: 0, band: 'RISKLI' },
    ]);
    expect([...risks.entries()]).toEqual([
      ['a', { score: 80, band: 'KRITIK', overdue_grams: 12.5, age_days: 90 }],
      ['d', { score: 0, band: 'RISKLI', overdue_grams: null, age_days: null }],
    ]);
  });
});

describe('notes and tiers', () => {
  it.each([
    [1799, 2000, false],
    [1800, 2000, true],
    [899, 1000, false],
    [900, 1000, true],
  ])('%i of %i characters warns: %s', (len, max, warns) => {
    expect(noteCounterWarns(len, max)).toBe(warns);
  });

  it.each([
    ['2025-03-05T10:00:00.000Z', '2025-03-05T10:00:01.000Z', false],
    ['2025-03-05T10:00:00.000Z', '2025-03-05T10:00:01.001Z', true],
    ['2025-03-05T10:00:00.000Z', null, false],
  ])('created %s updated %s edited: %s', (created_at, updated_at, edited) => {
    expect(isNoteEdited({ created_at, updated_at })).toBe(edited);
  });

  it.each([
    [100, 200, 300, null],
    [0, 200, 300, "Tüm eşikler 0'dan büyük olmalı."],
    [100, Number.NaN, 300, "Tüm eşikler 0'dan büyük olmalı."],
    [200, 200, 300, 'Eşikler Gümüş < Altın < Platin olmalı.'],
    [100, 300, 200, 'Eşikler Gümüş < Altın < Platin olmalı.'],
  ])('tiers %s < %s < %s → %s', (s, g, p, message) => {
    const key = tierThresholdsError(s, g, p);
    expect(key && DOMAIN_TRANSLATION_KEYS[key]).toBe(message);
  });
});
