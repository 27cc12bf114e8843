// The account statement's columns, cell texts, period and file name: what the screen, the PDF and
// the Drive export share.
import type { StatementRow, StatementView } from '../../../domain/ledger';
import { formatNumber } from '../../../domain/numberFormat';
import type { Translator } from '../../../domain/translationKeys';

const THRESHOLD = 0.005;
const DAY_MS = 86_400_000;

/** The longest range a statement may list, in days. */
export const MAX_STATEMENT_DAYS = 185;

export type StatementColumnKey =
  | 'date'
  | 'document'
  | 'kind'
  | 'detail'
  | 'amount'
  | 'goldDebit'
  | 'goldCredit'
  | 'goldBalance'
  | 'cashDebit'
  | 'cashCredit'
  | 'cashBalance';

export interface StatementColumn {
  key: StatementColumnKey;
  labelKey: string;
  /** Left-aligned text; the rest are numbers. */
  text: boolean;
}

const GOLD_COLUMNS: readonly StatementColumn[] = [
  { key: 'date', labelKey: 'transaction:dateTime', text: true },
  { key: 'document', labelKey: 'reports:document', text: true },
  { key: 'kind', labelKey: 'glossary:transaction', text: true },
  { key: 'detail', labelKey: 'common:description', text: true },
  { key: 'amount', labelKey: 'reports:amountGrams', text: false },
  { key: 'goldDebit', labelKey: 'reports:goldDebit', text: false },
  { key: 'goldCredit', labelKey: 'reports:goldCredit', text: false },
  { key: 'goldBalance', labelKey: 'reports:fineBalance', text: false },
];

const CASH_COLUMNS: readonly StatementColumn[] = [
  { key: 'cashDebit', labelKey: 'reports:cashDebit', text: false },
  { key: 'cashCredit', labelKey: 'reports:cashCredit', text: false },
  { key: 'cashBalance', labelKey: 'reports:cashBalance', text: false },
];

export function statementColumns(showCash: boolean): StatementColumn[] {
  return showCash ? [...GOLD_COLUMNS, ...CASH_COLUMNS] : [...GOLD_COLUMNS];
}

export type BalanceSide = 'debtor' | 'creditor' | 'settled';

export function balanceSide(value: number): BalanceSide {
  if (value > THRESHOLD) return 'debtor';
  if (value < -THRESHOLD) return 'creditor';
  return 'settled';
}

/** "12,34 (B)", "5,00 (A)", or "0,00" for a settled balance. */
export function balanceCell(value: number, t: Translator): string {
  const side = balanceSide(value);
  if (side === 'settled') return formatNumber(0, 2);
  const short = side === 'debtor' ? t.t('reports:debtorShort') : t.t('reports:creditorShort');
  return `${formatNumber(Math.abs(value), 2)} (${short})`;
}

export type StatementRowKind = 'opening' | 'entry' | 'closing';

export interface StatementCellRow {
  kind: StatementRowKind;
  cells: Record<StatementColumnKey, string>;
  /** The side of each balance, for colouring. */
  goldSide: BalanceSide;
  cashSide: BalanceSide;
}

function two(n: number): string {
  return String(n).padStart(2, '0');
}

// Making a formatter costs far more than using one; a statement formats thousands of times.
const formatters = new Map<string, Intl.DateTimeFormat>();

function formatterOf(timeZone: string | undefined): Intl.DateTimeFormat {
  const key = timeZone ?? '';
  let f = formatters.get(key);
  if (!f) {
    f = new Intl.DateTimeFormat('en-GB', {
      timeZone,
      year: 'numeric',
      month: '2-digit',
      day: '2-digit',
      hour: '2-digit',
      minute: '2-digit',
      second: '2-digit',
      hourCycle: 'h23',
    });
    formatters.set(key, f);
  }
  return f;
}

/** DD/MM/YYYY HH:MM:SS in the given zone (the device's unless told). */
export function statementDateTime(iso: string, timeZone?: string): string {
  const date = new Date(iso);
  if (Number.isNaN(date.getTime())) return '';
  const parts = formatterOf(timeZone).formatToParts(date);
  const part = (type: Intl.DateTimeFormatPartTypes) => parts.find((p) => p.type === type)?.value ?? '';
  return `${part('day')}/${part('month')}/${part('year')} ${part('hour')}:${part('minute')}:${part('second')}`;
}

