// The summary card of an activity summary: its blocks in order, their rows with signs and the
// links of the customer rows to the transaction list of the range.
import { accountTypeLabel } from '../../../domain/accounts';
import { figure } from '../../../domain/ledger';
import { MINUS_SIGN, formatByUnit, formatGrams } from '../../../domain/numberFormat';
import { summaryCardLink } from '../../../domain/transactionFilter';
import type { Translator } from '../../../domain/translationKeys';
import { GOLD_GIVEN_TYPES, GOLD_RECEIVED_TYPES } from '../../../domain/txTypes';

type Rec = Record<string, unknown>;
const rec = (value: unknown): Rec => (value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Rec) : {});
const list = (value: unknown): Rec[] => (Array.isArray(value) ? value.map(rec) : []);
const text = (value: unknown): string => (typeof value === 'string' ? value : '');

export interface SummaryRow {
  label: string;
  value: string;
  /** How the value reads: gains green, losses red. */
  tone?: 'positive' | 'negative' | 'neutral';
  strong?: boolean;
  badge?: string;
  link?: { to: string; title: string };
}

export type SummaryBlockKind = 'profit' | 'positions' | 'customer' | 'expenses' | 'group' | 'topAccounts';

export interface SummaryBlock {
  kind: SummaryBlockKind;
  title: string;
  rows: SummaryRow[];
}

/** The range of the reports' summary tab; none for a notification's card. */
export interface SummaryRange {
  from?: string;
  to?: string;
  allTime: boolean;
}

export type SummaryKind = 'daily' | 'weekly';

/** The kind of a notification's summary payload; null when its `report` names no summary. */
export function summaryKindOf(payload: unknown): SummaryKind | null {
  const report = rec(payload).report;
  if (report === 'daily_transaction_summary') return 'daily';
  if (report === 'weekly_balance_snapshot') return 'weekly';
  return null;
}

function signed(value: number, unit = 'GOLD_HAS'): string {
  const sign = value >= 0 ? '+' : MINUS_SIGN;
  return `${sign}${formatByUnit(Math.abs(value), unit)}`;
}

function withSign(sign: '+' | '−', value: number): string {
  return `${sign === '−' ? MINUS_SIGN : '+'}${formatGrams(Math.abs(value))}`;
}

function tone(value: number): SummaryRow['tone'] {
  if (value > 0) return 'positive';
  if (value < 0) return 'negative';
  return 'neutral';
}

/** "Tüm Zamanlar", the service's label, or the label of the period. */
export function summaryPeriodLabel(report: Rec, t: Translator, range: SummaryRange | undefined, kind: SummaryKind): string {
  if (range?.allTime) return t.t('transaction:allTime');
  const given = text(report.period_label);
  if (given) return given;
  switch (report.period) {
    case 'day':
      return t.t('common:todaysActivity');
    case 'week':
      return t.t('common:thisWeeksActivity');
    case 'month':
      return t.t('common:thisMonthsActivity');
    case 'year':
      return t.t('common:thisYearsActivity');
    default:
      return kind === 'weekly' ? t.t('common:thisWeeksActivity') : t.t('common:daysActivity');
  }
}

function unitLabel(unit: string, t: Translator): string {
  if (unit === 'GOLD_HAS') return t.t('glossary:gold');
  if (unit === 'TRY') return t.t('reports:cashTry');
  return unit;
}

