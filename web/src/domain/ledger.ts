// What the vault, statement and report screens draw, computed from the service's records: balance
// sheet lines closed by an adjustment line, asset and liability bars, flows by type and by month,
// the running statement of an account, the income and expense report and the trade summary.
// Records may miss fields or carry NaN: a missing figure counts as 0 and nothing throws.
import { compareDates, type CalendarDate, daysInMonth, toDateText } from './calendarDate';
import { compareBalanceUnits } from './units';

const THRESHOLD = 0.005;

/** A figure of a record: finite numbers and numeric texts as they are, anything else 0. */
export function figure(value: unknown): number {
  const n = typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : NaN;
  return Number.isFinite(n) ? n : 0;
}

/** The other party's view of a figure; 0 stays 0, never −0. */
function negated(value: number): number {
  return value === 0 ? 0 : -value;
}

type Rec = Record<string, unknown>;
const rec = (value: unknown): Rec => (value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Rec) : {});
const list = (value: unknown): Rec[] => (Array.isArray(value) ? value.map(rec) : []);

// ---- Sections of the balance sheet ----

export type LineKey =
  | 'vault'
  | 'accountReceivable'
  | 'accountPayable'
  | 'branchGiven'
  | 'branchReceived'
  | 'laborReceivable'
  | 'laborPayable'
  | 'adjustment'
  | 'accountNetReceivable'
  | 'accountNetPayable';

export interface SheetLine {
  key: LineKey;
  sign: 1 | -1;
  amount: number; // never negative
}

export interface Section {
  lines: SheetLine[];
  net: number;
}

export interface GoldSection extends Section {
  notes: { workshop: number; opening: number; branchProfit: number };
}

export interface CurrencySection extends Section {
  currency: string;
}

export interface BalanceSheetView {
  gold: GoldSection;
  cash: Section;
  currencies: CurrencySection[];
}

interface LineSpec {
  key: LineKey;
  sign: 1 | -1;
  value: unknown;
  optional?: boolean;
}

function lineOf({ key, sign, value }: LineSpec): SheetLine {
  return { key, sign, amount: Math.abs(figure(value)) };
}

/** Lines kept (an optional one only beyond ±0.005), then an adjustment line for any gap to the net. */
export function closeSection(specs: readonly LineSpec[], netValue: unknown): Section {
  const lines = specs.filter((s) => !s.optional || Math.abs(figure(s.value)) > THRESHOLD).map(lineOf);
  const net = figure(netValue);
  const difference = net - lines.reduce((sum, l) => sum + l.sign * l.amount, 0);
  if (Math.abs(difference) > THRESHOLD) lines.push({ key: 'adjustment', sign: difference > 0 ? 1 : -1, amount: Math.abs(difference) });
  return { lines, net };
}

/** Σ sign × amount of a section's lines. */
export function sumOfLines(section: Section): number {
  return section.lines.reduce((sum, l) => sum + l.sign * l.amount, 0);
}

export function balanceSheetOf(record: unknown, hasBranches: boolean): BalanceSheetView {
  const g = rec(rec(record).gold);
  const c = rec(rec(record).cash);
  const gold: GoldSection = {
    ...closeSection(
      [
        { key: 'vault', sign: 1, value: g.physical_pure_grams },
        { key: 'accountReceivable', sign: 1, value: g.receivables_grams },
        { key: 'branchGiven', sign: 1, value: g.branch_given_grams, optional: !hasBranches },
        { key: 'laborReceivable', sign: 1, value: g.labor_received_grams, optional: true },
        { key: 'accountPayable', sign: -1, value: g.liabilities_grams },
        { key: 'branchReceived', sign: -1, value: g.branch_received_grams, optional: !hasBranches },
        { key: 'laborPayable', sign: -1, value: g.labor_given_grams, optional: true },
      ],
      g.net_pure_grams,
    ),
    notes: {
      workshop: figure(g.workshop_gold_grams),
      opening: figure(g.opening_balance_grams),
      branchProfit: figure(g.branch_profit_grams),
    },
  };

  const d = figure(c.receivables_tl) - figure(c.liabilities_tl);
  const cashLines: LineSpec[] = [{ key: 'vault', sign: 1, value: c.balance_tl }];
  if (Math.abs(d) > THRESHOLD) cashLines.push(d > 0 ? { key: 'accountNetReceivable', sign: 1, value: d } : { key: 'accountNetPayable', sign: -1, value: d });
  const cash = closeSection(cashLines, c.net_tl);

  const balance = rec(c.balance_by_forex);
  const receivable = rec(c.receivables_by_forex);
  const payable = rec(c.liabilities_by_forex);
  const net = rec(c.net_by_forex);
  const codes = [...new Set([...Object.keys(balance), ...Object.keys(receivable), ...Object.keys(payable)])].sort();
  const currencies = codes
    .map((currency) => ({
      currency,
      ...closeSection(
        [
          { key: 'vault', sign: 1, value: balance[currency] },
          { key: 'accountReceivable', sign: 1, value: receivable[currency] },
          { key: 'accountPayable', sign: -1, value: payable[currency] },
        ],
        net[currency],
      ),
    }))
    .filter((s) => Math.abs(s.net) > THRESHOLD || s.lines.some((l) => l.amount > THRESHOLD));
  return { gold, cash, currencies };
}

