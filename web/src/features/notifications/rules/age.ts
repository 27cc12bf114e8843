// A notification's age in words, with the relative suffix of the interface language.
const STEPS: ReadonlyArray<[Intl.RelativeTimeFormatUnit, number]> = [
  ['second', 60],
  ['minute', 60],
  ['hour', 24],
  ['day', 7],
  ['week', 4.35],
  ['month', 12],
  ['year', Number.POSITIVE_INFINITY],
];

export function ageInWords(createdAt: string, now: number, language: string): string {
  const then = Date.parse(createdAt);
  if (Number.isNaN(then)) return '';
  let value = Math.max(0, (now - then) / 1000);
  for (const [unit, size] of STEPS) {
    if (value < size) return new Intl.RelativeTimeFormat(language, { numeric: 'auto' }).format(-Math.floor(value), unit);
    value /= size;
  }
  return '';
}
