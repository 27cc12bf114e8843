// The staff screens' rules: the advance table's running balance, the balance's direction, the
// wage dialog's raise, and the weekly payroll lines handed to the transaction wizard.
import { formatNumber, formatTry, parseTurkishNumber } from '../../../domain/numberFormat';
import type { Advance, Personnel, PersonnelBody, StaffRole } from '../../../domain/records';
import { newEntryRow, newRowId, type EntryRow } from '../../wizard';

export type StaffMember = Personnel;
export type AdvanceEntry = Advance;

export const ADVANCES_PAGE_SIZE = 12;

/**
 * A typed figure as a plain number: "1.234,5" the Turkish way, "1234.5" with a point; null when
 * it is not a finite figure.
 */
export function readFigure(text: string | number | null | undefined): number | null {
  if (typeof text === 'number') return Number.isFinite(text) ? text : null;
  const t = (text ?? '').trim();
  if (t === '') return null;
  if (t.includes(',')) {
    const d = parseTurkishNumber(t);
    return d === null ? null : d.toNumber();
  }
  if (!/^[+-]?(\d+\.?\d*|\.\d+)$/.test(t)) return null;
  const n = Number(t);
  return Number.isFinite(n) ? n : null;
}

/** Unreadable input counts as 0. */
export function figureOrZero(text: string | number | null | undefined): number {
  return readFigure(text) ?? 0;
}

export function signedAmount(entry: AdvanceEntry): number {
  const amount = figureOrZero(entry.amount);
  return entry.type === 'ADVANCE' ? amount : -amount;
}

export interface BalancedEntry {
  entry: AdvanceEntry;
  /** The member's balance right after this entry. */
  balanceAfter: number;
}

/**
 * From the service's order (newest first) and the member's current net: each entry's balance
 * after it is the net less everything newer; given back oldest first.
 */
export function runningBalances(newestFirst: readonly AdvanceEntry[], net: number): BalancedEntry[] {
  const out: BalancedEntry[] = [];
  let newer = 0;
  for (const entry of newestFirst) {
    out.push({ entry, balanceAfter: net - newer });
    newer += signedAmount(entry);
  }
  return out.reverse();
}

export type BalanceDirection = 'settled' | 'open' | 'over';

export function balanceDirection(net: number): BalanceDirection {
  if (Math.abs(net) < 0.005) return 'settled';
  return net > 0 ? 'open' : 'over';
}

/** Page 1 onward, never beyond the last page (an empty table has one page). */
export function clampPage(page: number, count: number, size = ADVANCES_PAGE_SIZE): number {
  const last = Math.max(1, Math.ceil(count / size));
  return Math.min(Math.max(1, Math.floor(page) || 1), last);
}

/** The new wage for a raise in percent, two decimals. */
export function wageAfterRaise(current: number, raiseText: string): string {
  return (current * (1 + figureOrZero(raiseText) / 100)).toFixed(2);
}

/** The raise in percent that a new wage means, two decimals; 0 when there is no current wage. */
export function raiseForWage(current: number, wageText: string): string {
  if (current === 0) return (0).toFixed(2);
  return (((figureOrZero(wageText) - current) / current) * 100).toFixed(2);
}

/** The fine-gold grams an amount buys at the gram price; none unless both are above 0. */
export function fineEquivalent(amount: number, gramPrice: number | null | undefined): number | null {
  if (!(amount > 0) || gramPrice == null || !(gramPrice > 0)) return null;
  return amount / gramPrice;
}

/** The members a payroll pays: active, with a wage above 0. */
export function payrollStaff(members: readonly StaffMember[]): StaffMember[] {
  return members.filter((m) => m.is_active && figureOrZero(m.weekly_salary_try) > 0);
}

/** A rate that is not a finite number above 0 is none. */
export function payrollRate(text: string): number | null {
  const r = readFigure(text);
  return r !== null && r > 0 ? r : null;
}

const TR_WEEKDAY = { weekday: 'long' } as const;

/** "Cuma, 18 Aralık 2026 14:30" in the given zone. */
export function payrollStamp(now: Date, timeZone: string): string {
  const part = (options: Intl.DateTimeFormatOptions) => new Intl.DateTimeFormat('tr-TR', { ...options, timeZone }).format(now);
  const day = part({ day: 'numeric', month: 'long', year: 'numeric' });
  const time = part({ hour: '2-digit', minute: '2-digit', hourCycle: 'h23' });
  return `${part(TR_WEEKDAY)}, ${day} ${time}`;
}

