// The workshop screens' rules: which workshop and week to show, the figures of a week, the scrap
// gauge, and what a selection of movements posts to an account.
import { type CalendarDate, addDays, calendarDateOf } from '../../../domain/calendarDate';
import { Decimal, readDecimalOrZero, roundHalfUp, toDecimal } from '../../../domain/decimal';
import { type IsoWeek, isoWeekOf, mondayOfWeek } from '../../../domain/isoWeek';
import type { Movement, MovementType, WeeklyBalance, Workshop } from '../../../domain/records';

export const WORKSHOP_TYPES = ['CASTING', 'POLISHING', 'SMELTING', 'BLASTING', 'GROUND_FIRE', 'ENGRAVING', 'MOLDING', 'NEEDLE', 'GILDING', 'CUSTOM'] as const;

const collator = new Intl.Collator('tr', { sensitivity: 'base' });

/** Names in Turkish alphabetical order (Ç after C, İ after I). */
export function byTurkishName<T extends { name: string }>(items: readonly T[]): T[] {
  return [...items].sort((a, b) => collator.compare(a.name, b.name));
}

/** The workshop /workshops opens: the first active one in Turkish order. */
export function firstWorkshop(workshops: readonly Workshop[]): Workshop | null {
  return byTurkishName(workshops.filter((w) => w.is_active !== false))[0] ?? null;
}

export const weekId = (w: IsoWeek): string => `${w.year}-${w.week}`;
export const balanceWeekId = (b: Pick<WeeklyBalance, 'week_number' | 'week_year'>): string => `${b.week_year}-${b.week_number}`;

const isCurrent = (b: WeeklyBalance, current: IsoWeek) => b.week_number === current.week && b.week_year === current.year;

/** The current week's balance, else the latest by year and week, else none. */
export function defaultBalance(balances: readonly WeeklyBalance[], current: IsoWeek): WeeklyBalance | null {
  const now = balances.find((b) => isCurrent(b, current));
  if (now) return now;
  let latest: WeeklyBalance | null = null;
  for (const b of balances) {
    if (!latest || b.week_year > latest.week_year || (b.week_year === latest.week_year && b.week_number > latest.week_number)) latest = b;
  }
  return latest;
}

const FIGURES = ['carry_forward_pure_grams', 'given_pure_grams', 'received_pure_grams', 'fire_loss_grams', 'remaining_pure_grams'] as const;
const hasFigure = (b: WeeklyBalance) => FIGURES.some((f) => !readDecimalOrZero(b[f]).isZero());

/**
 * The balance a card shows: the current week when it holds a figure, else the current week, else
 * the first with a figure, else the default balance.
 */
export function shownBalance(balances: readonly WeeklyBalance[], current: IsoWeek): WeeklyBalance | null {
  const now = balances.find((b) => isCurrent(b, current));
  if (now && hasFigure(now)) return now;
  if (now) return now;
  return balances.find(hasFigure) ?? defaultBalance(balances, current);
}

/** A card's grams: two decimals after a point, no grouping, "g" directly after (97.66g). */
export function cardGrams(value: unknown): string {
  return `${roundHalfUp(readDecimalOrZero(value as string), 2).toFixed(2)}g`;
}

/** A figure with two decimals after a point and no grouping (the rate and the threshold). */
export function plain2(value: unknown): string {
  return roundHalfUp(readDecimalOrZero(value as string), 2).toFixed(2);
}

/** What the workshop gave back as product: received − scrap, rounded to two decimals. */
export function givenOut(b: Pick<WeeklyBalance, 'received_pure_grams' | 'fire_loss_grams'> | null): number {
  if (!b) return 0;
  return roundHalfUp(readDecimalOrZero(b.received_pure_grams).minus(readDecimalOrZero(b.fire_loss_grams)), 2).toNumber();
}

export function exceedsThreshold(rate: unknown, threshold: unknown): boolean {
  const t = toDecimal(threshold as string);
  return t !== null && readDecimalOrZero(rate as string).gt(t);
}

export type GaugeZone = 'normal' | 'warning' | 'critical';

export interface Gauge {
  zone: GaugeZone;
  /** The marker's place on the bar, 0 to 100; null when the bar is empty. */
  markerPct: number | null;
  /** 0, 0.7 t, t and 1.5 t. */
  marks: number[];
  end: number;
}

/** The scrap gauge of a rate against threshold t: the bar runs to 1.5 t. */
export function gauge(rate: number, threshold: number): Gauge {
  const t = Math.max(0, threshold);
  // Compared as decimals: 0.7 × 3 in floating point lies just below 2.1.
  const r = new Decimal(rate);
  const zone: GaugeZone = r.gt(t) ? 'critical' : r.gt(new Decimal(t).times('0.7')) ? 'warning' : 'normal';
  const end = 1.5 * t;
  const marks = [0, 0.7 * t, t, end];
  if (t === 0) return { zone, markerPct: null, marks, end };
  return { zone, markerPct: Math.min(100, Math.max(0, (rate / end) * 100)), marks, end };
}

/** A gauge mark with one decimal (4.5 for a threshold of 3). */
export const markText = (n: number): string => (Math.round(n * 10) / 10).toFixed(1);

export interface WeekRange {
  start: CalendarDate;
  end: CalendarDate;
}

/** The Monday and the Sunday of an ISO week. */
export function weekRange(week: number, year: number): WeekRange {
  const start = mondayOfWeek({ week, year });
  return { start, end: addDays(start, 6) };
}

const asDate = (d: CalendarDate) => new Date(Date.UTC(d.year, d.month - 1, d.day, 12));

function monthName(d: CalendarDate, locale: string, style: 'short' | 'long'): string {
  return new Intl.DateTimeFormat(locale, { month: style, timeZone: 'UTC' }).format(asDate(d));
}

