// @vitest-environment jsdom
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { currentDateLocale, setDateLanguage } from '../domain/dates';
import { serviceErrorLabel, txTypeLabel } from '../domain/labels';
import { DOMAIN_TRANSLATION_KEYS } from '../domain/translationKeys';
import type { StorageAdapter } from '../host/storageAdapter';
import { setLanguagePreference } from '../store/settingsThunks';
import { makeStore } from '../store/store';
import { LANGUAGE_NAMES, resolve_language } from './language';
import {
  NAMESPACES,
  apply_language_preference,
  i18n,
  key_exists,
  setup_translations,
  translate,
  translation_resources,
  translator,
} from './index';
import { SAME_AS_TURKISH } from './sameAsTurkish';

type Tables = Record<string, Record<string, Record<string, string>>>;

const LANGUAGES = ['tr', 'en', 'az'] as const;
const placeholders = (text: string) => [...text.matchAll(/\{\{\s*([\w.-]+)\s*\}\}/g)].map((m) => m[1]).sort();
const rawFiles = import.meta.glob<string>('./locales/*/*.json', { query: '?raw', import: 'default', eager: true });

describe('translation tables', () => {
  const tables = translation_resources() as Tables;
  const tr = tables['tr']!;

  it('hold every namespace in every language, with the same keys', () => {
    expect(Object.keys(tables).sort()).toEqual([...LANGUAGES].sort());
    for (const language of LANGUAGES) {
      expect(Object.keys(tables[language]!).sort(), language).toEqual([...NAMESPACES].sort());
      for (const ns of NAMESPACES) {
        expect(Object.keys(tables[language]![ns]!).sort(), `${language}:${ns}`).toEqual(Object.keys(tr[ns]!).sort());
      }
    }
  });

  it('have a non-empty text with the Turkish placeholders for every key', () => {
    const faults: string[] = [];
    for (const language of LANGUAGES) {
      for (const ns of NAMESPACES) {
        for (const [key, text] of Object.entries(tables[language]![ns]!)) {
          const where = `${language}:${ns}:${key}`;
          if (typeof text !== 'string' || text.trim() === '') faults.push(`${where} is empty`);
          else if (placeholders(text).join() !== placeholders(tr[ns]![key]!).join()) faults.push(`${where} placeholders`);
        }
      }
    }
    expect(faults).toEqual([]);
  });

  it('translate English and Azerbaijani rather than repeat the Turkish', () => {
    const same: string[] = [];
    for (const language of ['en', 'az'] as const) {
      for (const ns of NAMESPACES) {
        for (const [key, text] of Object.entries(tables[language]![ns]!)) {
          if (text === tr[ns]![key]) same.push(`${language}:${ns}:${key}`);
        }
      }
    }
    // The list of words shared with Turkish stays exact, so it cannot hide a forgotten text.
    expect(same.sort()).toEqual([...SAME_AS_TURKISH].sort());
  });

  it('hold both plural forms of every plural text', () => {
    const faults: string[] = [];
    for (const language of LANGUAGES) {
      for (const ns of NAMESPACES) {
        const table = tables[language]![ns]!;
        for (const key of Object.keys(table)) {
          const m = /^(.*)_(one|other)$/.exec(key);
          if (m && !(`${m[1]}_one` in table && `${m[1]}_other` in table)) faults.push(`${language}:${ns}:${key}`);
        }
      }
    }
    expect(faults).toEqual([]);
  });

  it('hold the texts the domain modules rely on', () => {
    for (const [key, text] of Object.entries(DOMAIN_TRANSLATION_KEYS)) {
      const [ns, name] = key.split(':') as [string, string];
      expect(tr[ns]?.[name], key).toBeTypeOf('string');
      if (text !== null) expect(tr[ns]![name], key).toBe(text);
    }
  });

  it('are stored with their keys in sorted order', () => {
    expect(Object.keys(rawFiles).length).toBe(LANGUAGES.length * NAMESPACES.length);
    for (const [file, raw] of Object.entries(rawFiles)) {
      const keys = Object.keys(JSON.parse(raw) as object);
      expect(keys, file).toEqual([...keys].sort());
    }
  });
});

