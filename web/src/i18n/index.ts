// The translation tables: Turkish first and the fallback, English and Azerbaijani with the same
// keys, one JSON file per language and namespace under locales/.
import i18next, { type Resource } from 'i18next';
import { initReactI18next } from 'react-i18next';
import { setDateLanguage } from '../domain/dates';
import { resolve_language, system_language_tag } from './language';

const files = import.meta.glob<Record<string, string>>('./locales/*/*.json', { eager: true, import: 'default' });

export function translation_resources(): Resource {
  const resources: Resource = {};
  for (const [path, table] of Object.entries(files)) {
    const m = /\.\/locales\/([^/]+)\/([^/]+)\.json$/.exec(path);
    if (!m) continue;
    const [, language, namespace] = m as unknown as [string, string, string];
    (resources[language] ??= {})[namespace] = table;
  }
  return resources;
}

export const i18n = i18next.createInstance();

/** Sets the tables up once; later calls do nothing. */
export function setup_translations(): typeof i18n {
  if (i18n.isInitialized) return i18n;
  const resources = translation_resources();
  void i18n.use(initReactI18next).init({
    resources,
    lng: 'tr',
    fallbackLng: 'tr',
    ns: Object.keys(resources['tr'] ?? {}),
    defaultNS: 'common',
    nsSeparator: ':',
    interpolation: { escapeValue: false },
    initAsync: false,
  });
  return i18n;
}

/** Switches the tables, the date formatters and the document's language to the preference. */
export function apply_language_preference(preference: string): void {
  const language = resolve_language(preference, system_language_tag());
  if (i18n.language !== language) void i18n.changeLanguage(language);
  setDateLanguage(language);
  if (typeof document !== 'undefined') document.documentElement.lang = language;
}
