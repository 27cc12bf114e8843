import { describe, expect, it } from 'vitest';
import { resolve_language } from './language';
import { setup_translations, translation_resources } from './index';

const placeholders = (text: string) => [...text.matchAll(/\{\{(\w+)\}\}/g)].map((m) => m[1]).sort();

describe('translation tables', () => {
  const resources = translation_resources() as Record<string, Record<string, Record<string, string>>>;

  it('hold the same keys and placeholders in every language, translated', () => {
    expect(Object.keys(resources).sort()).toEqual(['az', 'en', 'tr']);
    const tr = resources['tr']!;
    for (const language of ['en', 'az']) {
      const other = resources[language]!;
      expect(Object.keys(other).sort(), language).toEqual(Object.keys(tr).sort());
      for (const [ns, table] of Object.entries(tr)) {
        expect(Object.keys(other[ns]!).sort(), `${language}/${ns}`).toEqual(Object.keys(table).sort());
        for (const [key, text] of Object.entries(table)) {
          const translated = other[ns]![key]!;
          expect(placeholders(translated), `${language}:${ns}:${key}`).toEqual(placeholders(text));
          expect(translated, `${language}:${ns}:${key} is the Turkish text`).not.toBe(text);
        }
      }
    }
  });

  it('fills placeholders and falls back to Turkish, then to the key', async () => {
    const i18n = setup_translations();
    expect(i18n.t('common:versionRequired', { version: '0.3.0' })).toBe('Sürüm 0.3.0 gerekli');
    expect(i18n.t('glossary:roleStaff')).toBe('Personel');
    await i18n.changeLanguage('en');
    expect(i18n.t('dashboard:currentAccounts')).toBe('Current Accounts');
    expect(i18n.t('common:noSuchKey')).toBe('noSuchKey');
    await i18n.changeLanguage('tr');
  });
});

describe('language resolution', () => {
  it.each([
    ['en', 'de-DE', 'en'],
    ['system', 'en-US', 'en'],
    ['system', 'AZ-az', 'az'],
    ['system', 'de-DE', 'tr'],
    ['system', null, 'tr'],
    ['system', '', 'tr'],
    ['fr', 'en-US', 'tr'],
  ])('preference %s on a %s system gives %s', (preference, system, language) => {
    expect(resolve_language(preference, system)).toBe(language);
  });
});
