import { MINUS_SIGN, formatNumber } from '../domain/numberFormat';

/** How a number field writes and reads its figure: "." between thousands, "," before decimals. */
export interface NumberTextRules {
  decimals: number;
  grouping: boolean;
  allowNegative: boolean;
}

export interface TypedNumber {
  /** What the field shows. */
  text: string;
  /** The figure, null while nothing but a sign or comma is typed. */
  value: number | null;
}

function group(int: string): string {
  return int.replace(/\B(?=(\d{3})+(?!\d))/g, '.');
}

// A "." typed at the end is the decimal key of a keyboard that writes a point; the field's own
// group separators never stand last.
function decimal_key(raw: string, rules: NumberTextRules): string {
  return rules.decimals > 0 && raw.endsWith('.') && !raw.includes(',') ? `${raw.slice(0, -1)},` : raw;
}

/**
 * Reads what was typed into a number field and writes it back in the field's notation, or null
 * when the keystroke is refused (a letter, a second comma, a sign where none is allowed, more
 * decimals than the field takes).
 */
export function typed_number(raw: string, rules: NumberTextRules): TypedNumber | null {
  let t = decimal_key(raw.trim(), rules).replace(MINUS_SIGN, '-').replace(/\./g, '');
  let sign = '';
  if (t.startsWith('-')) {
    if (!rules.allowNegative) return null;
    sign = '-';
    t = t.slice(1);
  }
  const m = /^(\d*)(?:(,)(\d*))?$/.exec(t);
  if (!m) return null;
  const [, digits = '', comma, frac = ''] = m;
  if (comma && rules.decimals === 0) return null;
  if (frac.length > rules.decimals) return null;
  let int = digits.replace(/^0+(?=\d)/, '');
  if (comma && int === '') int = '0';
  const text = sign + (rules.grouping ? group(int) : int) + (comma ? `,${frac}` : '');
  if (int === '') return { text, value: null };
  const value = Number(`${sign}${int}${frac ? '.' + frac : ''}`);
  return { text, value: Object.is(value, -0) ? 0 : value };
}

/** The field's text for a figure when it is not being typed: all decimals, or only those used. */
export function settled_text(value: number | null | undefined, rules: NumberTextRules & { alwaysShowDecimals: boolean }): string {
  if (value === null || value === undefined || !Number.isFinite(value)) return '';
  let text = formatNumber(value, rules.decimals);
  if (!rules.grouping) text = text.replace(/\./g, '');
  if (!rules.alwaysShowDecimals && text.includes(',')) text = text.replace(/0+$/, '').replace(/,$/, '');
  return text;
}

const counts = (c: string) => c !== '.';

/** Where the caret goes after the field rewrote `raw` as `formatted`: after as many digits, comma and sign as before it. */
export function caret_after(raw: string, caret: number, formatted: string, rules: NumberTextRules): number {
  const keyed = decimal_key(raw, rules);
  const before = keyed.slice(0, caret);
  let wanted = [...before].filter(counts).length;
  // A comma typed first gets a "0" before it.
  if (/^-?,/.test(keyed.replace(/\./g, '')) && before.includes(',')) wanted += 1;
  if (wanted === 0) return 0;
  for (let i = 0; i < formatted.length; i += 1) {
    if (counts(formatted[i]!)) wanted -= 1;
    if (wanted === 0) return i + 1;
  }
  return formatted.length;
}
