/** Error codes several screens react to. */
export const ERROR_ACCOUNT_HAS_BALANCE = 'ACCOUNT_HAS_BALANCE';
export const ERROR_LABOR_RATE_EXISTS = 'LABOR_RATE_EXISTS';
export const ERROR_BALANCE_PIN_LOCKED = 'BALANCE_PIN_LOCKED';

function isObject(v: unknown): v is Record<string, unknown> {
  return typeof v === 'object' && v !== null;
}

/** The `code` of the response body's `error` object when it is a non-empty text. */
export function errorCodeOf(error: unknown): string | null {
  if (!isObject(error)) return null;
  const body = isObject(error.data) ? error.data : error;
  const inner = body.error;
  if (!isObject(inner)) return null;
  return typeof inner.code === 'string' && inner.code !== '' ? inner.code : null;
}

/** The HTTP status when it is a number. */
export function errorStatusOf(error: unknown): number | null {
  return isObject(error) && typeof error.status === 'number' ? error.status : null;
}

/** A labour-rate write failed because the rate already exists (by code, or any 409). */
export function isLaborRateExists(error: unknown): boolean {
  return errorCodeOf(error) === ERROR_LABOR_RATE_EXISTS || errorStatusOf(error) === 409;
}

/** A link from the service is used only when it is an absolute https address with a host. */
export function secureLink(url: unknown): string | null {
  if (typeof url !== 'string') return null;
  try {
    const parsed = new URL(url);
    return parsed.protocol === 'https:' && parsed.hostname !== '' ? url : null;
  } catch {
    return null;
  }
}
