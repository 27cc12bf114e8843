import { describe, expect, it } from 'vitest';
import { base64_of, encode_cp857, feed_lines, joint_rule, renderEscPos, renderSvg } from './escpos';
import { PRINTED_AT, receipt_data } from './fixtures';
import { expect_golden } from './golden';
import { chars_per_line } from './printing';
import { composeTransactionReceipt } from './transactionReceipt';

const bytes = (s: string) => Buffer.from(s, 'latin1');
const hex = (s: string) => [...bytes(s)].map((b) => b.toString(16).padStart(2, '0')).join(' ');

const turkish = (template: 'A' | 'B') =>
  composeTransactionReceipt(
    receipt_data({
      company_name: 'İstanbul Kuyumcusu',
      account_name: 'Ağaoğlu Şişli',
      lines: [
        {
          line_type: 'GOLD',
          direction: 'IN',
          product_name: 'Çiçek Ürünleri',
          weight_grams: 10,
          millesimal_fineness: 916,
          pure_gold_grams: 9.16,
        },
      ],
    }),
    template,
    'tr',
    PRINTED_AT,
  );

describe('ESC/POS bytes', () => {
  it.each([
    ['tx-turkish-font-a.bin', () => renderEscPos(turkish('A'), { charsPerLine: 48 })],
    ['tx-turkish-font-b.bin', () => renderEscPos(turkish('B'), { charsPerLine: 64 })],
    ['ruled-two-blocks.bin', () => renderEscPos('{border:line; width:10,*}\n|a|b|\n---\n{width:10,4,*}\n|c|d|e|\n{border:none}\nend', { charsPerLine: 32 })],
    ['area-384.bin', () => renderEscPos('{width:*; align:center}\nabc\n{command:__XP_FONT_A__}\nabc', { charsPerLine: 42, dotWidth: 384 })],
    ['area-576.bin', () => renderEscPos('{width:*; align:center}\nabc\n{command:__XP_FONT_A__}\nabc', { charsPerLine: 64, dotWidth: 576 })],
  ])('%s', (name, render) => {
    expect_golden(name, bytes(render()));
  });

  it('starts every document the same way and selects the printer’s code page for text', () => {
    const out = renderEscPos('x', { codepage: 13 });
    expect(hex(out.slice(0, 19))).toBe('1b 40 1c 2e 1d 61 00 1b 4d 31 1b 20 00 1b 33 00 1b 7b 00');
    expect(hex(out)).toContain('1b 74 0d 78');
    expect(hex(renderEscPos('x'))).toContain('1b 74 3d 78');
  });

  it('writes Turkish letters in code page 857 in font A and without marks in font B', () => {
    expect(hex(encode_cp857('İŞşĞğı', false))).toBe('98 9e 9f a6 a7 8d');
    expect(encode_cp857('Çiçek Ürünleri', true)).toBe('Cicek Urunleri');
    expect(hex(encode_cp857('Çö', false))).toBe('80 94');
  });

  it('writes what code page 857 lacks with an ASCII stand-in, not a question mark', () => {
    expect(encode_cp857('a—b–c…', false)).toBe('a-b-c.');
    expect(encode_cp857('Əli ăș', true)).toBe('Eli as');
    expect(encode_cp857('漢', false)).toBe('?');
  });

  it('prints the print area as little-endian GS L and GS W, clamped to the paper', () => {
    const area = (doc: string, dots: number) => {
      const h = hex(renderEscPos(doc, { charsPerLine: 64, dotWidth: dots }));
      return [...h.matchAll(/1d 4c (.. ..) 1d 57 (.. ..)/g)].map((m) => `${m[1]}/${m[2]}`);
    };
    // 64 columns of font B are 576 dots (40 02); font A would be 768; a 58 mm paper holds 384 (80 01).
    expect(area('abc', 576)).toEqual(['00 00/40 02']);
    expect(area('{command:__XP_FONT_A__}\nabc', 576)).toEqual(['00 00/40 02', '00 00/40 02']);
    expect(area('{command:__XP_FONT_A__}\nabc', 384)).toEqual(['00 00/80 01', '00 00/80 01']);
    // Centred, 3 of 64 columns: the left margin is 30 characters of the font.
    expect(area('{width:3; align:center}\nabc', 576)).toEqual(['0e 01/1b 00']);
  });

  // A template-B receipt is counted in font-B columns; its font-A lines must fit the font-A width of
  // the paper, or their last cells run past the edge and wrap.
  it.each([
    [576, 64, [0, 144, 372, 456], [0, 486]],
    [384, 42, [0, 144, 180, 264], [0, 288]],
  ])('lays font-A lines of a %i-dot font-B receipt within the paper', (dots, cpl, fontACells, fontBCells) => {
    const doc = [
      '{command:__XP_FONT_A__}',
      '{width:11,*,6,10; border:1}',
      '|Belge No  : |"#1" |Tarih:|"18.12.2026"|',
      '{command:__XP_FONT_B__}',
      '{width:*,10; border:1}',
      '|a |b|',
    ].join('\n');
    // Each cell starts at ESC $ and its position in dots, little-endian.
    const cells = (line: string) =>
      line
        .split('\x1b$')
        .slice(1)
        .map((at) => at.charCodeAt(0) + 256 * at.charCodeAt(1));
    const lines = renderEscPos(doc, { charsPerLine: cpl, dotWidth: dots }).split('\n');
    const fontA = cells(lines.find((l) => l.includes('Tarih'))!);
    expect(fontA).toEqual(fontACells);
    // The date, ten characters of 12 dots, ends at the paper's edge.
    expect(fontA.at(-1)! + 10 * 12).toBe(dots);
    expect(cells(lines.find((l) => l.includes('b'))!).slice(-2)).toEqual(fontBCells);
  });

  it('draws rules as "-" in font B and as box lines in font A, never wider than the paper', () => {
    const rule = (doc: string, dots: number) => hex(renderEscPos(doc, { charsPerLine: 64, dotWidth: dots })).split('1b 61 00 ').pop()!;
    expect(rule('---', 576)).toBe(`${'2d '.repeat(64)}0a 1d 56 42 00 1d 72 31`);
    expect(rule('{command:__XP_FONT_A__}\n---', 576)).toBe(`${'c4 '.repeat(48)}0a 1d 56 42 00 1d 72 31`);
  });
});

