// The account balance receipt, the receipt of several transactions of an account, and the staff
// advance or deduction receipt.
import type { TransactionRecord } from '../../../domain/transaction';
import { balances_of, effects_of } from './balances';
import {
  bold,
  company_heading,
  esc,
  FONT_A_LINE,
  FONT_B_LINE,
  type FontTemplate,
  type Figure,
  footer,
  money,
  num,
  type ReceiptLanguage,
  row,
  rt,
  section_heading,
  template_font_line,
  unit_label,
  unit_word,
} from './markup';
import { cash_section, forex_cash_section, forex_section, gold_conversion_section, items_section } from './sections';
import { balance_text, receipt_lines, total_grams, type UnitBalance } from './transactionReceipt';

const pad = (text: string, width: number) => text.padEnd(width, ' ');
const two = (n: number) => String(n).padStart(2, '0');

export interface AccountBalanceReceiptData {
  company_name: string | null;
  account_name: string;
  account_code: string | null;
  account_type_label: string | null;
  printed_at: Date;
  gold_balance: Figure;
  base_balance: Figure;
  other_balances: readonly UnitBalance[];
  base_currency: string;
}

/** The foreign balances a balance receipt lists: above 0.005, USD, then EUR, then the rest. */
export function other_currency_balances(snapshots: readonly UnitBalance[], baseCurrency: string): UnitBalance[] {
  const kept = snapshots.filter((s) => s.unit !== 'GOLD_HAS' && s.unit !== baseCurrency && Math.abs(num(s.balance) ?? 0) > 0.005);
  const rank = (u: string) => (u === 'USD' ? 0 : u === 'EUR' ? 1 : 2);
  return kept.map((s, i) => ({ s, i })).sort((a, b) => rank(a.s.unit) - rank(b.s.unit) || a.i - b.i).map(({ s }) => s);
}

/** The account balance receipt, all in font A. */
export function composeAccountBalanceReceipt(data: AccountBalanceReceiptData, lang: ReceiptLanguage = 'tr'): string {
  const labelled = (label: string, value: string) => row(`${pad(label, 11)}: `, `${bold(value)} `);
  const t = data.printed_at;
  const when = `${two(t.getDate())}.${two(t.getMonth() + 1)}.${t.getFullYear()} ${two(t.getHours())}:${two(t.getMinutes())}:${two(t.getSeconds())}`;
  const code = (data.account_code ?? '').trim();
  const kind = (data.account_type_label ?? '').trim();
  const word = unit_word(data.base_currency);
  const out = [
    FONT_A_LINE,
    ...company_heading(data.company_name, rt('accountBalanceTitle', lang)),
    '{width:14,*; border:1}',
    labelled(rt('account', lang), esc(data.account_name)),
  ];
  if (code !== '' || kind !== '') out.push(labelled(rt('code', lang), esc(code || '-')), labelled(rt('kind', lang), esc(kind || '-')));
  out.push(labelled(rt('date', lang), when), '---');
  out.push('{width:*; border:1; align:center}', row(bold(rt('balancesTitle', lang))), '---', '{width:*,20; border:1}');
  out.push(row(`${bold(rt('balanceType', lang))} `, ` ${bold(rt('amount', lang))}`), '---');
  const line = (label: string, value: string) => out.push(row(`${esc(label)} `, ` ${value}`), '---');
  line(rt('fineGold', lang), `${money(data.gold_balance)} g`);
  line(unit_label(data.base_currency, data.base_currency, lang), `${money(data.base_balance)} ${esc(word)}`);
  for (const b of other_currency_balances(data.other_balances, data.base_currency)) {
    line(unit_label(b.unit, data.base_currency, lang), `${money(b.balance)} ${esc(b.unit)}`);
  }
  out.push(
    '{width:*; border:none; align:center}',
    esc(rt('informationalNote', lang)),
    esc(rt('balanceAtPrintNote', lang)),
    '---',
    '{width:*; border:none; align:center}',
    esc(rt('brandLine', lang)),
    '',
  );
  return out.join('\n');
}

type Group = 'gold' | 'conversion' | 'forexCash' | 'cashOnly' | 'forexOnly';

