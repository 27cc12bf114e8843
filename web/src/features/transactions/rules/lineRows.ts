// The lines table of an expanded record: one of six layouts, each a list of heads and rows of
// ready texts (two decimals in the Turkish form, "—" for a missing value).
import { DECIMAL_ZERO, type Decimal, toDecimal, toPlainNumber } from '../../../domain/decimal';
import { currencySymbol, formatNumber } from '../../../domain/numberFormat';
import type { Amount, TransactionLine, TransactionRecord } from '../../../domain/transaction';
import { isCurrencyExchangeType, isForexBuyType, rebuildConversion } from '../../../domain/txTypes';
import { accrualsOf, lineFine } from './columns';

/** A head: a translation key with its values, or a fixed text. */
export type Head = { key: string; values?: Record<string, string> } | { text: string };

export type Layout = 'exchange' | 'cashGold' | 'forexGold' | 'gold' | 'cash' | 'forex';

export interface LineSection {
  layout: Layout;
  heads: Head[];
  rows: string[][];
  /** The Σ row of the gold layout, and the cash row of a gold record with cash. */
  footer: { label: Head[]; cells: string[] }[];
}

const DASH = '—';
const read = (v: Amount | null | undefined): Decimal | null => toDecimal(v ?? null);
const fig = (v: Decimal | number | null | undefined): string =>
  v === null || v === undefined ? DASH : formatNumber(typeof v === 'number' ? v : toPlainNumber(v), 2);
const positive = (v: Decimal): string => (v.gt(0) ? fig(v) : DASH);
const text = (v: string | null | undefined): string => (v && v.trim() !== '' ? v : DASH);
const sum = (values: (Decimal | null)[]): Decimal => values.reduce<Decimal>((a, v) => (v ? a.plus(v) : a), DECIMAL_ZERO);
const rowsOf = (n: number) => Array.from({ length: Math.max(1, n) }, (_, i) => i);

const PRODUCT: Head = { key: 'transaction:product' };
const DESCRIPTION: Head = { key: 'common:description' };

export interface LineContext {
  /** The company's base currency code. */
  base: string;
}

function withCode(amount: Decimal | number | null, code: string | null | undefined): string {
  return amount === null ? DASH : `${fig(amount)} ${code ?? ''}`.trimEnd();
}

function exchangeSection(tx: TransactionRecord, forex: TransactionLine[], cash: TransactionLine[], ctx: LineContext): LineSection {
  const buysForex = isForexBuyType(tx.type);
  const symbol = currencySymbol(ctx.base).trim();
  const rows = rowsOf(Math.max(forex.length, cash.length)).map((i) => {
    const f = forex[i];
    const c = cash[i];
    const r = rebuildConversion(
      tx.type,
      !!tx.is_instant_conversion,
      null,
      { amountForex: f ? read(f.amount_forex) : null, amountTl: c ? read(c.amount_tl) : null },
      f?.forex_rate ?? tx.instant_conversion_rate ?? null,
      tx.instant_conversion_source_amount ?? null,
    );
    const code = f?.forex_currency ?? tx.instant_conversion_currency ?? null;
    const base = r.amountTl === null ? DASH : `${currencySymbol(ctx.base)}${fig(r.amountTl)}`;
    return [
      text(f?.product_name ?? c?.product_name),
      text(code),
      buysForex ? base : fig(r.amountForex),
      fig(r.rate),
      buysForex ? withCode(r.amountForex, code) : base,
      text(f?.description ?? c?.description),
    ];
  });
  return {
    layout: 'exchange',
    heads: [
      PRODUCT,
      { key: 'transaction:forexCurrency' },
      { key: 'glossary:amount' },
      { key: 'transaction:rateBase', values: { symbol } },
      buysForex ? { key: 'glossary:total' } : { key: 'transaction:amountBase', values: { symbol } },
      DESCRIPTION,
    ],
    rows,
    footer: [],
  };
}

