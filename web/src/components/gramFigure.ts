import { formatNumber } from '../domain/numberFormat';

/** Grams this close to zero show as a dash where the caller asks for it. */
export const GRAM_DASH_LIMIT = 0.0005;

/** The figure of a gram value: two decimals in Turkish form, or "—" near zero when asked for. */
export function gram_figure_text(value: number, dashNearZero: boolean): string {
  if (dashNearZero && Math.abs(value) <= GRAM_DASH_LIMIT) return '—';
  return formatNumber(value, 2);
}
