// The totals panel's view: which summed figures form which section, in which order, with which
// labels and signs. The service sums; this only arranges.
import { type AccountCategory, accountCategory } from '../../../domain/accounts';
import { DECIMAL_ZERO, type Decimal, toDecimal, toPlainNumber } from '../../../domain/decimal';
import type { MovementTotals, TransactionTotals } from '../../../domain/records';
import { changeSign } from '../../../domain/numberFormat';
/** A key of the translation tables, "namespace:key". */
type TranslationKey = string;

type Entry = NonNullable<TransactionTotals['by_account_type']>[number];
type Intercompany = NonNullable<Entry['intercompany']>;
type FireExpense = NonNullable<Entry['fire_expense']>;

const MOVEMENT = ['gross_grams', 'has_grams', 'labor_has'] as const;
const INTERCOMPANY = ['given_has', 'given_gross', 'received_has', 'received_gross', 'profit_received_has', 'profit_remitted_has'] as const;
const FIRE_EXPENSE = ['fire_loss_has', 'fire_recovery_has', 'expense_loss_has', 'expense_recovery_has'] as const;

type Sums<K extends string> = Record<K, Decimal>;

interface Figures {
  in: Sums<(typeof MOVEMENT)[number]>;
  out: Sums<(typeof MOVEMENT)[number]>;
  intercompany: Sums<(typeof INTERCOMPANY)[number]>;
  fireExpense: Sums<(typeof FIRE_EXPENSE)[number]>;
}

const zeros = <K extends string>(keys: readonly K[]): Sums<K> =>
  Object.fromEntries(keys.map((k) => [k, DECIMAL_ZERO])) as Sums<K>;

function emptyFigures(): Figures {
  return { in: zeros(MOVEMENT), out: zeros(MOVEMENT), intercompany: zeros(INTERCOMPANY), fireExpense: zeros(FIRE_EXPENSE) };
}

function addInto<K extends string>(into: Sums<K>, keys: readonly K[], from: Partial<Record<K, unknown>> | null | undefined): void {
  for (const k of keys) {
    const v = toDecimal((from?.[k] ?? null) as never);
    if (v) into[k] = into[k].plus(v);
  }
}

export type SectionKind = AccountCategory;

export interface Figure {
  label: TranslationKey;
  value: number;
  sign: '+' | '\u2212' | '';
  /** Marked as gross grams rather than fine. */
  gross?: boolean;
}

export interface FigureGroup {
  rows: [Figure, Figure];
  net: Figure;
}

export interface TotalsSection {
  kind: SectionKind;
  title: TranslationKey;
  headOffice: boolean;
  groups: [FigureGroup, FigureGroup, FigureGroup];
}

export interface TotalsView {
  main: TotalsSection;
  others: TotalsSection[];
}

const TITLES: Readonly<Record<SectionKind, TranslationKey>> = {
  trade: 'transaction:totalsTitle',
  workshop: 'transaction:totalsTitleWorkshop',
  intercompany: 'transaction:totalsTitleIntercompany',
  expense: 'transaction:totalsTitleExpense',
};

function figure(label: TranslationKey, value: Decimal, gross = false): Figure {
  // "−0" would read as a loss; a settled figure is plain 0.
  const n = value.isZero() ? 0 : toPlainNumber(value);
  return { label, value: n, sign: changeSign(n), ...(gross ? { gross } : {}) };
}

function group(a: Figure, b: Figure, net: Figure): FigureGroup {
  return { rows: [a, b], net };
}

function laborGroup(f: Figures): FigureGroup {
  return group(
    figure('glossary:laborReceivedLabel', f.out.labor_has),
    figure('glossary:laborExpense', f.in.labor_has.negated()),
    figure('glossary:netLabor', f.out.labor_has.minus(f.in.labor_has)),
  );
}

