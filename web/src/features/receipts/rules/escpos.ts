// Receipt markup to printer bytes and to an SVG drawing. The markup renderer is receiptline;
// the printer command set `xprinter` below replaces the operations whose bytes our printers need
// (fonts, print area, Turkish text in code page 857, rules and ruled tables).
import * as receiptline from 'receiptline';

export const FONT_A_TOKEN = '__XP_FONT_A__';
export const FONT_B_TOKEN = '__XP_FONT_B__';

const FONT_A_DOTS = 12;
const FONT_B_DOTS = 9;
export const DEFAULT_CODEPAGE = 61;
export const DEFAULT_DOT_WIDTH = 576;
export const DEFAULT_CHARS_PER_LINE = 64;
const MAX_FEED_LINES = 12;

// Code page 857, 0x80..0xFF. The three unassigned places hold U+FFFF, which no text carries.
const CP857_HIGH =
  'ÇüéâäàåçêëèïîıÄÅÉæÆôöòûùİÖÜø£ØŞşáíóúñÑĞğ¿®¬½¼¡«»░▒▓│┤ÁÂÀ©╣║╗╝¢¥┐' +
  '└┴┬├─┼ãÃ╚╔╩╦╠═╬¤ºªÊËÈ\uffffÍÎÏ┘┌█▄¦Ì▀ÓßÔÒõÕµ\uffff×ÚÛÙìÿ¯´\u00ad±\uffff¾¶§÷¸°¨·¹³²■\u00a0';

const CP857 = new Map<string, number>([...CP857_HIGH].map((c, i) => [c, 0x80 + i]));
CP857.delete('\uffff');

// Characters code page 857 lacks, written with a character it has.
const STAND_INS: Readonly<Record<string, string>> = {
  '\u2014': '-', // em dash
  '\u2013': '-', // en dash
  '\u2212': '-', // minus sign
  '\u2010': '-',
  '\u2011': '-',
  '\u2018': "'",
  '\u2019': "'",
  '\u201a': "'",
  '\u201c': '"',
  '\u201d': '"',
  '\u201e': '"',
  '\u2026': '.',
  '\u2022': '*',
  '\u20ac': 'E',
  '\u20ba': 'L',
  '\u2192': '>',
  '\u2190': '<',
  ə: 'e',
  Ə: 'E',
};

// Font B has no Turkish letters on our printers.
const FONT_B_LETTERS: Readonly<Record<string, string>> = {
  ğ: 'g',
  Ğ: 'G',
  ı: 'i',
  İ: 'I',
  ş: 's',
  Ş: 'S',
  ö: 'o',
  Ö: 'O',
  ü: 'u',
  Ü: 'U',
  ç: 'c',
  Ç: 'C',
};

/** One character as its byte in code page 857, else an ASCII stand-in. */
function cp857_char(c: string): string {
  const code = c.charCodeAt(0);
  if (c.length === 1 && code < 0x80) return c;
  const byte = CP857.get(c);
  if (byte !== undefined) return String.fromCharCode(byte);
  const stand_in = STAND_INS[c];
  if (stand_in !== undefined) return stand_in;
  // A letter with a mark code page 857 lacks prints as its bare letter.
  const bare = c.normalize('NFD').charAt(0);
  if (bare !== c && bare.charCodeAt(0) < 0x80) return bare;
  const bare_byte = CP857.get(bare);
  return bare_byte !== undefined ? String.fromCharCode(bare_byte) : '?';
}

/** Text as code page 857 bytes (one char per byte); in font B the Turkish letters lose their marks. */
export function encode_cp857(text: string, font_b: boolean): string {
  let out = '';
  for (const c of text) out += cp857_char(font_b ? (FONT_B_LETTERS[c] ?? c) : c);
  return out;
}

const $ = String.fromCharCode;
const DOC_START = '\x1b@\x1c.\x1da\x00\x1bM1\x1b \x00\x1b3\x00\x1b{\x00';
const DOC_END = '\x1dr1';
const FONT_LINES: Readonly<Record<string, boolean>> = { [`{command:${FONT_A_TOKEN}}`]: true, [`{command:${FONT_B_TOKEN}}`]: false };
const le16 = (n: number) => $(n & 255, (n >> 8) & 255);