// ---- Asset and liability bars ----

export interface BarPart {
  line: SheetLine;
  share: number; // of its side's total
  displayShare: number; // at least 0.02 of the bar
}

export interface BarSide {
  parts: BarPart[];
  total: number;
  share: number; // of the larger total
}

export interface AssetsAndLiabilities {
  assets: BarSide;
  liabilities: BarSide;
  gap: { amount: number; side: 'assets' | 'liabilities'; share: number };
}

const MIN_SHARE = 0.02;

function sideOf(lines: readonly SheetLine[], sign: 1 | -1): Omit<BarSide, 'share'> {
  const kept = lines.filter((l) => l.sign === sign && l.amount > THRESHOLD);
  const total = kept.reduce((s, l) => s + l.amount, 0);
  const shares = kept.map((l) => (total === 0 ? 0 : l.amount / total));
  const small = shares.filter((s) => s < MIN_SHARE).length;
  const largeSum = shares.filter((s) => s >= MIN_SHARE).reduce((a, b) => a + b, 0);
  const parts = kept.map((line) => {
    const share = total === 0 ? 0 : line.amount / total;
    let displayShare: number;
    if (small === kept.length) displayShare = 1 / kept.length;
    else if (share < MIN_SHARE) displayShare = MIN_SHARE;
    else displayShare = ((1 - MIN_SHARE * small) * share) / largeSum;
    return { line, share, displayShare };
  });
  return { parts, total };
}

export function assetsAndLiabilities(lines: readonly SheetLine[]): AssetsAndLiabilities {
  const a = sideOf(lines, 1);
  const l = sideOf(lines, -1);
  const scale = Math.max(a.total, l.total);
  const ratio = (n: number) => (scale === 0 ? 0 : n / scale);
  const amount = Math.abs(a.total - l.total);
  return {
    assets: { ...a, share: ratio(a.total) },
    liabilities: { ...l, share: ratio(l.total) },
    gap: { amount, side: a.total >= l.total ? 'liabilities' : 'assets', share: ratio(amount) },
  };
}

// ---- Flows of the vault ----

export type FlowUnit = 'gold' | 'cash';

export interface FlowTotals {
  in: number;
  out: number;
  net: number;
  labor: number | null;
}

export function flowTotals(record: unknown, unit: FlowUnit): FlowTotals {
  const r = rec(record);
  if (unit === 'cash') return { in: figure(r.total_cash_in), out: figure(r.total_cash_out), net: figure(r.net_cash), labor: null };
  return {
    in: figure(r.total_gold_in),
    out: figure(r.total_gold_out),
    net: figure(r.net_gold),
    labor: r.net_labor === undefined || r.net_labor === null ? null : figure(r.net_labor),
  };
}

export interface TypeFlow {
  type: string;
  in: number;
  out: number;
  net: number;
  share: number;
}

export function flowByType(record: unknown, unit: FlowUnit): TypeFlow[] {
  const p = unit === 'cash' ? 'cash' : 'gold';
  const rows = list(rec(record).entries)
    .map((e) => ({ type: String(e.transaction_type ?? ''), in: figure(e[`${p}_in`]), out: figure(e[`${p}_out`]), net: figure(e[`${p}_net`]) }))
    .filter((e) => Math.abs(e.in) > THRESHOLD || Math.abs(e.out) > THRESHOLD)
    .sort((a, b) => Math.abs(b.net) - Math.abs(a.net));
  const largest = rows.reduce((m, r) => Math.max(m, Math.abs(r.net)), 0);
  return rows.map((r) => ({ ...r, share: largest === 0 ? 0 : Math.abs(r.net) / largest }));
}

export type MonthState = 'past' | 'current' | 'future';

