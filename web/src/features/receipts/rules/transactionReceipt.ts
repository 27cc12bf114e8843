// The transaction receipt: heading, the body section its lines call for, totals, balances, footer.
import type { TransactionLine, TransactionRecord } from '../../../domain/transaction';
import {
  above,
  bold,
  company_heading,
  esc,
  FONT_A_LINE,
  type FontTemplate,
  type Figure,
  footer,
  money,
  num,
  ordered_units,
  type ReceiptLanguage,
  type ReceiptLine,
  row,
  rt,
  template_font_line,
  unit_label,
  unit_word,
} from './markup';
import { cash_section, type ConversionFacts, forex_cash_section, forex_section, gold_conversion_section, items_section } from './sections';

export interface UnitBalance {
  unit: string;
  balance: number;
}

export interface TransactionReceiptData extends ConversionFacts {
  company_name: string | null;
  document_no: number | string | null;
  date_label: string;
  time_label: string;
  base_currency: string;
  transaction_type_label: string;
  account_name: string | null;
  workshop_name: string | null;
  lines: ReceiptLine[];
  prev_balance: UnitBalance[];
  next_balance: UnitBalance[];
}

const GOLD_CONVERSION_TYPES = new Set(['FOREX_TO_GOLD', 'GOLD_TO_FOREX', 'CASH_TO_GOLD', 'GOLD_TO_CASH']);
const FOREX_CASH_TYPES = new Set(['TRY_TO_FOREX', 'FOREX_TO_TRY']);
const CONVERSION_TYPES = new Set([...GOLD_CONVERSION_TYPES, ...FOREX_CASH_TYPES, 'FOREX_TO_BASE', 'BASE_TO_FOREX']);

export type BodyKind = 'goldConversion' | 'forexCash' | 'cash' | 'forex' | 'items';

/** Which section a transaction's body prints, by the first rule that holds. */
export function body_kind(txType: string | null | undefined, lines: readonly Pick<ReceiptLine, 'line_type'>[]): BodyKind {
  const has = (t: ReceiptLine['line_type']) => lines.some((l) => l.line_type === t);
  const gold = has('GOLD');
  const cash = has('CASH');
  const forex = has('FOREX');
  const type = txType ?? '';
  if (GOLD_CONVERSION_TYPES.has(type) || (!CONVERSION_TYPES.has(type) && gold && (forex || cash))) return 'goldConversion';
  if (FOREX_CASH_TYPES.has(type) || (!gold && cash && forex)) return 'forexCash';
  if (lines.length > 0 && lines.every((l) => l.line_type === 'CASH')) return 'cash';
  if (lines.length > 0 && lines.every((l) => l.line_type === 'FOREX')) return 'forex';
  return 'items';
}

/** Fine or labour grams of a totals cell: the figure and "g", "-" when nothing is there. */
export const total_grams = (value: number) => (above(value) ? `${money(value)}g` : '-');

const pad = (text: string, width: number) => text.padEnd(width, ' ');

