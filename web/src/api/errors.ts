// The error an operation yields and the one text a screen shows for it.
import { i18n } from '../i18n';

/** What a failed operation yields: an HTTP status with the parsed body, or a transport state. */
export type ApiError =
  | { status: number; data: unknown }
  | { status: 'FETCH_ERROR'; data?: undefined; error: string }
  | { status: 'TIMEOUT_ERROR'; data?: undefined; error: string }
  | { status: 'PARSING_ERROR'; originalStatus: number; data: string; error: string }
  | { status: 'CUSTOM_ERROR'; data?: unknown; error: string };

/** The general failure text, `errors:actionFailed`. */
export const default_error_text = (): string => (i18n.isInitialized ? i18n.t('errors:actionFailed') : 'İşlem başarısız oldu.');

function record(value: unknown): Record<string, unknown> | null {
  return typeof value === 'object' && value !== null ? (value as Record<string, unknown>) : null;
}

const text = (value: unknown): string | null => (typeof value === 'string' && value !== '' ? value : null);

/**
 * The text of an error for a toast: the non-empty detail messages joined by ", ", else the
 * service's message, else the value's own message, else `fallback`.
 */
export function error_message(error: unknown, fallback: string = default_error_text()): string {
  const value = record(error);
  const inner = record(record(value?.data)?.error);
  if (inner) {
    if (Array.isArray(inner.details)) {
      const messages = inner.details.map((d) => text(record(d)?.message)).filter((m): m is string => m !== null);
      if (messages.length > 0) return messages.join(', ');
    }
    const message = text(inner.message);
    if (message) return message;
  }
  return text(value?.message) ?? fallback;
}