function cashGoldSection(tx: TransactionRecord, gold: TransactionLine[], cash: TransactionLine[], ctx: LineContext): LineSection {
  const cashToGold = tx.type === 'CASH_TO_GOLD';
  const cashSum = sum(cash.map((l) => read(l.amount_tl)));
  const money = `${currencySymbol(ctx.base)}${fig(cashSum)}`;
  const symbol = currencySymbol(ctx.base).trim();
  const rows = rowsOf(Math.max(gold.length, cash.length)).map((i) => {
    const g = gold[i];
    const fine = g ? lineFine(g) : null;
    const r = rebuildConversion(tx.type, !!tx.is_instant_conversion, null, { pureGrams: fine, amountTl: cashSum }, tx.instant_conversion_rate ?? null, tx.instant_conversion_source_amount ?? null);
    const has = r.pureGrams === null ? DASH : `${fig(r.pureGrams)} has`;
    return [
      text(g?.product_name ?? cash[i]?.product_name),
      cashToGold ? symbol : 'Gr',
      cashToGold ? (i === 0 ? money : DASH) : has,
      fig(r.rate),
      cashToGold ? has : i === 0 ? money : DASH,
      text(g?.description ?? cash[i]?.description),
    ];
  });
  return {
    layout: 'cashGold',
    heads: [
      PRODUCT,
      { text: '' },
      { key: 'glossary:amount' },
      { key: 'transaction:rateBaseFineUpper', values: { symbol } },
      cashToGold ? { key: 'transaction:fineUpperGrams' } : { key: 'transaction:amountBase', values: { symbol } },
      DESCRIPTION,
    ],
    rows,
    footer: [],
  };
}

function forexGoldSection(tx: TransactionRecord, gold: TransactionLine[], forex: TransactionLine[]): LineSection {
  const rows = rowsOf(Math.max(gold.length, forex.length)).map((i) => {
    const g = gold[i];
    const f = forex[i];
    const fine = g ? lineFine(g) : null;
    const r = rebuildConversion(
      tx.type,
      !!tx.is_instant_conversion,
      null,
      { pureGrams: fine, amountForex: f ? read(f.amount_forex) : null },
      f?.forex_rate ?? tx.instant_conversion_rate ?? null,
      tx.instant_conversion_source_amount ?? null,
    );
    const code = f?.forex_currency ?? tx.instant_conversion_currency ?? '';
    const has = r.pureGrams === null ? DASH : `${fig(r.pureGrams)} has`;
    const head = [text(g?.product_name ?? f?.product_name)];
    const tail = [text(g?.description ?? f?.description)];
    if (g?.direction === 'IN') return [...head, text(code), fig(r.amountForex), fig(r.rate), has, ...tail];
    return [...head, 'Gr', fig(r.pureGrams), fig(r.rate), withCode(r.amountForex, code), ...tail];
  });
  return {
    layout: 'forexGold',
    heads: [PRODUCT, { key: 'transaction:forex' }, { key: 'glossary:amount' }, { key: 'transaction:rateForexFine' }, { key: 'glossary:total' }, DESCRIPTION],
    rows,
    footer: [],
  };
}