/** Empty while the labour is below 0.005 grams; else "{{fine}} has + {{labor}} işçilik". */
export function statementDetail(row: Pick<StatementRow, 'fine' | 'labor'>, t: Translator): string {
  if (Math.abs(row.labor) < THRESHOLD) return '';
  return t.t('reports:fineLaborParts', {
    fine: formatNumber(Math.abs(row.fine), 2),
    labor: formatNumber(Math.abs(row.labor), 2),
  });
}

function positive(value: number): string {
  return value > 0 ? formatNumber(value, 2) : '';
}

function empty(): Record<StatementColumnKey, string> {
  return {
    date: '',
    document: '',
    kind: '',
    detail: '',
    amount: '',
    goldDebit: '',
    goldCredit: '',
    goldBalance: '',
    cashDebit: '',
    cashCredit: '',
    cashBalance: '',
  };
}

export interface StatementCellOptions {
  translator: Translator;
  /** The label of a transaction type (the code when there is none). */
  typeLabel: (code: string) => string;
  timeZone?: string;
}

/** The opening row, the entries oldest first and the closing row, one text per column. */
export function statementCells(view: StatementView, options: StatementCellOptions): StatementCellRow[] {
  const t = options.translator;
  const edge = (kind: 'opening' | 'closing', gold: number, cash: number): StatementCellRow => ({
    kind,
    cells: {
      ...empty(),
      kind: t.t(kind === 'opening' ? 'reports:openingBalance' : 'reports:closingBalance'),
      goldBalance: balanceCell(gold, t),
      cashBalance: balanceCell(cash, t),
    },
    goldSide: balanceSide(gold),
    cashSide: balanceSide(cash),
  });
  const entries = view.rows.map(
    (row): StatementCellRow => ({
      kind: 'entry',
      cells: {
        date: statementDateTime(row.createdAt, options.timeZone),
        document: row.documentNo === null || row.documentNo === undefined || row.documentNo === '' ? '' : `#${String(row.documentNo)}`,
        kind: options.typeLabel(row.type),
        detail: statementDetail(row, t),
        amount: positive(row.rawWeight),
        goldDebit: positive(row.gold.debit),
        goldCredit: positive(row.gold.credit),
        goldBalance: balanceCell(row.gold.balance, t),
        cashDebit: positive(row.cash.debit),
        cashCredit: positive(row.cash.credit),
        cashBalance: balanceCell(row.cash.balance, t),
      },
      goldSide: balanceSide(row.gold.balance),
      cashSide: balanceSide(row.cash.balance),
    }),
  );
  return [edge('opening', view.opening.gold, view.opening.cash), ...entries, edge('closing', view.closing.gold, view.closing.cash)];
}