function group_of(tx: TransactionRecord): Group {
  const has = (t: string) => (tx.lines ?? []).some((l) => l.line_type === t);
  const gold = has('GOLD');
  const cash = has('CASH');
  const forex = has('FOREX');
  if (gold && (forex || cash)) return 'conversion';
  if (!gold && cash && forex) return 'forexCash';
  if (!gold && cash) return 'cashOnly';
  if (!gold && forex) return 'forexOnly';
  return 'gold';
}

const oldest_first = (a: TransactionRecord, b: TransactionRecord) =>
  a.created_at < b.created_at ? -1 : a.created_at > b.created_at ? 1 : (num(a.document_no) ?? 0) - (num(b.document_no) ?? 0);

const UNIT_ORDER = ['GOLD_HAS'];

/** The units of the several-transactions receipt: fine gold, base, USD, EUR, then alphabetically. */
function units_in_order(units: Iterable<string>, baseCurrency: string): string[] {
  const head = [...UNIT_ORDER, baseCurrency, 'USD', 'EUR'].filter((u, i, a) => a.indexOf(u) === i);
  const all = new Set(units);
  return [...head.filter((u) => all.has(u)), ...[...all].filter((u) => !head.includes(u)).sort()];
}

/** Previous and last balance of each unit over the chosen transactions (oldest first). */
export function several_balances(
  txs: readonly TransactionRecord[],
  current: readonly UnitBalance[],
  baseCurrency: string,
): Array<{ unit: string; previous: number; last: number }> {
  const effects = txs.map((tx) => effects_of(tx, baseCurrency, false));
  const currentOf = new Map(current.map((b) => [b.unit, num(b.balance) ?? 0]));
  const units = new Set<string>([...currentOf.keys(), ...effects.flatMap((e) => [...e.keys()])]);
  const out = [];
  for (const unit of units_in_order(units, baseCurrency)) {
    const now = currentOf.get(unit) ?? 0;
    const counting = txs.map((tx, i) => ({ tx, e: effects[i]!.get(unit) ?? 0 })).filter(({ e }) => Math.abs(e) > 0.0001);
    let previous = now;
    let last = now;
    if (counting.length > 0) {
      const total = counting.reduce((a, c) => a + c.e, 0);
      const first = counting[0]!;
      const final = counting[counting.length - 1]!;
      const firstAfter = balances_of(first.tx.balance_after, baseCurrency).get(unit);
      const finalAfter = balances_of(final.tx.balance_after, baseCurrency).get(unit);
      previous = firstAfter !== undefined ? firstAfter - first.e : now - total;
      last = finalAfter ?? now;
    }
    if (Math.abs(previous) <= 0.001 && Math.abs(last) <= 0.001) continue;
    out.push({ unit, previous, last });
  }
  return out;
}

export interface AccountTransactionsReceiptData {
  company_name: string | null;
  account_name: string;
  transactions: readonly TransactionRecord[];
  current_balances: readonly UnitBalance[];
  base_currency: string;
}

