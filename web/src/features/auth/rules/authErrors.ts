// Which text a failed sign-in request shows: a translation key.
import { errorCodeOf } from '../../../domain/serviceErrors';
import { key_exists } from '../../../i18n';

const TRANSPORT_FAILURES = new Set(['FETCH_ERROR', 'TIMEOUT_ERROR']);
const RESET_TOKEN_ERRORS = new Set(['RESET_TOKEN_EXPIRED', 'RESET_TOKEN_USED', 'RESET_TOKEN_INVALID']);

const status_of = (error: unknown): unknown =>
  typeof error === 'object' && error !== null ? (error as { status?: unknown }).status : undefined;

/**
 * The key of the text for a request error: an unreachable service (by edition), the service's
 * error code when the `errors` tables know it, else `fallback`.
 */
export function auth_error_key(error: unknown, online: boolean, fallback: string): string {
  const status = status_of(error);
  if (typeof status === 'string' && TRANSPORT_FAILURES.has(status)) {
    return online ? 'errors:serverUnreachableOnline' : 'errors:serverUnreachable';
  }
  const code = errorCodeOf(error);
  if (code !== null && key_exists(`errors:${code}`)) return `errors:${code}`;
  return fallback;
}

/** The reset token is expired, used or unknown: a new reset has to be asked for. */
export function is_reset_token_error(error: unknown): boolean {
  const code = errorCodeOf(error);
  return code !== null && RESET_TOKEN_ERRORS.has(code);
}

export const error_code = errorCodeOf;
export const error_status = (error: unknown): number | null => {
  const status = status_of(error);
  return typeof status === 'number' ? status : null;
};