/** The same cells, made a slice at a time so that a long statement never holds the page. */
export async function statementCellsInSlices(view: StatementView, options: StatementCellOptions, slice = 250): Promise<StatementCellRow[]> {
  const rows: StatementCellRow[] = [];
  for (let start = 0; start < view.rows.length || start === 0; start += slice) {
    const part = statementCells({ ...view, rows: view.rows.slice(start, start + slice) }, options);
    // Each slice comes framed by the opening and closing rows; keep the frame once.
    if (start === 0) rows.push(part[0]!);
    rows.push(...part.slice(1, -1));
    if (start + slice >= view.rows.length) rows.push(part.at(-1)!);
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
  return rows;
}

/** The rows of the cells in the order of the columns: what the Drive export sends. */
export function statementSheetRows(rows: readonly StatementCellRow[], columns: readonly StatementColumn[]): string[][] {
  return rows.map((r) => columns.map((c) => r.cells[c.key]));
}

// ---- the period ----

/** Local midnight of the day of `date`. */
function midnight(date: Date): Date {
  return new Date(date.getFullYear(), date.getMonth(), date.getDate());
}

/** The default range: seven days back to today, both local midnights. */
export function defaultStatementRange(now: Date): { from: Date; to: Date } {
  const today = midnight(now);
  return { from: new Date(today.getFullYear(), today.getMonth(), today.getDate() - 7), to: today };
}

/** Days in the range, both ends counted; a daylight-saving hour is rounded away. */
export function statementRangeDays(from: Date, to: Date): number {
  return Math.round((midnight(to).getTime() - midnight(from).getTime()) / DAY_MS) + 1;
}

export function statementRangeTooLong(from: Date, to: Date | undefined): boolean {
  return statementRangeDays(from, to ?? from) > MAX_STATEMENT_DAYS;
}

/** The start of the first day and 23:59:59.999 of the last, local time, as UTC instants. */
export function statementBounds(from: Date, to: Date | undefined): { from_date: string; to_date: string } {
  const last = to ?? from;
  return {
    from_date: midnight(from).toISOString(),
    to_date: new Date(last.getFullYear(), last.getMonth(), last.getDate(), 23, 59, 59, 999).toISOString(),
  };
}

// ---- the PDF's texts ----

// Characters no file system takes in a name, the separators first.
const UNSAFE_IN_NAME = /[/\\:*?"<>|]/g;

function withoutControls(text: string): string {
  return Array.from(text, (c) => (c.charCodeAt(0) < 0x20 || c.charCodeAt(0) === 0x7f ? '-' : c)).join('');
}
const MAX_NAME_LENGTH = 120;

/** The account's name made safe for a file name: separators and control characters become "-". */
export function fileSafeName(name: string): string {
  const cleaned = withoutControls(name.replace(UNSAFE_IN_NAME, '-')).replace(/ +/g, ' ').trim();
  const cut = Array.from(cleaned).slice(0, MAX_NAME_LENGTH).join('').trim();
  return cut === '' ? '-' : cut;
}

/** "Ekstre-<name>-YYYY-MM-DD.pdf", the date being today's in UTC. */
export function statementFileName(accountName: string, now: Date): string {
  return `Ekstre-${fileSafeName(accountName)}-${now.toISOString().slice(0, 10)}.pdf`;
}

function dayAndMonth(date: Date, locale: string): string {
  return `${two(date.getDate())} ${new Intl.DateTimeFormat(locale, { month: 'short' }).format(date)}`;
}

/** "05 Mar — 12 Mar"; "Başlangıç" or "Bugün" for a missing end; "Tüm dönem" with no range. */
export function statementPeriodLabel(range: { from?: Date; to?: Date } | undefined, locale: string, t: Translator): string {
  if (!range || (!range.from && !range.to)) return t.t('common:allTime');
  const start = range.from ? dayAndMonth(range.from, locale) : t.t('common:start');
  const end = range.to ? dayAndMonth(range.to, locale) : t.t('common:today');
  return `${start} — ${end}`;
}

/** Day, short month, hours and minutes. */
export function generationTime(now: Date, locale: string): string {
  return `${dayAndMonth(now, locale)} ${two(now.getHours())}:${two(now.getMinutes())}`;
}

// ---- the page-wide Enter ----

const ENTER_REFUSING_ROLES = '[role="dialog"],[role="alertdialog"],[role="listbox"],[role="menu"],[cmdk-root]';

/** Whether Enter pressed with `target` focused lists the statement. */
export function enterListsStatement(target: Element | null): boolean {
  if (!target || target === target.ownerDocument?.body) return true;
  if (target.closest(ENTER_REFUSING_ROLES)) return false;
  if (target.getAttribute('aria-expanded') === 'true') return false;
  const role = target.getAttribute('role');
  const tag = target.tagName.toLowerCase();
  if (tag === 'button' || role === 'button' || role === 'radio') {
    if (role === 'combobox') return true;
    if (role === 'radio' && target.getAttribute('aria-checked') === 'true') return true;
    return false;
  }
  if (tag === 'a' || tag === 'textarea' || tag === 'select') return false;
  if (target instanceof HTMLElement && target.isContentEditable) return false;
  if (target.getAttribute('contenteditable') === 'true') return false;
  return true;
}