/** "30 Ara – 5 Oca": day and short month of each end. */
export function shortRange(r: WeekRange, locale: string): string {
  return `${r.start.day} ${monthName(r.start, locale, 'short')} – ${r.end.day} ${monthName(r.end, locale, 'short')}`;
}

/** "3 - 9 Mart 2025" within a month, "30 Aralık - 5 Ocak 2025" across months. */
export function longRange(r: WeekRange, locale: string): string {
  const endText = `${r.end.day} ${monthName(r.end, locale, 'long')} ${r.end.year}`;
  if (r.start.month === r.end.month && r.start.year === r.end.year) return `${r.start.day} - ${endText}`;
  return `${r.start.day} ${monthName(r.start, locale, 'long')} - ${endText}`;
}

/** The week picker's label: the long range, " / ", the week number and ".Hafta". */
export function weekOptionLabel(b: Pick<WeeklyBalance, 'week_number' | 'week_year'>, locale: string, suffix: string): string {
  return `${longRange(weekRange(b.week_number, b.week_year), locale)} / ${b.week_number}${suffix}`;
}

/** The distinct weeks of the balances, in the service's order. */
export function weekOptions(balances: readonly WeeklyBalance[]): WeeklyBalance[] {
  const seen = new Set<string>();
  return balances.filter((b) => {
    const id = balanceWeekId(b);
    if (seen.has(id)) return false;
    seen.add(id);
    return true;
  });
}

export function currentWeek(now: Date | number, timeZone: string): IsoWeek {
  return isoWeekOf(calendarDateOf(now, timeZone));
}

/** A movement's fine grams: its own figure, else weight × fineness / 1000. */
export function movementFine(m: Pick<Movement, 'pure_gold_grams' | 'weight_grams' | 'millesimal_fineness'>): Decimal {
  const fine = toDecimal(m.pure_gold_grams);
  if (fine !== null) return fine;
  const w = toDecimal(m.weight_grams);
  const f = toDecimal(m.millesimal_fineness);
  return w !== null && f !== null ? w.times(f).div(1000) : new Decimal(0);
}

export const IN_TYPES: ReadonlySet<MovementType> = new Set(['DEPOSIT', 'CARRY_FORWARD']);

export interface TableTotals {
  fine: Decimal;
  gross: Decimal;
  count: number;
}

export function tableTotals(rows: readonly Movement[]): TableTotals {
  return rows.reduce(
    (t, m) => ({ fine: t.fine.plus(movementFine(m)), gross: t.gross.plus(readDecimalOrZero(m.weight_grams)), count: t.count + 1 }),
    { fine: new Decimal(0), gross: new Decimal(0), count: 0 },
  );
}

export type SortKey = 'date' | 'product' | 'weight' | 'fineness' | 'fine';

/** Rows sorted on a column; the date (oldest first) breaks ties. */
export function sortMovements(rows: readonly Movement[], key: SortKey, descending: boolean): Movement[] {
  const value = (m: Movement): number | string => {
    switch (key) {
      case 'product':
        return m.product_name ?? '';
      case 'weight':
        return readDecimalOrZero(m.weight_grams).toNumber();
      case 'fineness':
        return readDecimalOrZero(m.millesimal_fineness).toNumber();
      case 'fine':
        return movementFine(m).toNumber();
      default:
        return m.created_at;
    }
  };
  const sign = descending ? -1 : 1;
  return [...rows].sort((a, b) => {
    const va = value(a);
    const vb = value(b);
    const c = typeof va === 'string' ? (key === 'product' ? collator.compare(va, vb as string) : va < (vb as string) ? -1 : va > (vb as string) ? 1 : 0) : va - (vb as number);
    return sign * c || (a.created_at < b.created_at ? -1 : a.created_at > b.created_at ? 1 : 0);
  });
}

const POSTING_TYPE: Partial<Record<MovementType, string>> = {
  DEPOSIT: 'GOLD_GIVEN',
  OUTPUT: 'GOLD_RECEIVED',
  FIRE_LOSS: 'WORKSHOP_FIRE_LOSS',
};

/** A carry-over is the craftsman's count, never posted. */
export const isPostable = (m: Pick<Movement, 'type'>): boolean => m.type !== 'CARRY_FORWARD';

/** The one transaction type a selection posts as, or null when it mixes kinds. */
export function postingType(selected: readonly Pick<Movement, 'type'>[]): string | null {
  const types = new Set(selected.map((m) => POSTING_TYPE[m.type] ?? null));
  if (types.size !== 1 || types.has(null)) return null;
  return [...types][0] ?? null;
}

export function postingDirection(txType: string): 'IN' | 'OUT' {
  return txType === 'GOLD_GIVEN' || txType === 'WORKSHOP_FIRE_LOSS' ? 'OUT' : 'IN';
}

export interface PostingRow {
  direction: 'IN' | 'OUT';
  productName: string;
  millesimal: string;
  weightGrams: string;
  quantity: string;
  description: string;
}

const typed = (n: unknown) => (n === null || n === undefined || n === '' ? '' : String(n).replace('.', ','));

/** One wizard row per movement, described as the workshop's week. */
export function postingRows(movements: readonly Movement[], txType: string, workshopName: string): PostingRow[] {
  const week = movements[0]?.week_number;
  const description = `Atölye: ${workshopName} · H${week ?? ''}`;
  return movements.map((m) => ({
    direction: postingDirection(txType),
    productName: m.product_name ?? '',
    millesimal: toDecimal(m.millesimal_fineness)?.gt(0) ? typed(m.millesimal_fineness) : '916',
    weightGrams: typed(m.weight_grams),
    quantity: m.quantity && m.quantity > 0 ? String(m.quantity) : '',
    description,
  }));
}
