// The plain data the statement document draws: every text made here, on the page, so that the
// document can render in a worker.
import type { StatementView } from '../../../domain/ledger';
import { formatGrams, formatNumber } from '../../../domain/numberFormat';
import type { Translator } from '../../../domain/translationKeys';
import type { PdfMark, StatementPdfData } from '../../../pdf/StatementPdfDocument';
import { balanceCell, balanceSide, type StatementCellRow, type StatementColumn } from './statement';

export interface FinenessEntry {
  millesimal: number;
  raw_in: number;
  pure_in: number;
  raw_out: number;
  pure_out: number;
}

/** The fineness list of the answer, numbers read leniently. */
export function finenessOf(record: unknown): FinenessEntry[] {
  const list = (record as { millesimals?: unknown } | null)?.millesimals;
  if (!Array.isArray(list)) return [];
  const n = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : Number(v) || 0);
  return list.map((m: Record<string, unknown>) => ({
    millesimal: n(m.millesimal),
    raw_in: n(m.raw_in),
    pure_in: n(m.pure_in),
    raw_out: n(m.raw_out),
    pure_out: n(m.pure_out),
  }));
}

/** "Miktar 5,00 gr · Has 4,00 gr" for one side, when either is above 0. */
export function finenessLine(raw: number, pure: number, t: Translator): string | undefined {
  if (raw <= 0 && pure <= 0) return undefined;
  return t.t('reports:amountAndFine', { raw: formatGrams(raw), pure: formatGrams(pure) });
}

export interface StatementPdfInput {
  view: StatementView;
  columns: readonly StatementColumn[];
  rows: readonly StatementCellRow[];
  fineness: readonly FinenessEntry[];
  accountName: string;
  accountTypeLabel: string | null;
  companyName: string;
  productName: string;
  periodLabel: string;
  generatedAt: string;
  mark: PdfMark;
  t: Translator;
}

function sideBoxes(
  label: string,
  unit: string,
  opening: number,
  debit: number,
  credit: number,
  closing: number,
  t: Translator,
): StatementPdfData['summary'][number] {
  return [
    { label: `${label} · ${t.t('reports:openingBalance')}`, value: `${balanceCell(opening, t)} ${unit}` },
    { label: `+ ${t.t('reports:ledgerDebit')}`, value: formatNumber(debit, 2) },
    { label: `− ${t.t('reports:ledgerCredit')}`, value: formatNumber(credit, 2) },
    { label: `= ${t.t('reports:closingBalance')}`, value: `${balanceCell(closing, t)} ${unit}`, side: balanceSide(closing) },
  ];
}

export function statementPdfData(input: StatementPdfInput): StatementPdfData {
  const { view, t } = input;
  const summary = [
    sideBoxes(t.t('reports:ledgerGold'), 'gr', view.opening.gold, view.totals.goldDebit, view.totals.goldCredit, view.closing.gold, t),
  ];
  if (view.showCash) {
    summary.push(sideBoxes(t.t('reports:cashTl'), '₺', view.opening.cash, view.totals.cashDebit, view.totals.cashCredit, view.closing.cash, t));
  }
  return {
    mark: input.mark,
    productName: input.productName,
    title: t.t('reports:statementTitle', { name: input.accountName }),
    accountLine: input.accountTypeLabel ? `${input.accountName} · ${input.accountTypeLabel}` : input.accountName,
    companyName: input.companyName,
    periodLabel: input.periodLabel,
    statementWord: t.t('reports:statement'),
    footerLine: t.t('reports:pdfFooter'),
    generatedAt: input.generatedAt,
    pageWord: t.t('reports:page'),
    finenessHeading: t.t('reports:goldByMillesimalUpper'),
    emptyText: t.t('reports:noTxInPeriod'),
    columns: input.columns.map((c) => ({ key: c.key, label: t.t(c.labelKey), text: c.text })),
    rows: input.rows.map((r) => ({ kind: r.kind, cells: r.cells, goldSide: r.goldSide, cashSide: r.cashSide })),
    summary,
    fineness: input.fineness.map((f) => ({
      title: t.t('reports:millesimalN', { value: f.millesimal }),
      inLine: (() => {
        const line = finenessLine(f.raw_in, f.pure_in, t);
        return line ? `↑ ${line}` : undefined;
      })(),
      outLine: (() => {
        const line = finenessLine(f.raw_out, f.pure_out, t);
        return line ? `↓ ${line}` : undefined;
      })(),
    })),
    hasEntries: view.rows.length > 0,
  };
}
