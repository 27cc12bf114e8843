import { type Decimal, ExactSum, type Numeric, roundHalfUp, toDecimal, toPlainNumber } from './decimal';
import type { TransactionLine } from './transaction';
import type { TranslationKey } from './translationKeys';

function family(...codes: string[]): ReadonlySet<string> {
  return new Set(codes);
}

export const INTERCOMPANY_TYPES = family(
  'INTERCOMPANY_TRANSFER_OUT', 'INTERCOMPANY_TRANSFER_IN', 'INTERCOMPANY_PROFIT_OUT',
  'INTERCOMPANY_PROFIT_IN', 'INTERCOMPANY_LOSS_OUT', 'INTERCOMPANY_LOSS_IN',
);
export const GOLD_RECEIVED_TYPES = family(
  'GOLD_RECEIVED', 'GOLD_RECEIVED_SCRAP', 'GOLD_RETURN_RECEIVED', 'CASH_TO_GOLD', 'FOREX_TO_GOLD', 'SPOT_BUY', 'SETTLEMENT',
);
export const GOLD_GIVEN_TYPES = family(
  'GOLD_GIVEN', 'GOLD_GIVEN_SCRAP', 'GOLD_RETURN_GIVEN', 'GOLD_TO_CASH', 'GOLD_TO_FOREX', 'SPOT_SELL', 'SETTLEMENT',
);
export const GOLD_FROM_CUSTOMER_TYPES = family('GOLD_RECEIVED', 'GOLD_RECEIVED_SCRAP');
export const GOLD_WEIGHT_TYPES = family(
  'GOLD_RECEIVED', 'GOLD_RECEIVED_SCRAP', 'GOLD_GIVEN', 'GOLD_GIVEN_SCRAP', 'GOLD_RETURN_RECEIVED', 'GOLD_RETURN_GIVEN',
  'WORKSHOP_DEPOSIT', 'WORKSHOP_OUTPUT', 'FIRE_LOSS', 'FIRE_RECOVERY', 'WORKSHOP_FIRE_LOSS', 'WORKSHOP_FIRE_RECOVERY',
  ...INTERCOMPANY_TYPES,
);
export const EXPENSE_TYPES = family('EXPENSE_ENTRY', 'EXPENSE_GAIN');
export const CASH_GOLD_TRADE_TYPES = family('CASH_TO_GOLD', 'GOLD_TO_CASH', 'SPOT_BUY', 'SPOT_SELL');
export const FOREX_GOLD_TYPES = family('FOREX_TO_GOLD', 'GOLD_TO_FOREX');
export const CASH_TYPES = family('CASH_RECEIVED', 'CASH_GIVEN');
export const FOREX_TYPES = family('FOREX_RECEIVED', 'FOREX_GIVEN');
export const CURRENCY_EXCHANGE_TYPES = family('FOREX_TO_BASE', 'BASE_TO_FOREX', 'FOREX_TO_TRY', 'TRY_TO_FOREX');
/** Exchanges that sell forex for the base currency. */
export const FOREX_SELL_TYPES = family('FOREX_TO_BASE', 'FOREX_TO_TRY');
/** Exchanges that buy forex with the base currency. */
export const FOREX_BUY_TYPES = family('BASE_TO_FOREX', 'TRY_TO_FOREX');
export const CONVERSION_TYPES = family(
  'CASH_TO_GOLD', 'GOLD_TO_CASH', 'FOREX_TO_GOLD', 'GOLD_TO_FOREX', 'FOREX_TO_BASE', 'BASE_TO_FOREX', 'TRY_TO_FOREX', 'FOREX_TO_TRY',
);
export const LINKED_TYPES = family('SETTLEMENT', 'LINKED', 'CARRY_FORWARD');
export const FREEFORM_TYPES = family('FREEFORM');
export const GOLD_BEARING_TYPES = family(...GOLD_WEIGHT_TYPES, ...CASH_GOLD_TRADE_TYPES, ...FOREX_GOLD_TYPES);
/** Still read and labelled, never offered: `FOREX_TO_BASE` and `BASE_TO_FOREX` took their place. */
export const RETIRED_TYPES = family('FOREX_TO_TRY', 'TRY_TO_FOREX');
export const NOT_ENTERED_BY_HAND_TYPES = family(
  'WORKSHOP_DEPOSIT', 'WORKSHOP_OUTPUT', 'FIRE_LOSS', 'CARRY_FORWARD', 'OPENING_BALANCE', 'LABOR_ACCRUAL', 'LINKED',
  'WORKSHOP_FIRE_LOSS', 'WORKSHOP_FIRE_RECOVERY', 'FREEFORM', 'SETTLEMENT', 'EXPENSE_ENTRY', 'EXPENSE_GAIN',
);

