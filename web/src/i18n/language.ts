import type { InterfaceLanguage } from '../domain/dates';

/** The language choice of the settings: one of the languages, or the system's. */
export type LocalePreference = 'system' | InterfaceLanguage;

export const LANGUAGES: readonly InterfaceLanguage[] = ['tr', 'en', 'az'];

/** Each language by its own name, as the language choice shows it whatever the current language. */
export const LANGUAGE_NAMES: Readonly<Record<InterfaceLanguage, string>> = {
  tr: 'Türkçe',
  en: 'English',
  az: 'Azərbaycanca',
};

/** The choices of the language preference, in the order they are offered. */
export const LANGUAGE_PREFERENCES: readonly LocalePreference[] = ['system', 'tr', 'en', 'az'];

export function is_language(value: unknown): value is InterfaceLanguage {
  return typeof value === 'string' && (LANGUAGES as readonly string[]).includes(value);
}

/**
 * The language of a preference: "tr", "en" or "az" as they are; "system" takes the first part
 * of the system's language tag when it is one of the three, else Turkish.
 */
export function resolve_language(preference: string | null | undefined, systemTag: string | null | undefined): InterfaceLanguage {
  if (preference && preference !== 'system') return is_language(preference) ? preference : 'tr';
  const primary = (systemTag ?? '').split('-')[0]!.toLowerCase();
  return is_language(primary) ? primary : 'tr';
}

export function system_language_tag(): string | null {
  return typeof navigator === 'undefined' ? null : (navigator.language ?? null);
}
