/** Turkish upper case: i → İ and ı → I whatever the runtime's own rules. */
export function turkishUpper(text: string): string {
  return text.replace(/i/g, 'İ').replace(/ı/g, 'I').toLocaleUpperCase('tr-TR');
}

/** Turkish lower case: I → ı and İ → i. */
export function turkishLower(text: string): string {
  return text.replace(/I/g, 'ı').replace(/İ/g, 'i').toLocaleLowerCase('tr-TR');
}

const FOLD: Readonly<Record<string, string>> = {
  ç: 'c', ğ: 'g', ı: 'i', ö: 'o', ş: 's', ü: 'u', â: 'a', î: 'i', û: 'u',
};
const FOLD_PATTERN = /[çğıöşüâîû]/g;

/** The key every name search and duplicate check compares: Turkish lower case without diacritics. */
export function foldForSearch(text: string): string {
  return turkishLower(text).replace(FOLD_PATTERN, (c) => FOLD[c]!);
}

/** "KOLYE ucu" → "Kolye Ucu". */
export function toTitleCase(text: string): string {
  return text
    .split(/\s+/)
    .filter((w) => w !== '')
    .map((w) => {
      const [first = '', ...rest] = Array.from(w);
      return turkishUpper(first) + turkishLower(rest.join(''));
    })
    .join(' ');
}

const NAME_NOISE = new Set(['as', 'aş', 'ltd', 'şti', 'sti', 'tic', 'san', 've', 'inc', 'co']);

/** Two initials of a name, company forms and joiners left out ("Altın Ltd. Şti." → "AL"). */
export function initialsOf(name: string, locale = 'tr-TR'): string {
  const words = name
    .split(/\s+/)
    .map((w) => w.replace(/[^\p{L}]/gu, ''))
    // Both lower-case rules: "ŞTİ" only folds to "şti" the Turkish way, "Inc" only to "inc" the plain way.
    .filter((w) => w !== '' && !NAME_NOISE.has(turkishLower(w)) && !NAME_NOISE.has(w.toLowerCase()));
  let letters: string;
  if (words.length === 0) return '';
  if (words.length === 1) letters = Array.from(words[0]!).slice(0, 2).join('');
  else letters = Array.from(words[0]!)[0]! + Array.from(words[1]!)[0]!;
  return locale.toLowerCase().startsWith('tr') ? turkishUpper(letters) : letters.toUpperCase();
}

export const AVATAR_COLOURS = ['amber', 'rose', 'violet', 'sky', 'emerald', 'orange'] as const;
export type AvatarColour = (typeof AVATAR_COLOURS)[number];

/** A stable colour per name: 32-bit FNV-1a over its code points, modulo 6. */
export function avatarColour(name: string): AvatarColour {
  let hash = 2166136261;
  for (const ch of name) {
    hash ^= ch.codePointAt(0)!;
    hash = Math.imul(hash, 16777619) >>> 0;
  }
  return AVATAR_COLOURS[hash % AVATAR_COLOURS.length]!;
}