type Type = string | null | undefined;
const member = (set: ReadonlySet<string>) => (type: Type): boolean => !!type && set.has(type);

export const isGoldReceivedType = member(GOLD_RECEIVED_TYPES);
export const isGoldGivenType = member(GOLD_GIVEN_TYPES);
export const isGoldFromCustomerType = member(GOLD_FROM_CUSTOMER_TYPES);
export const isGoldWeightType = member(GOLD_WEIGHT_TYPES);
export const isIntercompanyType = member(INTERCOMPANY_TYPES);
export const isExpenseType = member(EXPENSE_TYPES);
export const isCashGoldTradeType = member(CASH_GOLD_TRADE_TYPES);
export const isForexGoldType = member(FOREX_GOLD_TYPES);
export const isCashType = member(CASH_TYPES);
export const isForexType = member(FOREX_TYPES);
export const isCurrencyExchangeType = member(CURRENCY_EXCHANGE_TYPES);
export const isForexSellType = member(FOREX_SELL_TYPES);
export const isForexBuyType = member(FOREX_BUY_TYPES);
export const isConversionType = member(CONVERSION_TYPES);
export const isLinkedType = member(LINKED_TYPES);
export const isFreeformType = member(FREEFORM_TYPES);
export const isGoldBearingType = member(GOLD_BEARING_TYPES);
export const isRetiredType = member(RETIRED_TYPES);
export const isNotEnteredByHand = member(NOT_ENTERED_BY_HAND_TYPES);

export interface AccountTypeTxMapEntry {
  account_type_code: string;
  transaction_type_code: string;
  priority?: number | null;
}

/**
 * The types a picker offers. With an account type: the active types its map entries allow
 * (by priority), less the retired ones. Without: the active types less the retired ones and
 * less those not entered by hand.
 */
export function pickerTypes(
  activeTypes: readonly string[],
  accountType?: string | null,
  txMap: readonly AccountTypeTxMapEntry[] = [],
): string[] {
  const active = new Set(activeTypes);
  if (accountType) {
    const seen = new Set<string>();
    return txMap
      .filter((e) => e.account_type_code === accountType)
      .map((e, i) => ({ e, i }))
      .sort((a, b) => (a.e.priority ?? Infinity) - (b.e.priority ?? Infinity) || a.i - b.i)
      .map(({ e }) => e.transaction_type_code)
      .filter((code) => {
        if (!active.has(code) || isRetiredType(code) || seen.has(code)) return false;
        seen.add(code);
        return true;
      });
  }
  return activeTypes.filter((code) => !isRetiredType(code) && !isNotEnteredByHand(code));
}

export type ConversionSide = 'gold' | 'cash' | 'forex';

interface ConversionRule {
  base: ConversionSide;
  quote: ConversionSide;
  leftOut: ConversionSide;
  target: TranslationKey;
}

