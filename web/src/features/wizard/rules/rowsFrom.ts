// Rows for the wizard's grid from a saved transaction (editing), a workshop notification and a
// copied transaction.
import { Decimal, toDecimal } from '../../../domain/decimal';
import { rebuildConversion } from '../../../domain/txTypes';
import type { Amount, TransactionLine, TransactionRecord } from '../../../domain/transaction';
import { rowDescription } from './bulkRequest';
import { newEntryRow, newRowId, type EntryRow } from './entryRow';

/** A stored figure as a row's text ("" for none). */
function text(value: Amount | null | undefined): string {
  const d = toDecimal(value ?? null);
  return d === null ? '' : d.toFixed();
}

function twoDecimals(value: number | null): string {
  return value === null ? '' : new Decimal(value).toFixed(2);
}

function positive(value: Amount | null | undefined): boolean {
  const d = toDecimal(value ?? null);
  return d !== null && d.gt(0);
}

function linesOf(tx: TransactionRecord, type: TransactionLine['line_type']): TransactionLine[] {
  return tx.lines.filter((l) => l.line_type === type);
}

/** The labour accrual of a gold line, when it carries labour. */
function accrualOf(line: TransactionLine, accruals: readonly TransactionRecord[]): TransactionLine | null {
  for (const a of accruals) {
    if (a.parent_tx_line_id !== line.id) continue;
    const gold = a.lines.find((l) => l.line_type === 'GOLD');
    if (gold && positive(gold.pure_gold_grams)) return gold;
  }
  return null;
}

function withLabour(row: EntryRow, accrual: TransactionLine | null): EntryRow {
  if (!accrual) return row;
  if (accrual.labor_type === 'cm') return { ...row, laborMode: 'cm', laborValue: text(accrual.labor_rate) };
  return { ...row, laborMode: 'millesimal', laborValue: text(accrual.labor_rate) };
}

const PAIRED = new Set([
  'FOREX_TO_GOLD',
  'GOLD_TO_FOREX',
  'FOREX_TO_BASE',
  'FOREX_TO_TRY',
  'BASE_TO_FOREX',
  'TRY_TO_FOREX',
  'CASH_TO_GOLD',
  'GOLD_TO_CASH',
]);

/** The rows of a saved transaction, with its labour accruals, for editing it. */
export function rowsFromTransaction(tx: TransactionRecord, accruals: readonly TransactionRecord[] = tx.children ?? []): EntryRow[] {
  const accountId = tx.account_id ?? '';
  const base = (line: TransactionLine | undefined): EntryRow => ({
    ...newEntryRow(accountId, tx.type, newRowId()),
    direction: line?.direction ?? 'IN',
  });
  const gold = linesOf(tx, 'GOLD');
  const cash = linesOf(tx, 'CASH');
  const forex = linesOf(tx, 'FOREX');
  if (PAIRED.has(tx.type) && tx.lines.length > 0) {
    const count = Math.max(gold.length, cash.length, forex.length);
    const rows: EntryRow[] = [];
    for (let i = 0; i < count; i++) {
      const g = gold[i];
      const c = cash[i];
      const f = forex[i];
      const rebuilt = rebuildConversion(
        tx.type,
        tx.is_instant_conversion === true,
        tx.instant_conversion_rate,
        { pureGrams: g?.pure_gold_grams ?? g?.weight_grams, amountTl: c?.amount_tl, amountForex: f?.amount_forex },
        f?.forex_rate,
        tx.instant_conversion_source_amount,
      );
      const first = g ?? c ?? f;
      const rate = rebuilt.rate === null ? '' : new Decimal(rebuilt.rate).toFixed();
      const rateField = tx.type === 'CASH_TO_GOLD' || tx.type === 'GOLD_TO_CASH' ? 'goldRate' : 'forexRate';
      const row: EntryRow = {
        ...base(first),
        millesimal: '1000',
        weightGrams: twoDecimals(rebuilt.pureGrams),
        amountTl: twoDecimals(rebuilt.amountTl),
        amountForex: twoDecimals(rebuilt.amountForex),
        [rateField]: rate,
        currency: tx.instant_conversion_currency ?? f?.forex_currency ?? 'USD',
        // The first side that has them: a forex-and-cash row keeps its description on the
        // forex line only.
        productName: [g, c, f].find((l) => l?.product_name)?.product_name ?? '',
        description: [g, c, f].find((l) => l?.description)?.description ?? '',
        skipCounterLine: rebuilt.skipCounterLine,
      };
      rows.push(withoutNote(row, rebuilt.leftOutSide));
    }
    return rows;
  }
  if (gold.length > 0) {
    return gold.map((l, i) => {
      const row: EntryRow = {
        ...base(l),
        productName: l.product_name ?? '',
        millesimal: text(l.millesimal_fineness) || '916',
        weightGrams: text(l.weight_grams),
        quantity: l.quantity ? String(l.quantity) : '',
        description: l.description ?? '',
      };
      const spotCash = (tx.type === 'SPOT_BUY' || tx.type === 'SPOT_SELL') && i === 0 && positive(cash[0]?.amount_tl);
      return withLabour(spotCash ? { ...row, amountTl: text(cash[0]!.amount_tl) } : row, accrualOf(l, accruals));
    });
  }
  if (forex.length > 0) {
    return forex.map((l) => ({
      ...base(l),
      productName: l.product_name ?? '',
      currency: l.forex_currency ?? 'USD',
      amountForex: text(l.amount_forex),
      forexRate: text(l.forex_rate),
      description: l.description ?? '',
    }));
  }
  if (cash.length > 0) {
    return cash.map((l) => ({ ...base(l), productName: l.product_name ?? '', amountTl: text(l.amount_tl), description: l.description ?? '' }));
  }
  return [base(undefined)];
}