/** The blocks of the card, in order; a missing number counts as 0, a missing text as empty. */
export function summaryCardOf(summary: unknown, options: { t: Translator; range?: SummaryRange; kind?: SummaryKind }): SummaryBlock[] {
  const { t, range } = options;
  const r = rec(summary);
  const blocks: SummaryBlock[] = [];

  const profit = list(r.profit);
  if (profit.length > 0) {
    blocks.push({
      kind: 'profit',
      title: t.t('glossary:profitLoss'),
      rows: profit.map((p) => {
        const unit = text(p.unit);
        const net = figure(p.net);
        return { label: unitLabel(unit, t), value: signed(net, unit), tone: net >= 0 ? 'positive' : 'negative', strong: unit === 'GOLD_HAS' };
      }),
    });
  }

  if (typeof r.open_accounts === 'number') {
    const net = figure(r.net);
    blocks.push({
      kind: 'positions',
      title: t.t('notifications:openPositions'),
      rows: [
        { label: t.t('reports:openAccounts'), value: t.t('common:accountCount', { count: r.open_accounts }) },
        { label: t.t('notifications:totalReceivable'), value: formatGrams(figure(r.total_receivable)) },
        { label: t.t('notifications:totalPayable'), value: formatGrams(figure(r.total_payable)) },
        { label: t.t('common:net'), value: formatGrams(Math.abs(net)), strong: true, badge: net >= 0 ? t.t('glossary:creditor') : t.t('glossary:debtor') },
      ],
    });
  }

  const period = summaryPeriodLabel(r, t, range, options.kind ?? 'daily');
  const linked = (label: string, types: readonly string[], labor: boolean): SummaryRow['link'] =>
    range
      ? {
          to: summaryCardLink({ types, labor, from: range.from, to: range.to, allTime: range.allTime }),
          title: t.t('reports:openPeriodTransactions', { label }),
        }
      : undefined;
  const goldIn = figure(r.gold_in_grams);
  const goldOut = figure(r.gold_out_grams);
  const laborIn = figure(r.labor_income_grams);
  const laborOut = figure(r.labor_expense_grams);
  const customer: SummaryRow[] = [{ label: t.t('common:totalTransactions'), value: t.t('common:transactionCount', { count: figure(r.transaction_count) }) }];
  for (const [field, key] of [
    ['cash_transaction_count', 'glossary:cashTransaction'],
    ['forex_transaction_count', 'glossary:forexTransaction'],
    ['other_transaction_count', 'glossary:otherTransaction'],
  ] as const) {
    const count = figure(r[field]);
    if (count > 0) customer.push({ label: t.t(key), value: t.t('common:transactionCount', { count }) });
  }
  const goldReceived = t.t('glossary:goldReceived');
  const goldGiven = t.t('glossary:goldGiven');
  const laborReceived = t.t('glossary:laborReceived');
  const laborExpense = t.t('glossary:laborExpense');
  customer.push(
    { label: goldReceived, value: withSign('−', goldIn), tone: 'negative', link: linked(goldReceived, [...GOLD_RECEIVED_TYPES], false) },
    { label: goldGiven, value: withSign('+', goldOut), tone: 'positive', link: linked(goldGiven, [...GOLD_GIVEN_TYPES], false) },
    { label: t.t('glossary:netGold'), value: signed(goldOut - goldIn), tone: tone(goldOut - goldIn), strong: true },
    { label: laborReceived, value: withSign('+', laborIn), tone: 'positive', link: linked(laborReceived, [], true) },
    { label: laborExpense, value: withSign('−', laborOut), tone: 'negative', link: linked(laborExpense, [], true) },
    { label: t.t('glossary:netLabor'), value: signed(laborIn - laborOut), tone: tone(laborIn - laborOut), strong: true },
  );
  blocks.push({ kind: 'customer', title: t.t('reports:customerBlockTitle', { period }), rows: customer });

  const fireLoss = figure(r.expense_fire_loss_grams);
  const fireGain = figure(r.expense_fire_recovery_grams);
  const otherLoss = figure(r.expense_other_loss_grams);
  const otherGain = figure(r.expense_other_recovery_grams);
  const netExpense = fireGain + otherGain - fireLoss - otherLoss;
  blocks.push({
    kind: 'expenses',
    title: t.t('glossary:expenses'),
    rows: [
      { label: t.t('glossary:totalScrapLoss'), value: withSign('−', fireLoss), tone: 'negative' },
      { label: t.t('glossary:totalScrapGain'), value: withSign('+', fireGain), tone: 'positive' },
      { label: t.t('glossary:totalExpenseLoss'), value: withSign('−', otherLoss), tone: 'negative' },
      { label: t.t('glossary:totalExpenseGain'), value: withSign('+', otherGain), tone: 'positive' },
      { label: t.t('reports:netExpense'), value: signed(netExpense), tone: tone(netExpense), strong: true },
    ],
  });

  for (const g of list(r.groups)) {
    const gIn = figure(g.gold_in_grams);
    const gOut = figure(g.gold_out_grams);
    const rows: SummaryRow[] = [
      { label: t.t('common:totalTransactions'), value: t.t('common:transactionCount', { count: figure(g.transaction_count) }) },
      { label: goldReceived, value: withSign('−', gIn), tone: 'negative' },
      { label: goldGiven, value: withSign('+', gOut), tone: 'positive' },
      { label: t.t('glossary:netGold'), value: signed(gOut - gIn), tone: tone(gOut - gIn), strong: true },
    ];
    if (g.key === 'workshop') {
      rows.push(
        { label: t.t('glossary:scrapLoss'), value: withSign('−', figure(g.fire_loss_grams)), tone: 'negative' },
        { label: t.t('glossary:scrapGain'), value: withSign('−', figure(g.fire_recovery_grams)), tone: 'negative' },
      );
    }
    const branchProfit = figure(g.branch_profit_grams);
    if (branchProfit > 0) rows.push({ label: t.t('ledger:6030'), value: withSign('+', branchProfit), tone: 'positive' });
    const remitted = figure(g.profit_remitted_grams);
    if (remitted > 0) rows.push({ label: t.t('ledger:7030'), value: withSign('−', remitted), tone: 'negative' });
    blocks.push({ kind: 'group', title: text(g.label), rows });
  }

  const top = list(r.top_accounts);
  if (top.length > 0) {
    blocks.push({
      kind: 'topAccounts',
      title: t.t('notifications:topBalances'),
      rows: top.map((a) => {
        const balance = figure(a.balance);
        const name = text(a.account_name);
        const type = text(a.account_type);
        return {
          label: type ? `${name} · ${accountTypeLabel(type, t)}` : name,
          value: formatGrams(Math.abs(balance)),
          badge: balance < 0 ? t.t('glossary:debtor') : t.t('glossary:creditor'),
          tone: balance < 0 ? 'positive' : 'negative',
          link: { to: `/accounts/${encodeURIComponent(text(a.account_id) || String(a.account_id ?? ''))}`, title: t.t('reports:openAccountDetail', { name }) },
        };
      }),
    });
  }
  return blocks;
}