const CONVERSIONS: Readonly<Record<string, ConversionRule>> = {
  CASH_TO_GOLD: { base: 'gold', quote: 'cash', leftOut: 'cash', target: 'transaction:instantToFineGold' },
  GOLD_TO_CASH: { base: 'gold', quote: 'cash', leftOut: 'gold', target: 'transaction:instantToCash' },
  FOREX_TO_GOLD: { base: 'gold', quote: 'forex', leftOut: 'forex', target: 'transaction:instantToFineGold' },
  GOLD_TO_FOREX: { base: 'gold', quote: 'forex', leftOut: 'gold', target: 'transaction:instantToForex' },
  TRY_TO_FOREX: { base: 'forex', quote: 'cash', leftOut: 'cash', target: 'transaction:instantToForex' },
  FOREX_TO_TRY: { base: 'forex', quote: 'cash', leftOut: 'forex', target: 'transaction:instantToCash' },
  BASE_TO_FOREX: { base: 'forex', quote: 'cash', leftOut: 'cash', target: 'transaction:instantToForex' },
  FOREX_TO_BASE: { base: 'forex', quote: 'cash', leftOut: 'forex', target: 'transaction:instantToCash' },
};

export function conversionSides(type: Type): { base: ConversionSide; quote: ConversionSide } | null {
  const conversion = type ? CONVERSIONS[type] : undefined;
  return conversion ? { base: conversion.base, quote: conversion.quote } : null;
}

/** The side an instant conversion leaves out of the account's lines, else null. */
export function sideLeftOut(type: Type, instant: boolean): ConversionSide | null {
  if (!instant || !type) return null;
  return CONVERSIONS[type]?.leftOut ?? null;
}

/** The key of the word that ends the wizard's note for a left-out side ("has altına", "nakde", "dövize"). */
export function conversionTargetWord(type: Type): TranslationKey | null {
  return (type && CONVERSIONS[type]?.target) || null;
}

/** The wizard field holding the rate of a conversion. */
export function conversionRateField(type: string): 'goldRate' | 'forexRate' {
  return type === 'CASH_TO_GOLD' || type === 'GOLD_TO_CASH' ? 'goldRate' : 'forexRate';
}

/** The wizard field holding the amount of a left-out side. */
export function leftOutWizardField(side: ConversionSide): 'weightGrams' | 'amountTl' | 'amountForex' {
  return side === 'gold' ? 'weightGrams' : side === 'cash' ? 'amountTl' : 'amountForex';
}

export type Maybe = Numeric | null | undefined;

/** Amounts of the sides: fine grams (gold), base currency (cash), foreign currency (forex). */
export interface ConversionAmounts {
  pureGrams?: Maybe;
  amountTl?: Maybe;
  amountForex?: Maybe;
}

const AMOUNT_KEY: Readonly<Record<ConversionSide, keyof ConversionAmounts>> = {
  gold: 'pureGrams',
  cash: 'amountTl',
  forex: 'amountForex',
};

function amountOf(amounts: ConversionAmounts, side: ConversionSide): Decimal | null {
  return toDecimal(amounts[AMOUNT_KEY[side]] ?? null);
}

function positiveRate(rate: Maybe): Decimal | null {
  const d = toDecimal(rate ?? null);
  return d !== null && d.gt(0) ? d : null;
}

/**
 * The amount of a left-out side from the other side and the rate (quote units per base unit),
 * rounded to two decimals, grams included. Null when nothing is to be derived.
 */
export function deriveLeftOutSide(
  type: Type,
  rate: Maybe,
  amounts: ConversionAmounts,
): { side: ConversionSide; amount: number } | null {
  const conversion = type ? CONVERSIONS[type] : undefined;
  const r = positiveRate(rate);
  if (!conversion || !r) return null;
  const side = conversion.leftOut;
  if (amountOf(amounts, side) !== null) return null;
  const leftIsBase = side === conversion.base;
  const other = amountOf(amounts, leftIsBase ? conversion.quote : conversion.base);
  if (other === null) return null;
  const raw = leftIsBase ? other.dividedBy(r) : other.times(r);
  return { side, amount: toPlainNumber(roundHalfUp(raw, 2)) };
}

export interface RebuiltConversion {
  pureGrams: number | null;
  amountTl: number | null;
  amountForex: number | null;
  rate: number | null;
  /** The side left out of the account's lines (an instant conversion), else null. */
  leftOutSide: ConversionSide | null;
  /** True exactly for an instant conversion; the wizard's `skipCounterLine`. */
  skipCounterLine: boolean;
}

function plain(value: Maybe): number | null {
  const d = toDecimal(value ?? null);
  return d === null ? null : toPlainNumber(d);
}

