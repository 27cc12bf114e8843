// The movement entry sheet: its rows, which of them may be sent, the week they are booked to, the
// warning when they would take the workshop below zero, and the request that saves them.
import type { CalendarDate } from '../../../domain/calendarDate';
import { Decimal } from '../../../domain/decimal';
import { type IsoWeek, type TargetWeek, compareWeeks, targetWeek } from '../../../domain/isoWeek';
import type { WorkshopPrefill } from '../../../domain/notificationPrefill';
import type { Movement, MovementType } from '../../../domain/records';
import { readFigure } from '../../wizard';

export type SheetMode = 'give' | 'receive';
export type SheetSource = 'notification' | 'editing' | null;

export interface EntryRow {
  id: string;
  movement_type: MovementType;
  product_name: string;
  description: string;
  millesimal: string;
  weight: string;
  quantity: string;
}

export interface EntryState {
  workshopId: string;
  source: SheetSource;
  notificationId: string | null;
  weekNumber: number | null;
  weekYear: number | null;
  rows: EntryRow[];
}

export const MOVEMENT_TYPES: readonly MovementType[] = ['DEPOSIT', 'OUTPUT', 'FIRE_LOSS', 'CARRY_FORWARD'];
/** The types a row of a "receive" sheet may choose. */
export const RECEIVE_TYPES: readonly MovementType[] = ['OUTPUT', 'FIRE_LOSS', 'CARRY_FORWARD'];

const positive = (text: string): Decimal | null => {
  const d = readFigure(text);
  return d !== null && d.gt(0) ? d : null;
};

/** A row is sent when it names a product and its weight and fineness are above 0. */
export function isRowValid(row: EntryRow): boolean {
  return row.product_name.trim() !== '' && positive(row.weight) !== null && positive(row.millesimal) !== null;
}

export function rowFine(row: EntryRow): Decimal {
  const w = positive(row.weight);
  const f = positive(row.millesimal);
  return w && f ? w.times(f).div(1000) : new Decimal(0);
}

/** Something typed that closing would lose. */
export function hasTypedData(rows: readonly EntryRow[]): boolean {
  return rows.some((r) => r.product_name.trim() !== '' || r.description.trim() !== '' || positive(r.weight) !== null);
}

export function emptyRow(id: string, type: MovementType, millesimal = ''): EntryRow {
  return { id, movement_type: type, product_name: '', description: '', millesimal, weight: '', quantity: '' };
}

/** A new row takes the last row's type and fineness, else the sheet's own type. */
export function nextRow(rows: readonly EntryRow[], forcedType: MovementType | null, mode: SheetMode, id: string): EntryRow {
  const last = rows[rows.length - 1];
  const type = last?.movement_type ?? forcedType ?? (mode === 'give' ? 'DEPOSIT' : 'OUTPUT');
  return emptyRow(id, type, last?.millesimal ?? '');
}

export interface SheetTotals {
  valid: number;
  weight: Decimal;
  fine: Decimal;
}

export function sheetTotals(rows: readonly EntryRow[]): SheetTotals {
  return rows.reduce(
    (t, r) => ({
      valid: t.valid + (isRowValid(r) ? 1 : 0),
      weight: t.weight.plus(positive(r.weight) ?? 0),
      fine: t.fine.plus(rowFine(r)),
    }),
    { valid: 0, weight: new Decimal(0), fine: new Decimal(0) },
  );
}

export interface RemainingWarning {
  amount: Decimal;
  after: Decimal;
}

/** Rows that take gold out of the workshop would leave it below −0.005: by how much. */
export function remainingWarning(remaining: Decimal, rows: readonly EntryRow[]): RemainingWarning | null {
  const reduction = rows.filter((r) => r.movement_type !== 'DEPOSIT').reduce((s, r) => s.plus(rowFine(r)), new Decimal(0));
  const after = remaining.minus(reduction);
  return after.lt(-0.005) ? { amount: after.abs(), after } : null;
}

const validWeek = (week: number | null | undefined, year: number | null | undefined): IsoWeek | null =>
  week && year && week >= 1 && week <= 53 && year >= 2000 ? { week, year } : null;