function header_rows(data: TransactionReceiptData, lang: ReceiptLanguage): string[] {
  const docNo = data.document_no === null || data.document_no === undefined || data.document_no === '' ? '-' : esc(data.document_no);
  const typeLabel = esc(data.transaction_type_label.replace(/→/g, '->'));
  const out = [
    FONT_A_LINE,
    ...company_heading(data.company_name, rt('transactionReceiptTitle', lang)),
    '{width:11,*,6,10; border:1}',
    row(`${pad(rt('documentNo', lang), 10)}: `, `${bold(`#${docNo}`)} `, `${pad(rt('date', lang), 5)}:`, bold(esc(data.date_label))),
    row(`${pad(rt('transactionKind', lang), 10)}: `, `${bold(typeLabel)} `, `${pad(rt('time', lang), 5)}:`, bold(esc(data.time_label))),
  ];
  if ((data.account_name ?? '').trim() !== '') {
    out.push('{width:11,*; border:1}', row(`${pad(rt('account', lang), 10)}: `, `${bold(esc(data.account_name))} `));
  }
  if ((data.workshop_name ?? '').trim() !== '') {
    out.push('{width:11,*; border:1 }', row(`${pad(rt('workshop', lang), 10)}: `, `${esc(data.workshop_name)} `));
  }
  out.push('---');
  return out;
}

function body(data: TransactionReceiptData, template: FontTemplate, lang: ReceiptLanguage): string[] {
  const word = unit_word(data.base_currency);
  switch (body_kind(data.tx_type, data.lines)) {
    case 'goldConversion':
      return gold_conversion_section(data.lines, data, word, template, lang);
    case 'forexCash':
      return forex_cash_section(data.lines, data, word, template, lang);
    case 'cash':
      return cash_section(data.lines, word, template, lang);
    case 'forex':
      return forex_section(data.lines, template, lang);
    case 'items':
      return items_section(data.lines, word, template, lang);
  }
}

/** The totals block: fine grams and labour grams, in font A. */
export function totals_block(fine: number, labor: number, lang: ReceiptLanguage): string[] {
  return [
    FONT_A_LINE,
    '{width:*,*; align:center;border:1}',
    '---',
    row(`${bold(rt('totalFineShort', lang))}: ${total_grams(fine)}`, `${bold(rt('totalLaborShort', lang))}: ${total_grams(labor)}`),
    '---',
  ];
}

/** A balance as printed: grams with " g", TRY/USD/EUR bare, any other unit with its code. */
export function balance_text(value: number, unit: string): string {
  const n = money(value);
  if (unit === 'GOLD_HAS') return `${n} g`;
  if (unit === 'TRY' || unit === 'USD' || unit === 'EUR') return n;
  return `${n} ${esc(unit)}`;
}

/** The balances block; nothing when both lists are empty. */
export function balances_block(prev: readonly UnitBalance[], next: readonly UnitBalance[], baseCurrency: string, lang: ReceiptLanguage): string[] {
  if (prev.length === 0 && next.length === 0) return [];
  const value = (list: readonly UnitBalance[], unit: string) => num(list.find((b) => b.unit === unit)?.balance) ?? 0;
  const out = [
    '{width:*; border:1; align:center}',
    row(`"_${rt('sectionBalances', lang)}_"`),
    '---',
    '{width:14,*,*;}',
    row(`${bold(rt('balanceType', lang))} `, ` ${bold(rt('previousBalance', lang))}`, ` ${bold(rt('lastBalance', lang))}`),
    '---',
  ];
  for (const unit of ordered_units([...prev, ...next].map((b) => b.unit))) {
    const before = value(prev, unit);
    const after = value(next, unit);
    if (Math.abs(before) <= 0.001 && Math.abs(after) <= 0.001) continue;
    out.push(
      '{width:14,*,*;}',
      row(`${bold(esc(unit_label(unit, baseCurrency, lang)))} `, ` ${balance_text(before, unit)}`, ` ${balance_text(after, unit)}`),
      '---',
    );
  }
  return out;
}

const sum = (lines: readonly ReceiptLine[], pick: (l: ReceiptLine) => Figure) =>
  lines.reduce((a, l) => a + (num(pick(l)) ?? 0), 0);

/** The transaction receipt as markup. */
export function composeTransactionReceipt(
  data: TransactionReceiptData,
  template: FontTemplate = 'B',
  lang: ReceiptLanguage = 'tr',
  now: Date = new Date(),
): string {
  const gold = data.lines.filter((l) => l.line_type === 'GOLD');
  return [
    ...header_rows(data, lang),
    template_font_line(template),
    ...body(data, template, lang),
    ...totals_block(
      sum(gold, (l) => l.pure_gold_grams),
      sum(data.lines, (l) => l.labor_has_grams),
      lang,
    ),
    ...balances_block(data.prev_balance, data.next_balance, data.base_currency, lang),
    ...footer(lang, now),
  ].join('\n');
}

/** The receipt lines of a transaction: each line with the labour its accrual child carries. */
export function receipt_lines(tx: Pick<TransactionRecord, 'lines' | 'children'>): ReceiptLine[] {
  const accruals = (tx.children ?? []).filter((c) => c.type === 'LABOR_ACCRUAL');
  return (tx.lines ?? []).map((line: TransactionLine) => {
    const out: ReceiptLine = {
      line_type: line.line_type,
      direction: line.direction,
      product_name: line.product_name ?? null,
      weight_grams: line.weight_grams,
      amount_tl: line.amount_tl,
      amount_forex: line.amount_forex,
      forex_currency: line.forex_currency ?? null,
      forex_rate: line.forex_rate,
      millesimal_fineness: line.millesimal_fineness,
      pure_gold_grams: line.pure_gold_grams,
    };
    if (line.line_type !== 'GOLD') return out;
    const labor = accruals.find((c) => c.parent_tx_line_id === line.id);
    if (!labor) return out;
    const laborGold = (labor.lines ?? []).find((l) => l.line_type === 'GOLD');
    out.labor_has_grams = laborGold?.pure_gold_grams ?? null;
    const source = (labor.lines ?? []).find((l) => l.labor_type) ?? laborGold;
    if (source?.labor_type === 'cm') {
      out.labor_mode = 'cm';
      out.labor_quantity = source.quantity ?? null;
      out.labor_cm_per_piece = source.labor_rate ?? null;
    } else if (source?.labor_type === 'mm') {
      out.labor_mode = 'millesimal';
      out.labor_millesimal = source.labor_rate ?? null;
    } else out.labor_mode = 'direct';
    return out;
  });
}
