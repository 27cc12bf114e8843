// The table sections of the transaction receipts: items, cash, forex, gold conversion and
// forex-cash conversion, each as markup lines.
import { formatLaborRate } from '../../../domain/numberFormat';
import { rebuildConversion } from '../../../domain/txTypes';
import {
  above,
  bold,
  direction_mark,
  esc,
  esc_upper,
  type FontTemplate,
  type Figure,
  money,
  num,
  type ReceiptLanguage,
  type ReceiptLine,
  rt,
  section_heading,
  table_row,
} from './markup';

const grams = (value: Figure) => `${money(value)}g`;
const rate_text = (value: number | null) => (value !== null && value > 0 ? ` ${money(value)}` : ' -');

/** The name a line prints under. */
function line_name(line: ReceiptLine, lang: ReceiptLanguage): string {
  const product = (line.product_name ?? '').trim();
  if (product !== '') return esc_upper(product);
  if (line.line_type === 'GOLD') return esc(rt('gold', lang));
  if (line.line_type === 'CASH') return esc(lang === 'en' ? 'Cash' : 'Nakit');
  return esc(line.forex_currency || rt('forex', lang));
}

function labor_type(line: ReceiptLine): string {
  if (line.labor_mode === 'cm' && above(line.labor_quantity, 0)) {
    return ` ${esc(formatLaborRate(num(line.labor_quantity) ?? 0))}x${formatLaborRate(num(line.labor_cm_per_piece) ?? 0)}cm`;
  }
  if (line.labor_mode === 'millesimal') return ` ${formatLaborRate(num(line.labor_millesimal) ?? 0)}mm`;
  return ' -';
}

/** The items section over every line, gold layout. */
export function items_section(lines: readonly ReceiptLine[], unitWord: string, template: FontTemplate, lang: ReceiptLanguage): string[] {
  const out = section_heading(rt('sectionItems', lang), 'gold', template, lang, true);
  for (const line of lines) {
    let amount = '-';
    if (line.line_type === 'GOLD' && num(line.weight_grams) !== null) amount = ` ${grams(line.weight_grams)}`;
    else if (line.line_type === 'CASH') amount = ` ${money(line.amount_tl)}${esc(unitWord)}`;
    else if (line.line_type === 'FOREX') amount = ` ${money(line.amount_forex)}${esc(line.forex_currency ?? '')}`;
    const fineness = line.line_type === 'GOLD' ? ` ${esc(line.millesimal_fineness ?? '')}` : '';
    const fine = above(line.pure_gold_grams) ? ` ${grams(line.pure_gold_grams)}` : '';
    const labor = above(line.labor_has_grams) ? ` ${money(line.labor_has_grams)}` : ' -';
    out.push(
      ...table_row('gold', template, lang, [
        `${line_name(line, lang)} `,
        bold(direction_mark(line.direction)),
        amount,
        fineness,
        fine,
        labor_type(line),
        labor,
      ]),
    );
  }
  return out;
}

/** The cash section; nothing without cash lines. */
export function cash_section(lines: readonly ReceiptLine[], unitWord: string, template: FontTemplate, lang: ReceiptLanguage, heading = true): string[] {
  const cash = lines.filter((l) => l.line_type === 'CASH');
  if (cash.length === 0) return [];
  const out = heading ? section_heading(rt('sectionCash', lang), 'cash', template, lang) : [];
  for (const line of cash) {
    const amount = num(line.amount_tl) !== null ? ` ${money(line.amount_tl)} ${esc(unitWord)}` : ' -';
    out.push(...table_row('cash', template, lang, [`${line_name(line, lang)} `, bold(direction_mark(line.direction)), amount]));
  }
  return out;
}

/** The forex section, one row per forex line. */
export function forex_section(lines: readonly ReceiptLine[], template: FontTemplate, lang: ReceiptLanguage): string[] {
  const out = section_heading(rt('sectionForex', lang), 'forex', template, lang);
  for (const line of lines.filter((l) => l.line_type === 'FOREX')) {
    const code = esc(line.forex_currency ?? '');
    const mark = line.direction === 'OUT' ? ` ${bold('V')}` : bold('A');
    const amount = num(line.amount_forex) !== null ? ` ${bold(`${money(line.amount_forex)} ${code}`)}` : ' -';
    out.push(...table_row('forex', template, lang, [`${line_name(line, lang)} `, ` ${bold(code)}`, mark, amount, rate_text(num(line.forex_rate))]));
  }
  return out;
}

/** What a transaction carries about its instant conversion. */
export interface ConversionFacts {
  tx_type: string | null | undefined;
  instant_conversion_rate?: Figure;
  instant_conversion_source_amount?: Figure;
  instant_conversion_currency?: string | null;
}

const positive = (value: Figure): number | null => {
  const n = num(value);
  return n !== null && n > 0 ? n : null;
};
const round2 = (n: number) => Math.round(n * 100) / 100;

/** The gold rows of a conversion: its gold lines, else one made up from the rate for printing. */
function conversion_gold_rows(lines: readonly ReceiptLine[], facts: ConversionFacts): ReceiptLine[] {
  const gold = lines.filter((l) => l.line_type === 'GOLD');
  const rate = positive(facts.instant_conversion_rate);
  if (gold.length > 0 || rate === null) return gold;
  const source = lines.find((l) => l.line_type === 'CASH' || l.line_type === 'FOREX');
  if (!source) return [];
  const stored = num(facts.instant_conversion_source_amount);
  const sourceAmount = num(source.line_type === 'CASH' ? source.amount_tl : source.amount_forex);
  const fine = stored ?? (sourceAmount !== null ? round2(sourceAmount / rate) : null);
  return [
    {
      line_type: 'GOLD',
      direction: 'OUT',
      product_name: source.product_name ?? null,
      weight_grams: fine,
      pure_gold_grams: fine,
      millesimal_fineness: 1000,
    },
  ];
}