describe('lookup', () => {
  beforeAll(() => setup_translations());
  afterEach(() => apply_language_preference('tr'));

  it.each([
    ['tr', 'common:save', 'Kaydet'],
    ['tr', 'save', 'Kaydet'],
    ['tr', 'glossary:fineGold', 'Has Altın'],
    ['tr', 'ledger:1010', 'Kasa — Altın'],
    ['en', 'save', 'Save'],
    ['en', 'ledger:1010', 'Vault — gold'],
    ['az', 'ledger:7010', 'İtki'],
    ['az', 'glossary:gold', 'Qızıl'],
  ])('in %s, %s reads %j', (language, key, text) => {
    apply_language_preference(language);
    expect(translate(key)).toBe(text);
  });

  it('falls back to Turkish, then to the whole key', () => {
    i18n.addResource('tr', 'common', 'onlyInTurkish', 'Yalnız Türkçe');
    try {
      apply_language_preference('en');
      expect(translate('common:onlyInTurkish')).toBe('Yalnız Türkçe');
      expect(key_exists('common:onlyInTurkish')).toBe(false);
      expect(translate('common:noSuchKey')).toBe('common:noSuchKey');
      expect(translate('noSuchKey')).toBe('common:noSuchKey');
      expect(translate('transaction:noSuchKey')).toBe('transaction:noSuchKey');
    } finally {
      i18n.removeResourceBundle('tr', 'common');
      i18n.addResourceBundle('tr', 'common', (translation_resources() as Tables)['tr']!['common']!);
    }
  });

  it('fills placeholders with the values as given, unescaped', () => {
    expect(translate('common:versionRequired', { version: '0.3.0' })).toBe('Sürüm 0.3.0 gerekli');
    expect(translate('common:removeFilter', { label: '<b>Altın & Döviz</b>' })).toBe('<b>Altın & Döviz</b> süzgecini kaldır');
    apply_language_preference('az');
    expect(translate('common:releaseDateLabel', { date: '05.03.2025' })).toBe('Buraxılış tarixi: 05.03.2025');
  });

  it.each(LANGUAGES)('picks the plural form by the rules of %s: only 1 is "one"', (language) => {
    apply_language_preference(language);
    const table = (translation_resources() as Tables)[language]!['accounts']!;
    const one = (n: number) => table['savedCount_one']!.replace('{{count}}', String(n));
    const other = (n: number) => table['savedCount_other']!.replace('{{count}}', String(n));
    expect(translate('accounts:savedCount', { count: 1 })).toBe(one(1));
    for (const n of [0, 2, 5, 21, 1.5]) expect(translate('accounts:savedCount', { count: n }), String(n)).toBe(other(n));
  });

  it('serves the domain through the translator, following the current language', () => {
    apply_language_preference('en');
    expect(translator.exists('accounts:savedCount')).toBe(true);
    expect(translator.exists('txTypes:NO_SUCH_TYPE')).toBe(false);
    expect(txTypeLabel('GOLD_RECEIVED', { translator })).toBe('Gold Received');
    expect(txTypeLabel('NEW_TYPE', { translator, fallback: 'From the service' })).toBe('From the service');
    apply_language_preference('tr');
    expect(txTypeLabel('GOLD_RECEIVED', { translator })).toBe('Altın Alındı');
  });

  it.each([
    ['tr', { status: 401, data: { error: { code: 'INVALID_CREDENTIALS' } } }, 'Kullanıcı adı veya şifre hatalı.'],
    ['en', { status: 429, data: { error: { code: 'TOO_MANY_ATTEMPTS' } } }, 'Too many failed attempts. Wait a while and try again.'],
    ['tr', { status: 400, data: { error: { code: 'SOMETHING_NEW' } } }, 'Ekranın metni'],
    ['tr', { status: 'FETCH_ERROR' }, 'Ekranın metni'],
  ])('in %s shows a service error %j as %j', (language, error, text) => {
    apply_language_preference(language);
    expect(serviceErrorLabel(error, 'Ekranın metni', translator)).toBe(text);
  });
});

describe('language choice', () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    apply_language_preference('tr');
  });

  it.each([
    ['en', 'de-DE', 'en'],
    ['az', null, 'az'],
    ['system', 'en-US', 'en'],
    ['system', 'AZ-az', 'az'],
    ['system', 'tr', 'tr'],
    ['system', 'de-DE', 'tr'],
    ['system', null, 'tr'],
    ['system', '', 'tr'],
    ['fr', 'en-US', 'tr'],
  ])('preference %s on a %s system gives %s', (preference, system, language) => {
    expect(resolve_language(preference, system)).toBe(language);
  });

  it.each([
    ['tr', 'tr-TR'],
    ['en', 'en-GB'],
    ['az', 'az-AZ'],
  ])('applying %s switches the tables, the document and the dates to %s', (language, locale) => {
    apply_language_preference(language);
    expect(i18n.language).toBe(language);
    expect(document.documentElement.lang).toBe(language);
    expect(currentDateLocale()).toBe(locale);
  });

  it('follows the system language under "system"', () => {
    vi.stubGlobal('navigator', { language: 'en-US' });
    apply_language_preference('system');
    expect(translate('common:save')).toBe('Save');
    vi.stubGlobal('navigator', { language: 'de-DE' });
    apply_language_preference('system');
    expect(translate('common:save')).toBe('Kaydet');
  });

  it('names each language in its own tongue', () => {
    expect(LANGUAGE_NAMES).toEqual({ tr: 'Türkçe', en: 'English', az: 'Azərbaycanca' });
  });

  it('stores the preference with the settings and applies it at once', async () => {
    const map = new Map<string, string>();
    const storage: StorageAdapter = {
      getItem: async (k) => map.get(k) ?? null,
      setItem: async (k, v) => void map.set(k, v),
      removeItem: async (k) => void map.delete(k),
    };
    const first = makeStore({ storage, playSound: () => {} });
    await vi.waitFor(() => expect(first.persistor.getState().bootstrapped).toBe(true));
    expect(first.store.getState().settings.locale).toBe('system');

    first.store.dispatch(setLanguagePreference('az'));
    expect(i18n.language).toBe('az');
    expect(currentDateLocale()).toBe('az-AZ');
    await first.persistor.flush();
    expect(JSON.parse(JSON.parse(map.get('persist:settings')!).locale)).toBe('az');

    apply_language_preference('tr');
    setDateLanguage('tr');
    const second = makeStore({ storage, playSound: () => {} });
    await vi.waitFor(() => expect(second.persistor.getState().bootstrapped).toBe(true));
    expect(second.store.getState().settings.locale).toBe('az');
  });
});