// A rule's glyph from the lines that meet at one place: up, down, left, right.
const BOX: Readonly<Record<string, string>> = {
  '1111': '\xc5',
  '1101': '\xc3',
  '1110': '\xb4',
  '0111': '\xc2',
  '1011': '\xc1',
  '0101': '\xda',
  '0110': '\xbf',
  '1001': '\xc0',
  '1010': '\xd9',
  '0011': '\xc4',
  '0001': '\xc4',
  '0010': '\xc4',
  '1100': '\xb3',
  '1000': '\xb3',
  '0100': '\xb3',
  '0000': ' ',
};

/** Where a ruled block has its column boundaries, from its left edge at `left`. */
function boundaries(widths: readonly number[], left: number): number[] {
  const at = [left];
  for (const w of widths) at.push(at[at.length - 1]! + w + 1);
  return at;
}

/** The rule between two ruled blocks, joining the boundaries of the one above and the one below. */
export function joint_rule(above: readonly number[], below: readonly number[], dl: number): string {
  const upper = boundaries(above, Math.max(-dl, 0));
  const lower = boundaries(below, Math.max(dl, 0));
  const end = Math.max(upper[upper.length - 1]!, lower[lower.length - 1]!);
  const spans = (b: number[], x: number, side: -1 | 1) => (side < 0 ? x > b[0]! && x <= b[b.length - 1]! : x >= b[0]! && x < b[b.length - 1]!);
  let out = '';
  for (let x = 0; x <= end; x += 1) {
    const up = upper.includes(x);
    const down = lower.includes(x);
    const left = spans(upper, x, -1) || spans(lower, x, -1);
    const right = spans(upper, x, 1) || spans(lower, x, 1);
    out += BOX[`${+up}${+down}${+left}${+right}`]!;
  }
  return out;
}

interface XprinterState {
  charWidth: number;
  fontA: boolean;
  margin: number;
  paperDots: number;
  codepage: number;
  relative(position: number): string;
}

/** The printer command set of our receipt printers, over the renderer's ESC/POS set. */
function xprinter(paper_dots: number, codepage: number, start_font_a = false): receiptline.BaseCommand {
  const escpos = receiptline.commands.escpos;
  const set = {
    ...escpos,
    charWidth: FONT_B_DOTS,
    fontA: false,
    paperDots: paper_dots,
    codepage,
    open(this: XprinterState & Record<string, unknown>, printer: receiptline.Printer): string {
      escpos.open.call(this, printer);
      // A run of a document that starts with font A is measured in it from its first line.
      this.charWidth = start_font_a ? FONT_A_DOTS : FONT_B_DOTS;
      this.fontA = start_font_a;
      return DOC_START;
    },
    command(this: XprinterState, token: string): string {
      if (token === FONT_A_TOKEN) {
        this.fontA = true;
        this.charWidth = FONT_A_DOTS;
        return '\x1bM0';
      }
      if (token === FONT_B_TOKEN) {
        this.fontA = false;
        this.charWidth = FONT_B_DOTS;
        return '\x1bM1';
      }
      return '';
    },
    area(this: XprinterState & Record<string, unknown>, left: number, width: number, right: number): string {
      this['left'] = left;
      this['width'] = width;
      this['right'] = right;
      const m = Math.max(0, (this.margin + left) * this.charWidth);
      const w = Math.max(0, Math.min(width * this.charWidth, this.paperDots - m));
      return '\x1dL' + le16(m) + '\x1dW' + le16(w);
    },
    text(this: XprinterState, text: string): string {
      return '\x1bt' + $(this.codepage) + encode_cp857(text, !this.fontA);
    },
    hr(this: XprinterState, width: number): string {
      const n = Math.min(width, Math.floor(this.paperDots / this.charWidth));
      return (this.fontA ? '\xc4' : '-').repeat(Math.max(0, n));
    },
    vr(this: XprinterState, widths: number[], height: number): string {
      return widths.reduce((a, w) => a + this.relative(w) + '\xb3', '\x1d!' + $(height - 1) + '\xb3');
    },
    vrstart: (widths: number[]) => '\xda' + widths.map((w) => '\xc4'.repeat(w)).join('\xc2') + '\xbf',
    vrstop: (widths: number[]) => '\xc0' + widths.map((w) => '\xc4'.repeat(w)).join('\xc1') + '\xd9',
    // The right edges follow from the widths; the renderer's difference on the right is not needed.
    vrhr: (above: number[], below: number[], dl: number) => joint_rule(above, below, dl),
    ul: () => '\x1b-2',
    normal(this: XprinterState): string {
      return '\x1b-0\x1bE0\x1dB0\x1d!\x00' + (this.fontA ? '\x1bM0' : '\x1bM1');
    },
  };
  return set as unknown as receiptline.BaseCommand;
}