/** The receipt of several transactions of one account with the balances around them. */
export function composeAccountTransactionsReceipt(
  data: AccountTransactionsReceiptData,
  template: FontTemplate = 'B',
  lang: ReceiptLanguage = 'tr',
  now: Date = new Date(),
): string {
  const word = unit_word(data.base_currency);
  const txs = [...data.transactions].sort(oldest_first);
  const name = (data.company_name ?? '').trim() === '' ? 'KUYUMCU' : (data.company_name ?? '');
  const out = [
    FONT_A_LINE,
    '{width:*; align:center; border:none}',
    `"^^^${esc(name)}`,
    esc(rt('transactionReceiptTitle', lang)),
    '---',
    '{width:6,*; border:1}',
    row(`${rt('account', lang)}: `, `${bold(esc(data.account_name))} `),
    '---',
    template_font_line(template),
  ];
  const groups = new Map<Group, TransactionRecord[]>();
  for (const tx of txs) groups.set(group_of(tx), [...(groups.get(group_of(tx)) ?? []), tx]);
  const facts = (tx: TransactionRecord) => ({ ...tx, tx_type: tx.type });
  const gold = groups.get('gold') ?? [];
  if (gold.length > 0) out.push(...items_section(gold.flatMap(receipt_lines), word, template, lang));
  const conversion = groups.get('conversion') ?? [];
  if (conversion.length > 0) {
    out.push(...section_heading(rt('sectionGoldConversion', lang), 'conversion', template, lang));
    for (const tx of conversion) out.push(...gold_conversion_section(receipt_lines(tx), facts(tx), word, template, lang, false));
  }
  const forexCash = groups.get('forexCash') ?? [];
  if (forexCash.length > 0) {
    out.push(...section_heading(rt('sectionForexCash', lang), 'forexCash', template, lang));
    for (const tx of forexCash) out.push(...forex_cash_section(receipt_lines(tx), facts(tx), word, template, lang, false));
  }
  const cashOnly = groups.get('cashOnly') ?? [];
  if (cashOnly.length > 0) {
    out.push(...section_heading(rt('sectionCash', lang), 'cash', template, lang));
    for (const tx of cashOnly) out.push(...cash_section(receipt_lines(tx), word, template, lang, false));
  }
  for (const tx of groups.get('forexOnly') ?? []) out.push(...forex_section(receipt_lines(tx), template, lang));

  const goldLines = txs.flatMap((tx) => (tx.lines ?? []).filter((l) => l.line_type === 'GOLD'));
  const laborLines = txs.flatMap((tx) =>
    (tx.children ?? []).filter((c) => c.type === 'LABOR_ACCRUAL').flatMap((c) => (c.lines ?? []).filter((l) => l.line_type === 'GOLD')),
  );
  const fine = goldLines.reduce((a, l) => a + (num(l.pure_gold_grams) ?? 0), 0);
  const labor = laborLines.reduce((a, l) => a + (num(l.pure_gold_grams) ?? 0), 0);
  out.push(
    FONT_A_LINE,
    '{width:*,*; align:center;}',
    '-',
    row(`${bold(rt('totalFineShort', lang))}: ${total_grams(fine)}`, `${bold(rt('totalLaborShortAscii', lang))}: ${total_grams(labor)}`),
    '---',
    '---',
  );
  out.push(
    '{width:14,*,*;}',
    row(`${bold(rt('balanceType', lang))} `, ` ${bold(rt('previousBalanceAscii', lang))}`, ` ${bold(rt('lastBalance', lang))}`),
    '---',
  );
  const value = (n: number, unit: string) => (unit === data.base_currency ? money(n) : balance_text(n, unit));
  for (const b of several_balances(txs, data.current_balances, data.base_currency)) {
    out.push(
      '{width:14,*,*;}',
      row(`${bold(esc(unit_label(b.unit, data.base_currency, lang)))} `, ` ${value(b.previous, b.unit)}`, ` ${value(b.last, b.unit)}`),
      '{width:*; }',
      '-',
    );
  }
  out.push(...footer(lang, now));
  return out.join('\n');
}

export interface StaffReceiptData {
  company_name: string | null;
  staff_name: string;
  role_label: string;
  type_label: string;
  amount: Figure;
  date_label: string;
  note: string | null;
  base_currency: string;
  /** `receipt:staffAdvanceUpper` and `receipt:brandLine` in the interface language. */
  title: string;
  brand_line: string;
}

/** The staff advance or deduction receipt; its row labels and table texts stay Turkish. */
export function composeStaffReceipt(data: StaffReceiptData): string {
  const note = (data.note ?? '').replace(/[\r\n\t]/g, ' ').trim();
  return [
    FONT_A_LINE,
    ...company_heading(data.company_name, data.title),
    '{width:14,*; border:1}',
    `| Personel : |${bold(esc(data.staff_name))}|`,
    `| Görev    : |${bold(esc(data.role_label))}|`,
    `| İşlem    : |${bold(esc(data.type_label))}|`,
    `| Tarih    : |${bold(esc(data.date_label))}|`,
    '---',
    FONT_B_LINE,
    '{width:*; border:line; align:center}',
    '|"TUTAR"|',
    '---',
    '{width:*,18; border:line}',
    '|"Açıklama" |" Tutar"|',
    '---',
    row(`${esc(data.type_label)} `, ` ${bold(`${money(data.amount)} ${esc(unit_word(data.base_currency))}`)}`),
    '{width:*; }',
    '.'.repeat(64),
    '---',
    FONT_A_LINE,
    '{width:*; border:1}',
    `| Not: ${note === '' ? '—' : esc(note)}`,
    '---',
    '{width:*; border:none; align:center}',
    esc(data.brand_line),
  ].join('\n');
}
