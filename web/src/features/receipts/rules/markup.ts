// The pieces every receipt is built from: escaping, numbers, the receipt texts in both languages,
// the table layouts of both font templates, the company heading, the footer and unit labels.
import { toDecimal } from '../../../domain/decimal';
import { formatNumber } from '../../../domain/numberFormat';
import type { Amount, LineDirection, LineType } from '../../../domain/transaction';
import { FONT_A_TOKEN, FONT_B_TOKEN } from './escpos';

export type FontTemplate = 'A' | 'B';
export type ReceiptLanguage = 'tr' | 'en';
export type Figure = Amount | null | undefined;

const MARKUP_CHARS = /[\\|{}"`^_~]/g;

/**
 * Data as markup text: line breaks and tabs become blanks (a line break would start a new markup
 * line, and a note line "===" would cut the paper), then the markup characters are escaped.
 */
export function esc(value: string | number | null | undefined): string {
  const text = value === null || value === undefined ? '' : String(value);
  return text.replace(/[\r\n\t\u2028\u2029]/g, ' ').replace(MARKUP_CHARS, (c) => `\\${c}`);
}

/** A product or section name: upper-cased by the general rules, then escaped. */
export function esc_upper(value: string | null | undefined): string {
  return esc((value ?? '').toUpperCase());
}

/** A finite number, else null (missing, NaN, text that is no number). */
export function num(value: Figure): number | null {
  if (value === null || value === undefined || value === '') return null;
  const d = toDecimal(value);
  if (d === null || !d.isFinite()) return null;
  return d.toNumber();
}

/** Two decimals, Turkish grouping, −0 written as 0: 1.234,50. */
export function money(value: Figure): string {
  return formatNumber(num(value) ?? 0, 2);
}

/** Above the threshold of a printed figure. */
export function above(value: Figure, threshold = 0.005): boolean {
  const n = num(value);
  return n !== null && n > threshold;
}

/** The unit word of the base currency. */
export function unit_word(baseCurrency: string): string {
  return baseCurrency === 'TRY' ? 'TL' : baseCurrency;
}

export const direction_mark = (direction: LineDirection | string | null | undefined) => (direction === 'OUT' ? 'V' : 'A');

export const FONT_A_LINE = `{command:${FONT_A_TOKEN}}`;
export const FONT_B_LINE = `{command:${FONT_B_TOKEN}}`;
export const template_font_line = (template: FontTemplate) => (template === 'A' ? FONT_A_LINE : FONT_B_LINE);

const TEXTS = {
  accountBalanceTitle: ['MÜŞTERİ BAKİYE FİŞİ', 'ACCOUNT BALANCE RECEIPT'],
  account: ['Hesap', 'Account'],
  code: ['Kod', 'Code'],
  kind: ['Tür', 'Kind'],
  date: ['Tarih', 'Date'],
  balancesTitle: ['BAKİYELER', 'BALANCES'],
  balanceType: ['Bakiye Tipi', 'Balance type'],
  amount: ['Miktar', 'Amount'],
  fineGold: ['HAS Altın', 'Fine gold'],
  informationalNote: ['Bu belge bilgilendirme amaçlıdır.', 'This document is for information only.'],
  balanceAtPrintNote: ['Bakiye yazıldığı andaki durumu yansıtır.', 'The balance reflects the moment of printing.'],
  brandLine: ['brenvika.app - Kuyumcu Yönetim Sistemi', 'brenvika.app - Jewellery Management System'],
  totalFineShort: ['Top.HAS', 'Tot.FINE'],
  totalLaborShort: ['Top.İşç', 'Tot.LBR'],
  totalLaborShortAscii: ['Top.Isc', 'Tot.LBR'],
  previousBalance: ['Önceki Bakiye', 'Previous'],
  previousBalanceAscii: ['Onceki Bakiye', 'Previous'],
  lastBalance: ['Son Bakiye', 'Latest'],
  sectionItems: ['URUNLER', 'TRANSACTIONS'],
  sectionGoldConversion: ['ALTIN DONUSUM ISLEMLERI', 'GOLD CONVERSIONS'],
  sectionForex: ['DOVIZ ISLEMLERI', 'FOREX TRANSACTIONS'],
  sectionCash: ['NAKIT ISLEMLERI', 'CASH TRANSACTIONS'],
  sectionForexCash: ['DOVIZ-NAKIT DONUSUM ISLEMLERI', 'FOREX-CASH CONVERSIONS'],
  sectionBalances: ['BAKIYELER', 'BALANCES'],
  cashTry: ['Nakit TL', 'Cash TRY'],
  dollar: ['Dolar', 'Dollar'],
  euro: ['Euro', 'Euro'],
  transactionReceiptTitle: ['İŞLEM FİŞİ', 'TRANSACTION RECEIPT'],
  documentNo: ['Belge No', 'Doc No'],
  transactionKind: ['İşlem Türü', 'Kind'],
  time: ['Saat', 'Time'],
  workshop: ['Atölye', 'Workshop'],
  noFinancialValueNote: ['Mali Değeri Yoktur. Bilgi Amaçlıdır.', 'No financial value. For information only.'],
  gold: ['Altın', 'Gold'],
  forex: ['Döviz', 'Forex'],
} as const satisfies Record<string, readonly [string, string]>;

export type ReceiptTextKey = keyof typeof TEXTS;

/** A receipt text in the receipt's language. */
export function rt(key: ReceiptTextKey, lang: ReceiptLanguage): string {
  return TEXTS[key][lang === 'en' ? 1 : 0];
}

export type LayoutName = 'gold' | 'conversion' | 'forex' | 'cash' | 'forexCash';

interface Layout {
  property: string;
  header: readonly [string, string];
}

// The Turkish and English header rows of each layout. Template B forex is 23 wide in its first
// column (not 27) so that the five columns and four gaps fit 64 characters.
const LAYOUTS: Record<FontTemplate, Record<LayoutName, Layout>> = {
  B: {
    gold: {
      property: '{width:*,1,12,4,12,10,10; border:1; t:nowrap}',
      header: [
        '|"URUN" |"Y| "MIKTAR"| "MIL"| "HAS(g)"| "İŞ.TİP"| "ISCILIK"|',
        '|"ITEM" |"D| "QTY"| "FIN"| "FINE(g)"| "LBR.TYPE"| "LABOR"|',
      ],
    },
    conversion: {
      property: '{width:*,16,6,10,19; border:1}',
      header: ['|"URUN" | "MIKTAR"| "DOVIZ"| "KUR"| "TOP. TUTAR"|', '|"ITEM" | "AMOUNT"| "CCY"| "RATE"| "TOTAL"|'],
    },
    forex: {
      property: '{width:23,6,4,17,10; border:1}',
      header: ['|"URUN" |"DOVIZ" | "YON"| "MIKTAR"| "KUR"|', '|"ITEM" |"CCY" | "DIR"| "AMOUNT"| "RATE"|'],
    },
    cash: {
      property: '{width:*,4,18; border:1}',
      header: ['|"URUN" | "YON"| "TUTAR"|', '|"ITEM" | "DIR"| "AMOUNT"|'],
    },
    forexCash: {
      property: '{width:*,16,6,10,16; border:1}',
      header: ['|"URUN" | "MIKTAR"| "DOVIZ"| "KUR"| "TOP. TUTAR"|', '|"ITEM" | "AMOUNT"| "CCY"| "RATE"| "TOTAL"|'],
    },
  },
  A: {
    gold: {
      property: '{width:*,1,9,4,7,8,6; border:1; t:nowrap}',
      header: [
        '|"URUN" |"Y| "MIKTAR"| "MIL"| "HAS"| "İŞ.TİP"| "ISC"|',
        '|"ITEM" |"D| "QTY"| "FIN"| "FINE"| "LBR.TYPE"| "LBR"|',
      ],
    },
    conversion: {
      property: '{width:*,13,9,16; border:1; t:nowrap}',
      header: ['|"URUN" | "MIKTAR"| "KUR"| "TUTAR"|', '|"ITEM" | "AMOUNT"| "RATE"| "TOTAL"|'],
    },
    forex: {
      property: '{width:*,4,3,13,9; border:1; t:nowrap}',
      header: ['|"URUN" |"DVZ" | "Y"| "MIKTAR"| "KUR"|', '|"ITEM" |"CCY" | "D"| "AMOUNT"| "RATE"|'],
    },
    cash: {
      property: '{width:*,4,14; border:1; t:nowrap}',
      header: ['|"URUN" | "YON"| "TUTAR"|', '|"ITEM" | "DIR"| "AMOUNT"|'],
    },
    forexCash: {
      property: '{width:*,13,9,13; border:1; t:nowrap}',
      header: ['|"URUN" | "MIKTAR"| "KUR"| "TUTAR"|', '|"ITEM" | "AMOUNT"| "RATE"| "TOTAL"|'],
    },
  },
};

export function layout(name: LayoutName, template: FontTemplate, lang: ReceiptLanguage): { property: string; header: string } {
  const l = LAYOUTS[template][name];
  return { property: l.property, header: l.header[lang === 'en' ? 1 : 0] };
}

/** A row of cells; each cell is written as given (alignment blanks included). */
export const row = (...cells: string[]) => `|${cells.join('|')}|`;
export const bold = (text: string) => `"${text}"`;

/** The heading of a section: title, then the layout's property line and header row. */
export function section_heading(title: string, name: LayoutName, template: FontTemplate, lang: ReceiptLanguage, items = false): string[] {
  const l = layout(name, template, lang);
  return [items ? '{width:*;border:none;}' : '{width:*;border:1}', `"_${title}_"`, '---', l.property, l.header, '---'];
}

/** One table row with its property line before it and its rule after it. */
export function table_row(name: LayoutName, template: FontTemplate, lang: ReceiptLanguage, cells: string[]): string[] {
  return [layout(name, template, lang).property, row(...cells), '---'];
}

/** The company heading with the receipt's title. */
export function company_heading(companyName: string | null | undefined, title: string): string[] {
  const name = (companyName ?? '').trim() === '' ? 'KUYUMCU' : (companyName ?? '');
  return ['{width:*; border:1; align:center}', `"^^^${esc(name)}`, esc(title), '---'];
}

/** The date and time of printing in the receipt's locale. */
export function printed_at(now: Date, lang: ReceiptLanguage): string {
  const locale = lang === 'en' ? 'en-GB' : 'tr-TR';
  return `${now.toLocaleDateString(locale)} ${now.toLocaleTimeString(locale)}`;
}

/** The footer of the transaction receipts. */
export function footer(lang: ReceiptLanguage, now: Date): string[] {
  return [
    '{align:center; width:*; border:1}',
    row(bold(rt('noFinancialValueNote', lang))),
    '{align:center; width:*; border:0}',
    esc(rt('brandLine', lang)),
    esc(printed_at(now, lang)),
    '',
  ];
}

/** The label of a balance unit. */
export function unit_label(unit: string, baseCurrency: string, lang: ReceiptLanguage): string {
  if (unit === 'GOLD_HAS') return rt('fineGold', lang);
  if (unit === baseCurrency) return baseCurrency === 'TRY' ? rt('cashTry', lang) : baseCurrency;
  if (unit === 'USD') return rt('dollar', lang);
  if (unit === 'EUR') return rt('euro', lang);
  return unit;
}

const UNIT_ORDER = ['GOLD_HAS', 'TRY', 'USD', 'EUR'];

/** Units in print order: fine gold, TRY, USD, EUR, then the others as first met. */
export function ordered_units(units: Iterable<string>): string[] {
  const all = [...new Set(units)];
  const known = UNIT_ORDER.filter((u) => all.includes(u));
  return [...known, ...all.filter((u) => !UNIT_ORDER.includes(u))];
}

/** A line of a receipt's tables, built from a transaction line and its labour. */
export interface ReceiptLine {
  line_type: LineType;
  direction: LineDirection;
  product_name?: string | null;
  weight_grams?: Figure;
  amount_tl?: Figure;
  amount_forex?: Figure;
  forex_currency?: string | null;
  forex_rate?: Figure;
  millesimal_fineness?: Figure;
  pure_gold_grams?: Figure;
  labor_mode?: 'cm' | 'millesimal' | 'direct';
  labor_quantity?: Figure;
  labor_cm_per_piece?: Figure;
  labor_millesimal?: Figure;
  labor_has_grams?: Figure;
}
