/** A partner's transaction turned into the mirror entry on this side's account. */

const PAIRS: Array<[string, string]> = [
  ['GOLD_GIVEN', 'GOLD_RECEIVED'],
  ['GOLD_GIVEN_SCRAP', 'GOLD_RECEIVED_SCRAP'],
  ['GOLD_RETURN_GIVEN', 'GOLD_RETURN_RECEIVED'],
  ['CASH_GIVEN', 'CASH_RECEIVED'],
  ['FOREX_GIVEN', 'FOREX_RECEIVED'],
  ['INTERCOMPANY_TRANSFER_OUT', 'INTERCOMPANY_TRANSFER_IN'],
  ['INTERCOMPANY_PROFIT_OUT', 'INTERCOMPANY_PROFIT_IN'],
  ['INTERCOMPANY_LOSS_OUT', 'INTERCOMPANY_LOSS_IN'],
];
const MIRROR = new Map(PAIRS.flatMap(([a, b]) => [[a, b] as const, [b, a] as const]));

export interface MirrorRow {
  direction: 'IN';
  currency: 'USD';
  line_type?: string;
  product_name: string;
  description: string;
  weight_grams?: number | '';
  millesimal_fineness?: number | '';
  quantity?: number | '';
  labor_mode?: 'cm' | 'millesimal';
  labor_rate?: unknown;
  amount?: unknown;
  forex_currency?: unknown;
}

export interface MirroredEntry {
  accountId: string;
  txType: string;
  note: string;
  sourceCompany: string | null;
  rows: MirrorRow[];
}

const text = (v: unknown) => (typeof v === 'string' ? v.trim() : '');
/** 0 or missing becomes empty. */
const figure = (v: unknown): number | '' => {
  const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : NaN;
  return Number.isFinite(n) && n !== 0 ? n : '';
};

/** The words of a row's note, in the interface's language. */
export type NoteText = (key: 'notifications:sourceCompanyNotice' | 'notifications:connectionNotice', values?: { source: string }) => string;

export function mirroredPrefill(payload: Record<string, unknown> | null | undefined, accountId: string, t: NoteText): MirroredEntry | null {
  const sourceType = text(payload?.source_transaction_type);
  if (!payload || sourceType === '') return null;
  const txType = MIRROR.get(sourceType) ?? sourceType;
  const sourceCompany = text(payload.source_company_name) || null;
  const note = sourceCompany ? t('notifications:sourceCompanyNotice', { source: sourceCompany }) : t('notifications:connectionNotice');
  const lines = Array.isArray(payload.lines) ? payload.lines.filter((l): l is Record<string, unknown> => typeof l === 'object' && l !== null) : [];
  const rows = lines.map((line): MirrorRow => {
    const own = text(line.description);
    const row: MirrorRow = {
      direction: 'IN',
      currency: 'USD',
      line_type: text(line.line_type) || undefined,
      product_name: text(line.product_name),
      description: own ? `${own} — ${note}` : note,
    };
    if (line.line_type === 'GOLD') {
      row.weight_grams = figure(line.weight_grams);
      row.millesimal_fineness = figure(line.millesimal_fineness);
      row.quantity = figure(line.quantity);
      if (text(line.labor_type) !== '') {
        row.labor_mode = line.labor_type === 'cm' ? 'cm' : 'millesimal';
        row.labor_rate = line.labor_rate;
      }
    } else if (line.line_type === 'CASH') {
      row.amount = line.amount_tl ?? line.amount;
    } else if (line.line_type === 'FOREX') {
      row.forex_currency = line.forex_currency;
      row.amount = line.amount_forex ?? line.amount;
    }
    return row;
  });
  if (rows.length === 0) rows.push({ direction: 'IN', currency: 'USD', product_name: '', description: note });
  return { accountId, txType, note, sourceCompany, rows };
}