/** The gold conversion section. */
export function gold_conversion_section(
  lines: readonly ReceiptLine[],
  facts: ConversionFacts,
  unitWord: string,
  template: FontTemplate,
  lang: ReceiptLanguage,
  heading = true,
): string[] {
  const forexLines = lines.filter((l) => l.line_type === 'FOREX');
  const forexSide = forexLines.length > 0 || facts.tx_type === 'FOREX_TO_GOLD' || facts.tx_type === 'GOLD_TO_FOREX';
  const cashTotal = lines.filter((l) => l.line_type === 'CASH').reduce((a, l) => a + (num(l.amount_tl) ?? 0), 0);
  const hasCash = Math.abs(cashTotal) > 0;
  const word = esc(unitWord);
  const out = heading ? section_heading(rt('sectionGoldConversion', lang), 'conversion', template, lang) : [];
  conversion_gold_rows(lines, facts).forEach((gold, i) => {
    const fx = forexLines[i];
    const currency = facts.instant_conversion_currency || fx?.forex_currency || null;
    const fine = num(gold.pure_gold_grams);
    const fineText = fine !== null && fine > 0.005 ? grams(fine) : '-';
    const rate =
      positive(fx?.forex_rate) ??
      (cashTotal > 0 && fine !== null && fine > 0 ? round2(cashTotal / fine) : null) ??
      positive(facts.instant_conversion_rate);
    const stored = num(facts.instant_conversion_source_amount);
    const leftOut = stored ?? (fine !== null && rate !== null ? round2(fine * rate) : null);
    const fxAmount = num(fx?.amount_forex);
    const fxText = fxAmount !== null ? `${money(fxAmount)} ${esc(fx?.forex_currency ?? currency ?? '')}` : null;
    let amount: string;
    let total: string;
    let ccy: string;
    if (gold.direction === 'IN') {
      if (forexSide && fxText) amount = fxText;
      else if (!forexSide && i === 0 && hasCash) amount = `${money(cashTotal)} ${word}`;
      else if (leftOut !== null) amount = forexSide ? `${money(leftOut)} ${esc(currency ?? '')}`.trimEnd() : `${money(leftOut)} ${word}`;
      else amount = '-';
      total = fineText;
      ccy = forexSide ? esc(currency ?? '-') : word;
    } else {
      amount = fineText;
      if (i === 0 && hasCash) total = `${money(cashTotal)} ${word}`;
      else if (forexSide && fxText) total = fxText;
      else if (hasCash) total = '-';
      else total = fineText;
      ccy = 'GR';
    }
    const name = (gold.product_name ?? '').trim() !== '' ? esc_upper(gold.product_name) : 'ALTIN';
    const cells = [`${name} `, ` ${amount}`, ...(template === 'B' ? [` ${ccy}`] : []), rate_text(rate), ` ${bold(total)}`];
    out.push(...table_row('conversion', template, lang, cells));
  });
  return out;
}

/** The forex-cash conversion section, one row per pair of forex and cash lines. */
export function forex_cash_section(
  lines: readonly ReceiptLine[],
  facts: ConversionFacts,
  unitWord: string,
  template: FontTemplate,
  lang: ReceiptLanguage,
  heading = true,
): string[] {
  const forexLines = lines.filter((l) => l.line_type === 'FOREX');
  const cashLines = lines.filter((l) => l.line_type === 'CASH');
  const out = heading ? section_heading(rt('sectionForexCash', lang), 'forexCash', template, lang) : [];
  const word = esc(unitWord);
  const count = Math.max(forexLines.length, cashLines.length);
  for (let i = 0; i < count; i += 1) {
    const fx = forexLines[i];
    const cash = cashLines[i];
    const currency = facts.instant_conversion_currency || fx?.forex_currency || '-';
    const name = esc_upper((fx?.product_name || cash?.product_name || currency) ?? '');
    const rebuilt = rebuildConversion(
      facts.tx_type ?? null,
      !fx || !cash,
      num(facts.instant_conversion_rate),
      { amountTl: num(cash?.amount_tl), amountForex: num(fx?.amount_forex) },
      num(fx?.forex_rate),
      num(facts.instant_conversion_source_amount),
    );
    const typed = facts.tx_type === 'TRY_TO_FOREX' || facts.tx_type === 'FOREX_TO_TRY' || facts.tx_type === 'BASE_TO_FOREX' || facts.tx_type === 'FOREX_TO_BASE';
    const baseLeads = facts.tx_type === 'TRY_TO_FOREX' || facts.tx_type === 'BASE_TO_FOREX' || (!typed && fx?.direction === 'IN');
    const code = esc(currency);
    const tl = rebuilt.amountTl;
    const fxAmount = rebuilt.amountForex;
    const tlText = tl !== null ? `${money(tl)} ${word}` : '-';
    const fxText = fxAmount !== null ? `${money(fxAmount)} ${code}` : '-';
    const rate = rebuilt.rate ?? (fxAmount !== null && fxAmount > 0 && tl !== null ? round2(tl / fxAmount) : null);
    const cells = [
      `${name} `,
      ` ${baseLeads ? tlText : fxText}`,
      ...(template === 'B' ? [` ${baseLeads ? code : word}`] : []),
      rate_text(rate),
      ` ${bold(baseLeads ? fxText : tlText)}`,
    ];
    out.push(...table_row('forexCash', template, lang, cells));
  }
  return out;
}