describe('joints between two ruled blocks', () => {
  it.each([
    // above, below, left difference → the rule
    [[3, 2], [3, 2], 0, '\xc3\xc4\xc4\xc4\xc5\xc4\xc4\xb4'],
    [[2, 3], [3, 2], 0, '\xc3\xc4\xc4\xc1\xc2\xc4\xc4\xb4'],
    [[2], [4], -1, '\xda\xc1\xc4\xc4\xc1\xbf'],
    [[4], [2], 1, '\xc0\xc2\xc4\xc4\xc2\xd9'],
  ])('%j over %j shifted %i', (above, below, dl, expected) => {
    expect(hex(joint_rule(above, below, dl))).toBe(hex(expected));
  });
});

describe('feed lines', () => {
  it.each([
    [20, 12],
    ['abc', 0],
    [3.7, 3],
    [-2, 0],
    ['5', 5],
    [null, 0],
    [Number.NaN, 0],
  ])('%j gives %i', (value, lines) => {
    expect(feed_lines(value)).toBe(lines);
    const plain = renderEscPos('x');
    const perLine = renderEscPos('x\n').length - plain.length;
    expect(renderEscPos('x', { feedLines: value }).length - plain.length).toBe(lines * perLine);
  });
});

describe('characters per line', () => {
  it.each([
    ['A', 576, 48],
    ['A', 384, 48],
    ['B', 384, 42],
    ['B', 576, 64],
    ['B', 100, 24],
    ['B', 832, 80],
    ['B', Number.NaN, 64],
  ] as const)('font %s at %i dots lays out %i', (template, dots, cpl) => {
    expect(chars_per_line(template, dots)).toBe(cpl);
  });
});

describe('base64 and drawing', () => {
  it('encodes every byte value with padding', () => {
    const all = Array.from({ length: 256 }, (_, i) => String.fromCharCode(i)).join('');
    expect(base64_of(all)).toBe(Buffer.from(all, 'latin1').toString('base64'));
    expect(base64_of('\x1b@')).toBe('G0A=');
  });

  it('draws without outside fonts and escapes the receipt’s text', () => {
    const svg = renderSvg('<b>&amp;</b>', 48);
    expect(svg).not.toMatch(/@import|https?:\/\/fonts/);
    expect(svg).toContain('&lt;');
    expect(svg).not.toContain('<b>');
  });
});
