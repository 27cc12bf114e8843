// The profit-and-loss tab's labels, card figures and Drive sheet.
import type { IncomeExpenseRow } from '../../../domain/ledger';
import { formatByUnit } from '../../../domain/numberFormat';
import type { Translator } from '../../../domain/translationKeys';

const SIDE_LABELS: Readonly<Record<string, { income: string; expense: string }>> = {
  '6010': { income: 'glossary:laborReceived', expense: 'glossary:laborGiven' },
  '7010': { income: 'glossary:scrapGain', expense: 'glossary:scrapLoss' },
  '7020': { income: 'glossary:expenseGain', expense: 'glossary:expenseLoss' },
};

/** Labour and scrap codes read by their side; others by their ledger text, else the name. */
export function incomeExpenseLabel(row: Pick<IncomeExpenseRow, 'accountCode' | 'accountName' | 'accountType'>, t: Translator): string {
  const sides = SIDE_LABELS[row.accountCode];
  if (sides) return t.t(row.accountType === 'INCOME' ? sides.income : sides.expense);
  const key = `ledger:${row.accountCode}`;
  return t.exists(key) ? t.t(key) : row.accountName;
}

/** "Altın", "Nakit ₺", else the unit's code. */
export function unitLabel(unit: string, t: Translator): string {
  if (unit === 'GOLD_HAS') return t.t('glossary:gold');
  if (unit === 'TRY') return t.t('reports:cashTry');
  return unit;
}

/** The green part of a unit's bar: income over income and expense, half when both are 0. */
export function incomeShare(income: number, expense: number): number {
  const total = income + expense;
  return total === 0 ? 0.5 : income / total;
}

export function profitLossSheet(rows: readonly IncomeExpenseRow[], t: Translator): { headers: string[]; rows: string[][] } {
  return {
    headers: [t.t('reports:accountCode'), t.t('reports:accountName'), t.t('reports:kind'), t.t('reports:unit'), t.t('reports:amount')],
    rows: rows.map((r) => [
      r.accountCode,
      r.accountName,
      r.accountType === 'INCOME' ? t.t('glossary:income') : t.t('glossary:expense'),
      r.unit,
      formatByUnit(r.shown, r.unit),
    ]),
  };
}