function goldSection(tx: TransactionRecord, gold: TransactionLine[], cash: TransactionLine[], ctx: LineContext): LineSection {
  const totals = { weight: DECIMAL_ZERO, fine: DECIMAL_ZERO, quantity: DECIMAL_ZERO, labor: DECIMAL_ZERO, total: DECIMAL_ZERO };
  const rows = gold.map((g) => {
    const accruals = tx.parent_id ? [] : accrualsOf(tx, g.id);
    const accrualLine = accruals.flatMap((c) => c.lines ?? []).find((l) => l.line_type === 'GOLD');
    const labor = sum(accruals.flatMap((c) => (c.lines ?? []).filter((l) => l.line_type === 'GOLD').map((l) => read(l.pure_gold_grams))));
    const fine = lineFine(g);
    const weight = read(g.weight_grams);
    const quantity = read(g.quantity ?? null);
    totals.weight = totals.weight.plus(weight ?? DECIMAL_ZERO);
    totals.fine = totals.fine.plus(fine);
    totals.quantity = totals.quantity.plus(quantity ?? DECIMAL_ZERO);
    totals.labor = totals.labor.plus(labor);
    totals.total = totals.total.plus(fine.plus(labor));
    const rate = accrualLine?.labor_rate ?? null;
    const kind = accrualLine?.labor_type === 'cm' ? 'CM' : accrualLine?.labor_type === 'mm' ? 'mm' : '';
    const fineness = read(g.millesimal_fineness);
    return [
      text(g.product_name),
      fig(weight),
      fineness === null ? DASH : `${fig(fineness)}‰`,
      fig(fine),
      fig(quantity),
      rate === null || rate === undefined ? DASH : `${fig(read(rate))} ${kind}`.trimEnd(),
      accruals.length > 0 ? fig(labor) : DASH,
      fig(fine.plus(labor)),
      text(g.description),
    ];
  });
  const footer: LineSection['footer'] = [
    {
      label: [{ text: 'Σ ' }, { key: 'transaction:total' }],
      cells: [positive(totals.weight), '', positive(totals.fine), positive(totals.quantity), '', positive(totals.labor), positive(totals.total), ''],
    },
  ];
  if (cash.length > 0) {
    const cashSum = sum(cash.map((l) => read(l.amount_tl)));
    footer.push({
      label: [{ text: 'Nakit ' }, { key: cash[0]!.direction === 'IN' ? 'common:signIn' : 'common:signOut' }],
      cells: [`${currencySymbol(ctx.base)}${fig(cashSum)}`],
    });
  }
  return {
    layout: 'gold',
    heads: [
      PRODUCT,
      { key: 'workshops:amountGrams' },
      { key: 'glossary:millesimal' },
      { key: 'transaction:fineGrams' },
      { key: 'glossary:piece' },
      { key: 'glossary:labor' },
      { key: 'glossary:laborGrams' },
      { key: 'transaction:totalFineGrams' },
      DESCRIPTION,
    ],
    rows,
    footer,
  };
}

function cashSection(cash: TransactionLine[], ctx: LineContext): LineSection {
  return {
    layout: 'cash',
    heads: [PRODUCT, { key: 'glossary:amount' }, DESCRIPTION],
    rows: cash.map((c) => [text(c.product_name), `${currencySymbol(ctx.base)}${fig(read(c.amount_tl))}`, text(c.description)]),
    footer: [],
  };
}

function forexSection(forex: TransactionLine[]): LineSection {
  return {
    layout: 'forex',
    heads: [PRODUCT, { key: 'transaction:forexCurrency' }, { key: 'glossary:amount' }, { key: 'glossary:rate' }, DESCRIPTION],
    rows: forex.map((f) => [text(f.product_name), text(f.forex_currency), fig(read(f.amount_forex)), fig(read(f.forex_rate)), text(f.description)]),
    footer: [],
  };
}

/** The sections of an expanded record's lines table. */
export function lineSections(tx: TransactionRecord, ctx: LineContext): LineSection[] {
  const of = (kind: TransactionLine['line_type']) => (tx.lines ?? []).filter((l) => l.line_type === kind);
  const gold = of('GOLD');
  const cash = of('CASH');
  const forex = of('FOREX');
  if (isCurrencyExchangeType(tx.type)) return [exchangeSection(tx, forex, cash, ctx)];
  if (tx.type === 'CASH_TO_GOLD' || tx.type === 'GOLD_TO_CASH') return [cashGoldSection(tx, gold, cash, ctx)];
  if (tx.type === 'FOREX_TO_GOLD' || tx.type === 'GOLD_TO_FOREX') return [forexGoldSection(tx, gold, forex)];
  const sections: LineSection[] = [];
  if (gold.length > 0) sections.push(goldSection(tx, gold, cash, ctx));
  else if (cash.length > 0) sections.push(cashSection(cash, ctx));
  if (forex.length > 0) sections.push(forexSection(forex));
  return sections;
}

/** Whether a record has anything to expand. */
export function hasContent(tx: TransactionRecord): boolean {
  return (tx.lines?.length ?? 0) > 0 || (tx.children?.length ?? 0) > 0;
}
