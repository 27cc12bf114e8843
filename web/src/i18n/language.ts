import type { InterfaceLanguage } from '../domain/dates';

export const LANGUAGES: readonly InterfaceLanguage[] = ['tr', 'en', 'az'];

/**
 * The language of a preference: "tr", "en" or "az" as they are; "system" takes the first part
 * of the system's language tag when it is one of the three, else Turkish.
 */
export function resolve_language(preference: string | null | undefined, systemTag: string | null | undefined): InterfaceLanguage {
  if (preference && preference !== 'system') {
    return (LANGUAGES as readonly string[]).includes(preference) ? (preference as InterfaceLanguage) : 'tr';
  }
  const primary = (systemTag ?? '').split('-')[0]!.toLowerCase();
  return (LANGUAGES as readonly string[]).includes(primary) ? (primary as InterfaceLanguage) : 'tr';
}

export function system_language_tag(): string | null {
  return typeof navigator === 'undefined' ? null : (navigator.language ?? null);
}