/** The week the sheet books to: the pre-filled week, else the current one, through the booking rule. */
export function bookingWeek(state: Pick<EntryState, 'weekNumber' | 'weekYear' | 'source'> | null, current: IsoWeek, today: CalendarDate): TargetWeek {
  const chosen = validWeek(state?.weekNumber, state?.weekYear) ?? current;
  return targetWeek({ chosen, current, today, editing: state?.source === 'editing' });
}

export interface BulkMovement {
  movement_type: MovementType;
  weight_grams: number;
  millesimal_fineness: number;
  product_name: string;
  description?: string;
  quantity?: number;
}

export interface BulkBody {
  workshop_id: string;
  week_number: number;
  week_year: number;
  from_notification: boolean;
  for_next_week: boolean;
  replaced_movement_ids?: string[];
  movements: BulkMovement[];
}

/** The save of the valid rows into the booking week. */
export function bulkBody(state: EntryState, week: TargetWeek, editedId: string | null): BulkBody {
  const movements = state.rows.filter(isRowValid).map((r) => {
    const m: BulkMovement = {
      movement_type: r.movement_type,
      weight_grams: positive(r.weight)!.toNumber(),
      millesimal_fineness: positive(r.millesimal)!.toNumber(),
      product_name: r.product_name.trim(),
    };
    if (r.description.trim() !== '') m.description = r.description.trim();
    const q = readFigure(r.quantity);
    if (q !== null && q.gt(0)) m.quantity = Math.trunc(q.toNumber());
    return m;
  });
  return {
    workshop_id: state.workshopId,
    week_number: week.week,
    week_year: week.year,
    from_notification: state.source === 'notification',
    for_next_week: week.isNextWeek,
    ...(state.source === 'editing' && editedId ? { replaced_movement_ids: [editedId] } : {}),
    movements,
  };
}

const typedNumber = (n: unknown): string => (n === null || n === undefined || n === '' ? '' : String(n).replace('.', ','));

/** The one row of an edited movement, in its own week. */
export function rowFromMovement(m: Movement, id: string): EntryRow {
  const f = readFigure(String(m.millesimal_fineness ?? ''));
  return {
    id,
    movement_type: m.type,
    product_name: m.product_name ?? '',
    description: m.description ?? '',
    millesimal: f && f.gt(0) ? typedNumber(m.millesimal_fineness) : '916',
    weight: typedNumber(m.weight_grams),
    quantity: m.quantity && m.quantity > 0 ? String(m.quantity) : '',
  };
}

const asType = (t: string | undefined): MovementType | null => (MOVEMENT_TYPES.includes(t as MovementType) ? (t as MovementType) : null);

/** The mode and rows a workshop notification fills the sheet with. */
export function rowsFromPrefill(p: WorkshopPrefill, newId: () => string): { mode: SheetMode; rows: EntryRow[] } {
  if (p.movements.length > 0) {
    const rows = p.movements.map((m) => ({
      ...emptyRow(newId(), asType(m.movement_type) ?? 'OUTPUT', m.millesimal_fineness > 0 ? typedNumber(m.millesimal_fineness) : '916'),
      product_name: m.product_name ?? '',
      weight: typedNumber(m.weight_grams),
      quantity: m.quantity && m.quantity > 0 ? String(m.quantity) : '',
    }));
    return { mode: rows[0]?.movement_type === 'DEPOSIT' ? 'give' : 'receive', rows };
  }
  const give = p.txType === 'GOLD_GIVEN';
  return {
    mode: give ? 'give' : 'receive',
    rows: [
      {
        ...emptyRow(newId(), give ? 'DEPOSIT' : 'OUTPUT', p.millesimalFineness ?? '916'),
        product_name: p.productName ?? '',
        weight: p.weightGrams > 0 ? typedNumber(p.weightGrams) : '',
        quantity: p.quantity && p.quantity > 0 ? String(p.quantity) : '',
      },
    ],
  };
}

/** A pre-fill whose week lies before the current week is refused. */
export function prefillIsPast(p: Pick<WorkshopPrefill, 'weekNumber' | 'weekYear'>, current: IsoWeek): boolean {
  const w = validWeek(p.weekNumber, p.weekYear);
  return w !== null && compareWeeks(w, current) < 0;
}