function groupsOf(kind: SectionKind, f: Figures, headOffice: boolean): TotalsSection['groups'] {
  const ic = f.intercompany;
  const fe = f.fireExpense;
  switch (kind) {
    case 'trade':
      return [
        group(
          figure('glossary:goldReceived', f.in.has_grams.negated()),
          figure('glossary:goldGiven', f.out.has_grams),
          figure('glossary:netGold', f.out.has_grams.minus(f.in.has_grams)),
        ),
        laborGroup(f),
        group(
          figure('transaction:grossReceived', f.in.gross_grams.negated(), true),
          figure('transaction:grossGiven', f.out.gross_grams, true),
          figure('transaction:netGross', f.out.gross_grams.minus(f.in.gross_grams), true),
        ),
      ];
    case 'workshop':
      return [
        group(
          figure('transaction:workshopGoldReceived', f.in.has_grams.negated()),
          figure('transaction:workshopGoldGiven', f.out.has_grams),
          figure('glossary:netGold', f.out.has_grams.minus(f.in.has_grams)),
        ),
        group(
          figure('glossary:scrapLoss', fe.fire_loss_has.negated()),
          figure('glossary:scrapGain', fe.fire_recovery_has.negated()),
          figure('transaction:netFire', fe.fire_loss_has.plus(fe.fire_recovery_has).negated()),
        ),
        laborGroup(f),
      ];
    case 'intercompany':
      return [
        group(
          figure(headOffice ? 'transaction:hqGoldReceived' : 'vault:receivedFromBranch', ic.received_has.negated()),
          figure(headOffice ? 'transaction:hqGoldGiven' : 'vault:givenToBranch', ic.given_has),
          figure('glossary:netGold', ic.given_has.minus(ic.received_has)),
        ),
        group(
          figure('accounts:intercompanyProfitTransferred', ic.profit_remitted_has.negated()),
          figure('accounts:intercompanyProfitReceived', ic.profit_received_has),
          figure('transaction:netProfitTransfer', ic.profit_received_has.minus(ic.profit_remitted_has)),
        ),
        group(
          figure('transaction:grossReceived', ic.received_gross.negated(), true),
          figure('transaction:grossGiven', ic.given_gross, true),
          figure('transaction:netGross', ic.given_gross.minus(ic.received_gross), true),
        ),
      ];
    case 'expense': {
      const losses = fe.fire_loss_has.plus(fe.expense_loss_has);
      const gains = fe.fire_recovery_has.plus(fe.expense_recovery_has);
      return [
        group(
          figure('glossary:scrapLoss', fe.fire_loss_has.negated()),
          figure('glossary:scrapGain', fe.fire_recovery_has),
          figure('transaction:netFire', fe.fire_recovery_has.minus(fe.fire_loss_has)),
        ),
        group(
          figure('glossary:expenseLoss', fe.expense_loss_has.negated()),
          figure('glossary:expenseGain', fe.expense_recovery_has),
          figure('accounts:netExpense', fe.expense_recovery_has.minus(fe.expense_loss_has)),
        ),
        group(
          figure('transaction:totalLoss', losses.negated()),
          figure('transaction:totalGain', gains),
          figure('glossary:netExpenseBalanceSheet', gains.minus(losses)),
        ),
      ];
    }
  }
}

function section(kind: SectionKind, f: Figures, types: readonly string[]): TotalsSection {
  const headOffice = kind === 'intercompany' && types.length > 0 && types.every((t) => t === 'HEADQUARTERS');
  return { kind, title: TITLES[kind], headOffice, groups: groupsOf(kind, f, headOffice) };
}

const SETTLED = 0.0005;

function allSettled(f: Figures): boolean {
  return [f.in, f.out, f.intercompany, f.fireExpense].every((part) =>
    Object.values<Decimal>(part).every((v) => v.abs().lte(SETTLED)),
  );
}

export const DEFAULT_PRIORITY = 100;

export interface TotalsOptions {
  /** The account types chosen in the list's filter in include mode. */
  selectedAccountTypes: readonly string[];
  /** The lookup priority of an account type; a type without one counts as 100. */
  priorityOf: (accountType: string) => number | undefined;
}

const KINDS: readonly SectionKind[] = ['trade', 'workshop', 'intercompany', 'expense'];

/** The sections of the totals panel: the main one, then the others under "Diğer hareketler". */
export function totalsView(totals: TransactionTotals, options: TotalsOptions): TotalsView {
  const priority = (t: string) => options.priorityOf(t) ?? DEFAULT_PRIORITY;
  const entries = totals.by_account_type;
  if (!entries) {
    const f = emptyFigures();
    addInto(f.in, MOVEMENT, totals.in as Partial<MovementTotals>);
    addInto(f.out, MOVEMENT, totals.out as Partial<MovementTotals>);
    return { main: section('trade', f, []), others: [] };
  }

  const figures = new Map<SectionKind, Figures>();
  const types = new Map<SectionKind, string[]>();
  for (const e of entries) {
    const type = e.account_type || 'CUSTOMER';
    const kind = accountCategory(type);
    let f = figures.get(kind);
    if (!f) figures.set(kind, (f = emptyFigures()));
    addInto(f.in, MOVEMENT, e.in as Partial<MovementTotals>);
    addInto(f.out, MOVEMENT, e.out as Partial<MovementTotals>);
    addInto<(typeof INTERCOMPANY)[number]>(f.intercompany, INTERCOMPANY, e.intercompany as Partial<Intercompany>);
    addInto<(typeof FIRE_EXPENSE)[number]>(f.fireExpense, FIRE_EXPENSE, e.fire_expense as Partial<FireExpense>);
    types.set(kind, [...(types.get(kind) ?? []), type]);
  }

  const selected = options.selectedAccountTypes;
  const first = [...selected].sort((a, b) => priority(a) - priority(b))[0];
  const main: SectionKind = first ? accountCategory(first) : 'trade';
  const allowed = selected.length > 0 ? new Set(selected.map(accountCategory)) : null;
  const rank = (kind: SectionKind) => Math.min(...(types.get(kind) ?? []).map(priority), Number.POSITIVE_INFINITY);
  const others = KINDS.filter((k) => k !== main && figures.has(k) && !allSettled(figures.get(k)!) && (!allowed || allowed.has(k)))
    .sort((a, b) => rank(a) - rank(b))
    .map((k) => section(k, figures.get(k)!, types.get(k)!));
  return { main: section(main, figures.get(main) ?? emptyFigures(), types.get(main) ?? []), others };
}