/**
 * The note a ticked cash-deal box wrote into the description, taken off again, so that saving the
 * edited row does not write it twice.
 */
function withoutNote(row: EntryRow, left: Parameters<typeof rowDescription>[1]): EntryRow {
  if (!left) return row;
  const own = rowDescription({ ...row, description: '' }, left);
  if (own === '' || !row.description.endsWith(own)) return row;
  const rest = row.description.slice(0, row.description.length - own.length);
  if (rest === '') return { ...row, description: '' };
  return rest.endsWith(' — ') ? { ...row, description: rest.slice(0, -3) } : row;
}

/** What the workshop screen hands over with a notification. */
export interface WorkshopNotice {
  productName?: string | null;
  weightGrams?: Amount | null;
  millesimal?: Amount | null;
  quantity?: Amount | null;
  weekNumber?: number | null;
  weekYear?: number | null;
  movements?: ReadonlyArray<{
    product_name?: string | null;
    weight_grams?: Amount | null;
    millesimal_fineness?: Amount | null;
    quantity?: Amount | null;
  }> | null;
}

export function rowsFromWorkshopNotice(accountId: string, type: string, notice: WorkshopNotice): EntryRow[] {
  const description =
    notice.weekNumber && notice.weekYear ? `Atölye bildirimi H${notice.weekNumber}/${notice.weekYear}` : 'Atölye bildirimi';
  const row = (product: string | null | undefined, weight: Amount | null | undefined, millesimal: Amount | null | undefined, quantity: Amount | null | undefined): EntryRow => ({
    ...newEntryRow(accountId, type),
    productName: product ?? '',
    weightGrams: positive(weight) ? text(weight) : '',
    millesimal: positive(millesimal) ? text(millesimal) : '750',
    quantity: text(quantity),
    description,
  });
  const movements = notice.movements ?? [];
  if (movements.length > 0) return movements.map((m) => row(m.product_name, m.weight_grams, m.millesimal_fineness, m.quantity));
  return [row(notice.productName, notice.weightGrams, notice.millesimal, notice.quantity)];
}

/** "18.12.2026": the day of an instant in the company's zone. */
function shortDate(instant: string, timeZone: string): string {
  return new Intl.DateTimeFormat('tr-TR', { day: '2-digit', month: '2-digit', year: 'numeric', timeZone }).format(new Date(instant));
}

/** Rows of a saved transaction copied to another account, each noting where it came from. */
export function rowsFromCopiedTransaction(
  source: TransactionRecord,
  targetAccountId: string,
  type: string,
  sourceAccountName: string,
  timeZone: string,
): EntryRow[] {
  const document = source.document_no ? `#${source.document_no}` : 'Belgesiz';
  const note = `Kaynak: ${sourceAccountName} - ${document} - ${shortDate(source.created_at, timeZone)}`;
  const described = (line: TransactionLine | null): string => {
    const own = line?.description ?? '';
    return own === '' ? note : `${own} | ${note}`;
  };
  const accruals = source.children ?? [];
  const row = (line: TransactionLine): EntryRow => ({
    ...newEntryRow(targetAccountId, type),
    direction: line.direction,
    productName: line.product_name ?? '',
    description: described(line),
  });
  const rows: EntryRow[] = [
    ...linesOf(source, 'GOLD').map((l) => {
      const accrual = accruals.find((a) => a.parent_tx_line_id === l.id)?.lines.find((x) => x.line_type === 'GOLD') ?? null;
      const r: EntryRow = {
        ...row(l),
        millesimal: text(l.millesimal_fineness) || '750',
        weightGrams: text(l.weight_grams),
        quantity: l.quantity ? String(l.quantity) : '',
      };
      return withLabour(r, accrual);
    }),
    ...linesOf(source, 'CASH').map((l) => ({ ...row(l), amountTl: text(l.amount_tl) })),
    ...linesOf(source, 'FOREX').map((l) => ({
      ...row(l),
      currency: l.forex_currency ?? 'USD',
      amountForex: text(l.amount_forex),
      forexRate: text(l.forex_rate),
    })),
  ];
  return rows.length > 0 ? rows : [{ ...newEntryRow(targetAccountId, type), description: note }];
}
