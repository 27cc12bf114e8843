// The translation tables: Turkish first and the fallback, English and Azerbaijani with the same
// keys, one JSON file per language and namespace under locales/.
import i18next, { type Resource } from 'i18next';
import { initReactI18next } from 'react-i18next';
import { type InterfaceLanguage, setDateLanguage } from '../domain/dates';
import type { Translator } from '../domain/translationKeys';
import { is_language, resolve_language, system_language_tag } from './language';

export const NAMESPACES = [
  'accounts',
  'auth',
  'common',
  'dashboard',
  'errors',
  'glossary',
  'ledger',
  'notifications',
  'notifTypes',
  'onboarding',
  'personnel',
  'receipt',
  'reports',
  'scale',
  'settings',
  'subcompanies',
  'tools',
  'transaction',
  'txTypes',
  'vault',
  'voice',
  'workshops',
] as const;

export type Namespace = (typeof NAMESPACES)[number];

export const DEFAULT_NAMESPACE: Namespace = 'common';

type Table = Record<string, string>;

const files = import.meta.glob<Table>('./locales/*/*.json', { eager: true, import: 'default' });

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
  void i18n.use(initReactI18next).init({
    resources: translation_resources(),
    lng: 'tr',
    fallbackLng: 'tr',
    supportedLngs: ['tr', 'en', 'az'],
    ns: [...NAMESPACES],
    defaultNS: DEFAULT_NAMESPACE,
    nsSeparator: ':',
    // The tables are flat; a dot inside a key is part of the key.
    keySeparator: false,
    // The component layer escapes what it shows.
    interpolation: { escapeValue: false },
    initAsync: false,
    // A key that no table holds is a fault of the caller: say so where it can be seen, and show
    // it whole, namespace included, so that it can be found.
    appendNamespaceToMissingKey: true,
    saveMissing: true,
    missingKeyHandler: (_languages, namespace, key) => {
      console.warn(`[i18n] missing key ${namespace}:${key} (${i18n.language})`);
    },
  });
  return i18n;
}

export function current_language(): InterfaceLanguage {
  const language = setup_translations().language;
  return is_language(language) ? language : 'tr';
}

/** The text of a key in the current language at call time, Turkish when missing there. */
export function translate(key: string, values?: Record<string, unknown>): string {
  return setup_translations().t(key, values as never) as unknown as string;
}

function split_key(key: string): [string, string] {
  const at = key.indexOf(':');
  return at < 0 ? [DEFAULT_NAMESPACE, key] : [key.slice(0, at), key.slice(at + 1)];
}

/** Whether the current language's own tables hold the key (a plural text counts by its forms). */
export function key_exists(key: string): boolean {
  const instance = setup_translations();
  const [namespace, name] = split_key(key);
  const has = (k: string) => typeof instance.getResource(current_language(), namespace, k) === 'string';
  return has(name) || (has(`${name}_one`) && has(`${name}_other`));
}

/** The translation operations handed to the domain modules. */
export const translator: Translator = {
  t: (key, values) => translate(key, values),
  exists: key_exists,
};

/** Switches the tables, the date formatters and the document's language to the preference. */
export function apply_language_preference(preference: string): void {
  const instance = setup_translations();
  const language = resolve_language(preference, system_language_tag());
  if (instance.language !== language) void instance.changeLanguage(language);
  setDateLanguage(language);
  if (typeof document !== 'undefined') document.documentElement.lang = language;
}