export interface PayrollInput {
  staff: readonly StaffMember[];
  rate: number | null;
  accountId: string;
  now: Date;
  timeZone: string;
  wageSuffix: string;
  makeId?: () => string;
}

/** One expense line per member: fine grams at the rate (0 without one), and a note of three parts. */
export function payrollLines({ staff, rate, accountId, now, timeZone, wageSuffix, makeId = newRowId }: PayrollInput): EntryRow[] {
  const stamp = payrollStamp(now, timeZone);
  const rateText = rate === null ? '—' : formatNumber(rate, 0);
  return staff.map((m) => {
    const wage = figureOrZero(m.weekly_salary_try);
    return {
      ...newEntryRow(accountId, 'EXPENSE_ENTRY', makeId()),
      productName: `${m.name}${wageSuffix}`,
      weightGrams: rate === null ? '0' : (wage / rate).toFixed(3),
      description: [stamp, `Kur: ${rateText} ₺/HAS`, `Toplam: ${formatTry(wage, 0)}`].join(' | '),
    };
  });
}

/** "18 Aralık 2026" of a year-month-day text, as the staff receipt writes it. */
export function receiptDateLabel(day: string): string {
  const [y, m, d] = day.split('-').map(Number);
  if (!y || !m || !d) return day;
  return new Intl.DateTimeFormat('tr-TR', { day: 'numeric', month: 'long', year: 'numeric', timeZone: 'UTC' }).format(new Date(Date.UTC(y, m - 1, d)));
}

/**
 * A phone typed in the Turkish field, in international form: "0532 111 22 33" and "532…" are
 * "+90532…", a number typed with "+" keeps its own country; nothing typed is no phone.
 */
export function internationalPhone(text: string): string {
  const t = text.trim();
  const digits = t.replace(/\D/g, '');
  if (digits === '') return '';
  if (t.startsWith('+')) return `+${digits}`;
  return `+90${digits.replace(/^0+/, '')}`;
}

/** A stored phone as the Turkish field shows it: without "+90". */
export function localPhone(phone: string): string {
  return phone.startsWith('+90') ? phone.slice(3) : phone;
}

/** What follows each member's name on a payroll line; the line's data, kept in Turkish. */
export const WAGE_SUFFIX = ' — Haftalık Ücret';

export interface RateField {
  open: boolean;
  /** Whether this opening already took a price. */
  taken: boolean;
  text: string;
  price: number | null;
}

/** The payroll rate takes the live price with two decimals once per opening, never again. */
export function rateOnOpening({ open, taken, text, price }: RateField): { taken: boolean; text: string } {
  if (!open) return { taken: false, text };
  if (taken || price === null || !(price > 0)) return { taken, text };
  return { taken: true, text: price.toFixed(2) };
}

export type ListView = 'active' | 'archived';

/** The archived view asks for everyone and keeps those no longer active. */
export function membersOfView(members: readonly Personnel[], view: ListView): Personnel[] {
  return view === 'archived' ? members.filter((m) => !m.is_active) : [...members];
}

export interface EntryFields {
  type: Advance['type'];
  amount: string;
  date: string;
  notes: string;
}

/** The body of an entry: the amount as read, the date when chosen, the note when written. */
export function entryBody(f: EntryFields): { amount: number; type: Advance['type']; date?: string; notes?: string } {
  const body: { amount: number; type: Advance['type']; date?: string; notes?: string } = { amount: figureOrZero(f.amount), type: f.type };
  if (f.date) body.date = f.date;
  if (f.notes.trim()) body.notes = f.notes.trim();
  return body;
}

export interface MemberFields {
  name: string;
  role: StaffRole;
  phone: string;
  notes: string;
  wage: string;
}

/** The body of a member: optional texts left out when empty, an unreadable or empty wage sent as 0. */
export function memberBody(f: MemberFields): PersonnelBody {
  const body: PersonnelBody = { name: f.name.trim(), role: f.role, weekly_salary_try: figureOrZero(f.wage) };
  const phone = internationalPhone(f.phone);
  if (phone) body.phone = phone;
  if (f.notes.trim()) body.notes = f.notes.trim();
  return body;
}
