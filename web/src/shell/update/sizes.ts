const UNITS = ['B', 'KB', 'MB', 'GB'] as const;

/**
 * A byte count in B, KB, MB or GB (base 1024; the largest unit that keeps it at least 1): no
 * decimals from 100 up, one from 10 up, else two, with a decimal comma.
 */
export function format_size(bytes: number): string {
  if (!(bytes > 0)) return '0 B';
  let value = bytes;
  let unit = 0;
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit += 1;
  }
  const decimals = value >= 100 ? 0 : value >= 10 ? 1 : 2;
  return `${value.toFixed(decimals).replace('.', ',')} ${UNITS[unit]}`;
}

/** A download percentage to one decimal, with a decimal comma. */
export function format_percent(percent: number): string {
  return percent.toFixed(1).replace('.', ',');
}