export interface MonthFlow {
  month: number; // 1..12
  in: number;
  out: number;
  net: number;
  laborIn: number;
  laborOut: number;
  laborNet: number;
  state: MonthState;
  fromDate: string; // YYYY-MM-DD
  toDate: string; // the last day, or today for the current month
  inShare: number;
  outShare: number;
  laborInShare: number;
  laborOutShare: number;
}

/** Twelve months of `year`; states and ranges on the calendar day `today` of the company zone. */
export function flowByMonth(months: unknown, unit: FlowUnit, year: number, today: CalendarDate): MonthFlow[] {
  const p = unit === 'cash' ? 'cash' : 'gold';
  const found = new Map(list(months).map((m) => [figure(m.month), m]));
  const raw = Array.from({ length: 12 }, (_, i) => {
    const month = i + 1;
    const m = found.get(month) ?? {};
    const laborIn = unit === 'gold' ? figure(m.labor_in) : 0;
    const laborOut = unit === 'gold' ? figure(m.labor_out) : 0;
    const first = { year, month, day: 1 };
    const last = { year, month, day: daysInMonth(year, month) };
    const state: MonthState = compareDates(today, first) < 0 ? 'future' : compareDates(today, last) <= 0 ? 'current' : 'past';
    return {
      month,
      in: figure(m[`${p}_in`]),
      out: figure(m[`${p}_out`]),
      net: figure(m[`${p}_net`]),
      laborIn,
      laborOut,
      laborNet: laborIn - laborOut,
      state,
      fromDate: toDateText(first),
      toDate: toDateText(state === 'current' ? today : last),
    };
  });
  const top = Math.max(0, ...raw.map((m) => Math.max(m.in, m.out)));
  const laborTop = Math.max(0, ...raw.map((m) => Math.max(m.laborIn, m.laborOut)));
  const share = (n: number, of: number) => (of === 0 ? 0 : n / of);
  return raw.map((m) => ({
    ...m,
    inShare: share(m.in, top),
    outShare: share(m.out, top),
    laborInShare: share(m.laborIn, laborTop),
    laborOutShare: share(m.laborOut, laborTop),
  }));
}

/** The latest started month with a movement; else the current month; else December. */
export function defaultMonth(months: readonly MonthFlow[]): number {
  const moved = months.filter((m) => m.state !== 'future' && (Math.abs(m.in) > THRESHOLD || Math.abs(m.out) > THRESHOLD));
  if (moved.length > 0) return Math.max(...moved.map((m) => m.month));
  return months.find((m) => m.state === 'current')?.month ?? 12;
}

// ---- Account statement ----

export interface StatementCell {
  debit: number;
  credit: number;
  balance: number;
}

export interface StatementRow {
  id: string;
  documentNo: unknown;
  type: string;
  createdAt: string;
  rawWeight: number;
  millesimal: number;
  fine: number;
  labor: number;
  gold: StatementCell;
  cash: StatementCell;
}

export interface StatementView {
  rows: StatementRow[]; // oldest first
  opening: { gold: number; cash: number };
  closing: { gold: number; cash: number };
  totals: { goldDebit: number; goldCredit: number; cashDebit: number; cashCredit: number };
  showCash: boolean;
}

function cellOf(movement: number, running: number): StatementCell {
  const shown = negated(movement);
  return {
    debit: shown > THRESHOLD ? shown : 0,
    credit: shown < -THRESHOLD ? movement : 0,
    balance: negated(running),
  };
}

export function statementOf(record: unknown): StatementView {
  const r = rec(record);
  const entries = list(r.entries).slice().reverse();
  let gold = figure(r.opening_gold);
  let cash = figure(r.opening_cash);
  const rows = entries.map((e): StatementRow => {
    const runningGold = figure(e.running_gold);
    const runningCash = figure(e.running_cash);
    const goldMove = e.delta_gold !== undefined && e.delta_gold !== null ? figure(e.delta_gold) : runningGold - gold;
    const cashMove = e.delta_cash !== undefined && e.delta_cash !== null ? figure(e.delta_cash) : runningCash - cash;
    gold = runningGold;
    cash = runningCash;
    return {
      id: String(e.id ?? ''),
      documentNo: e.document_no,
      type: String(e.type ?? ''),
      createdAt: String(e.created_at ?? ''),
      rawWeight: figure(e.raw_weight),
      millesimal: figure(e.millesimal),
      fine: figure(e.gold_out) - figure(e.gold_in),
      labor: figure(e.labor_in) - figure(e.labor_out),
      gold: cellOf(goldMove, runningGold),
      cash: cellOf(cashMove, runningCash),
    };
  });
  const totals = { goldDebit: 0, goldCredit: 0, cashDebit: 0, cashCredit: 0 };
  for (const row of rows) {
    totals.goldDebit += row.gold.debit;
    totals.goldCredit += row.gold.credit;
    totals.cashDebit += row.cash.debit;
    totals.cashCredit += row.cash.credit;
  }
  const present = (v: unknown) => v !== undefined && v !== null;
  const closingGold = present(r.closing_gold) ? figure(r.closing_gold) : gold;
  const closingCash = present(r.closing_cash) ? figure(r.closing_cash) : cash;
  const opening = { gold: negated(figure(r.opening_gold)), cash: negated(figure(r.opening_cash)) };
  const closing = { gold: negated(closingGold), cash: negated(closingCash) };
  const showCash =
    rows.some((row) => row.cash.debit !== 0 || row.cash.credit !== 0) || Math.abs(opening.cash) > THRESHOLD || Math.abs(closing.cash) > THRESHOLD;
  return { rows, opening, closing, totals, showCash };
}