/** Feed lines of a printer: a whole number 0..12; anything that is no number counts as 0. */
export function feed_lines(value: unknown): number {
  const n = typeof value === 'number' ? value : typeof value === 'string' ? Number.parseFloat(value) : Number.NaN;
  if (!Number.isFinite(n)) return 0;
  return Math.min(MAX_FEED_LINES, Math.max(0, Math.trunc(n)));
}

export interface EscPosOptions {
  charsPerLine?: number;
  codepage?: number | null;
  dotWidth?: number;
  feedLines?: unknown;
}

/**
 * The markup cut where its font changes: each run starts with its font line. A font-A run is laid
 * out at its own width, since its characters are wider on paper than those the line count was for.
 */
function font_runs(doc: string): { fontA: boolean; text: string }[] {
  const runs: { fontA: boolean; lines: string[] }[] = [{ fontA: false, lines: [] }];
  for (const line of doc.split('\n')) {
    const font = FONT_LINES[line.trim()];
    if (font !== undefined) runs.push({ fontA: font, lines: [] });
    runs[runs.length - 1]!.lines.push(line);
  }
  const kept = runs.filter((r) => r.lines.length > 0);
  return (kept.length > 0 ? kept : runs.slice(0, 1)).map((r) => ({ fontA: r.fontA, text: r.lines.join('\n') }));
}

/** The printer's bytes for a receipt, one char per byte. */
export function renderEscPos(markup: string, options: EscPosOptions = {}): string {
  const codepage = typeof options.codepage === 'number' && Number.isInteger(options.codepage) ? options.codepage & 255 : DEFAULT_CODEPAGE;
  const dots = options.dotWidth ?? DEFAULT_DOT_WIDTH;
  const feeds = feed_lines(options.feedLines);
  const doc = markup + '\n'.repeat(feeds);
  const cpl = options.charsPerLine ?? DEFAULT_CHARS_PER_LINE;
  const fontACpl = Math.max(1, Math.floor(dots / FONT_A_DOTS));
  const transform = (text: string, width: number, cutting: boolean, fontA = false) =>
    receiptline.transform(text, { cpl: width, spacing: false, upsideDown: false, cutting, command: xprinter(dots, codepage, fontA) });
  let out: string;
  if (fontACpl >= cpl) out = transform(doc, cpl, true);
  else {
    // One document: the first run opens it, the last one cuts and closes it.
    const runs = font_runs(doc);
    out = runs
      .map((run, i) => {
        const last = i === runs.length - 1;
        let bytes = transform(run.text, run.fontA ? fontACpl : cpl, last, run.fontA);
        if (i > 0 && bytes.startsWith(DOC_START)) bytes = bytes.slice(DOC_START.length);
        if (!last && bytes.endsWith(DOC_END)) bytes = bytes.slice(0, -DOC_END.length);
        return bytes;
      })
      .join('');
  }
  let bytes = '';
  for (let i = 0; i < out.length; i += 1) bytes += $(out.charCodeAt(i) & 255);
  return bytes;
}

/** The bytes as standard base64 with padding. */
export function base64_of(bytes: string): string {
  return btoa(bytes);
}

/** The receipt as an SVG drawing: no outside fonts, the system's monospace face. */
export function renderSvg(markup: string, charsPerLine: number): string {
  const svg = receiptline.transform(markup, { cpl: charsPerLine, spacing: false, command: 'svg' });
  return svg.replace(/<style[^>]*>[\s\S]*?<\/style>/, '');
}
