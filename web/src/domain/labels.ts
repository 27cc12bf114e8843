import { errorCodeOf } from './serviceErrors';
import { type Translator } from './translationKeys';
import { baseCurrencyWord } from './units';

const SELLS_FOREX_FOR_BASE = new Set(['FOREX_TO_BASE', 'FOREX_TO_TRY']);
const BUYS_FOREX_WITH_BASE = new Set(['BASE_TO_FOREX', 'TRY_TO_FOREX']);

/**
 * The label of a transaction type. The base-currency exchanges name the base ("Döviz → TL");
 * other types read `txTypes:<code>` when the tables have it, else the caller's fallback.
 */
export function txTypeLabel(
  code: string,
  options: { translator: Translator; baseCurrency?: string; fallback?: string },
): string {
  const { translator, baseCurrency = 'TRY', fallback } = options;
  const base = baseCurrencyWord(baseCurrency);
  if (SELLS_FOREX_FOR_BASE.has(code)) return translator.t('transaction:forexToBaseLabel', { base });
  if (BUYS_FOREX_WITH_BASE.has(code)) return translator.t('transaction:baseToForexLabel', { base });
  const key = `txTypes:${code}`;
  if (translator.exists(key)) return translator.t(key);
  return fallback ?? code;
}

function lookup(translator: Translator, key: string, fallback: string): string {
  return translator.exists(key) ? translator.t(key) : fallback;
}

export function notifTypeLabel(type: string, fallback: string, translator: Translator): string {
  return lookup(translator, `notifTypes:${type}`, fallback);
}

export function notifTypeDescription(type: string, fallback: string, translator: Translator): string {
  return lookup(translator, `notifTypes:${type}_DESC`, fallback);
}

export function ledgerLabel(code: string, fallback: string, translator: Translator): string {
  return lookup(translator, `ledger:${code}`, fallback);
}

/** A failed request's text: `errors:<code>` when the tables know the service's code, else the caller's. */
export function serviceErrorLabel(error: unknown, fallback: string, translator: Translator): string {
  const code = errorCodeOf(error);
  return code === null ? fallback : lookup(translator, `errors:${code}`, fallback);
}

/** Receipts are in English when the interface is, else in Turkish. */
export function receiptLanguage(interfaceLanguage: string): 'en' | 'tr' {
  return interfaceLanguage.startsWith('en') ? 'en' : 'tr';
}