/** Rebuilds a saved conversion for editing, detail views and receipts. */
export function rebuildConversion(
  type: Type,
  instant: boolean,
  defaultRate: Maybe,
  amounts: ConversionAmounts,
  lineRate: Maybe,
  storedLeftOutAmount: Maybe,
): RebuiltConversion {
  const out: RebuiltConversion = {
    pureGrams: plain(amounts.pureGrams),
    amountTl: plain(amounts.amountTl),
    amountForex: plain(amounts.amountForex),
    rate: null,
    leftOutSide: null,
    skipCounterLine: false,
  };
  const conversion = type ? CONVERSIONS[type] : undefined;
  if (!conversion) return out;
  const base = amountOf(amounts, conversion.base);
  const quote = amountOf(amounts, conversion.quote);
  const implied = base && quote && !base.isZero() && !quote.isZero() ? roundHalfUp(quote.dividedBy(base), 2) : null;
  const rate = positiveRate(lineRate) ?? implied ?? positiveRate(defaultRate);
  out.rate = rate ? toPlainNumber(rate) : null;
  if (instant) {
    out.skipCounterLine = true;
    out.leftOutSide = conversion.leftOut;
    const key = AMOUNT_KEY[conversion.leftOut];
    const stored = plain(storedLeftOutAmount);
    if (stored !== null) out[key] = stored;
    else {
      const derived = deriveLeftOutSide(type, rate ?? undefined, amounts);
      if (derived) out[key] = derived.amount;
    }
  }
  return out;
}

export type HeadlineKind = 'fine' | 'gross' | 'cash';

/** The amount a transaction is summed up by in lists and on the dashboard. */
export function headlineAmount(lines: readonly TransactionLine[]): { kind: HeadlineKind; amount: number } | null {
  // The exact sum as the nearest number; its sign is the exact sum's sign.
  const sum = (kind: LineKind, field: 'pure_gold_grams' | 'weight_grams' | 'amount_tl'): number => {
    const total = new ExactSum();
    for (const l of lines) {
      if (l.line_type !== kind) continue;
      const v = l[field];
      if (typeof v === 'number') {
        if (Number.isFinite(v)) total.add(v);
      } else {
        const d = toDecimal(v ?? null);
        if (d) total.add(d);
      }
    }
    return total.toNumber();
  };
  if (lines.some((l) => l.line_type === 'GOLD')) {
    const fine = sum('GOLD', 'pure_gold_grams');
    if (fine > 0) return { kind: 'fine', amount: fine };
    const gross = sum('GOLD', 'weight_grams');
    if (gross > 0) return { kind: 'gross', amount: gross };
  }
  const cash = sum('CASH', 'amount_tl');
  if (cash > 0) return { kind: 'cash', amount: cash };
  return null;
}

type LineKind = TransactionLine['line_type'];

/** The form of a new wizard entry. */
export interface WizardForm {
  txType: string | null;
  accountId: string;
  weightGrams: string;
  millesimal: number;
  alloyType: string;
  productName: string;
  quantity: string;
  amountTl: string;
  goldCashTl: string;
  goldRate: string;
  currency: string;
  amountForex: string;
  forexRate: string;
  description: string;
  skipCounterLine: boolean;
  laborMode: 'millesimal' | 'cm';
  laborCost: string;
  laborCm: string;
  laborMillesimal: string;
  laborCashTl: string;
  accessoryTl: string;
}

export const WIZARD_FORM_DEFAULTS: Readonly<WizardForm> = Object.freeze({
  txType: null,
  accountId: '',
  weightGrams: '',
  millesimal: 750,
  alloyType: '18K',
  productName: '',
  quantity: '',
  amountTl: '',
  goldCashTl: '',
  goldRate: '',
  currency: 'USD',
  amountForex: '',
  forexRate: '',
  description: '',
  skipCounterLine: false,
  laborMode: 'millesimal',
  laborCost: '',
  laborCm: '',
  laborMillesimal: '',
  laborCashTl: '',
  accessoryTl: '',
});