// ---- Income and expense ----

export interface IncomeExpenseRow {
  accountCode: string;
  accountName: string;
  accountType: 'INCOME' | 'EXPENSE';
  unit: string;
  shown: number;
}

export interface UnitRollUp {
  unit: string;
  income: number;
  expense: number;
  net: number;
}

export interface IncomeExpenseView {
  rows: IncomeExpenseRow[];
  income: IncomeExpenseRow[];
  recovery: IncomeExpenseRow[];
  expense: IncomeExpenseRow[];
  rollUps: UnitRollUp[];
  incomeSubtotals: UnitRollUp[];
  expenseSubtotals: UnitRollUp[];
}

const RECOVERY_CODES = new Set(['7010', '7020']);

export function incomeExpenseOf(rows: unknown): IncomeExpenseView {
  const all = list(rows)
    .filter((r) => r.account_type === 'INCOME' || r.account_type === 'EXPENSE')
    .map(
      (r): IncomeExpenseRow => ({
        accountCode: String(r.account_code ?? ''),
        accountName: String(r.account_name ?? ''),
        accountType: r.account_type as 'INCOME' | 'EXPENSE',
        unit: String(r.unit ?? ''),
        shown: r.account_type === 'INCOME' ? negated(figure(r.balance)) : figure(r.balance),
      }),
    )
    // A stable sort keeps the service's order within a unit.
    .sort((a, b) => compareBalanceUnits(a.unit, b.unit));
  const rollUps: UnitRollUp[] = [];
  for (const row of all) {
    let r = rollUps.find((u) => u.unit === row.unit);
    if (!r) rollUps.push((r = { unit: row.unit, income: 0, expense: 0, net: 0 }));
    if (row.accountType === 'INCOME') r.income += row.shown;
    else r.expense += row.shown;
    r.net = r.income - r.expense;
  }
  return {
    rows: all,
    income: all.filter((r) => r.accountType === 'INCOME' && !RECOVERY_CODES.has(r.accountCode)),
    recovery: all.filter((r) => r.accountType === 'INCOME' && RECOVERY_CODES.has(r.accountCode)),
    expense: all.filter((r) => r.accountType === 'EXPENSE'),
    rollUps,
    incomeSubtotals: rollUps.filter((u) => u.income > 0),
    expenseSubtotals: rollUps.filter((u) => u.expense > 0),
  };
}

// ---- Trade summary of an account ----

export interface TradeSummary {
  headline: { value: number; isFlow: boolean };
  net: { net: number; received: number; given: number };
  profit: { value: number; profit: number; loss: number; seenAs: 'transferred' | 'received' };
  exLabor: { receivable: number; payable: number; net: number };
}

/** `flow` is the account's flow figure, `balance` its balance; both may be missing. */
export function tradeSummaryOf(accountType: string, summary: unknown, flow: unknown, balance: unknown): TradeSummary {
  const s = rec(summary);
  const intercompany = accountType === 'BRANCH' || accountType === 'HEADQUARTERS';
  const headquarters = accountType === 'HEADQUARTERS';
  return {
    headline: intercompany ? { value: figure(flow), isFlow: true } : { value: figure(balance), isFlow: false },
    net: { net: figure(s.net), received: figure(s.total_in), given: figure(s.total_out) },
    profit: {
      value: figure(s.profit) - figure(s.loss),
      profit: figure(s.profit),
      loss: figure(s.loss),
      seenAs: headquarters ? 'transferred' : 'received',
    },
    exLabor: {
      receivable: figure(s.total_receivable_gold_ex_labor),
      payable: figure(s.total_payable_gold_ex_labor),
      net: figure(s.net_gold_ex_labor),
    },
  };
}
