// The account dialog's rules: what it starts from, what it sends, and when it may send.
import { notificationsMutedByDefault, parseRiskTermDays } from '../../../domain/accounts';
import type { Account, AccountBody, LegacyTrade } from '../../../domain/records';

/** A key of the translation tables. */
type TranslationKey = string;

/** The prior-period figures as typed (Turkish decimals). */
export interface PriorPeriodText {
  asOfDate: string;
  laborGrams: string;
  laborCash: string;
  volumeGrams: string;
  volumeCash: string;
  txCount: string;
  note: string;
}

export interface AccountFormValues {
  name: string;
  type: string;
  /** The national digits of a Turkish number, as typed (grouped with spaces). */
  phone: string;
  address: string;
  regionCode: string;
  code: string;
  notes: string;
  linkedPartnerCompanyId: string | null;
  notificationsMuted: boolean;
  riskExempt: boolean;
  riskTerm: string;
  prior: PriorPeriodText;
}

export const EMPTY_PRIOR: PriorPeriodText = {
  asOfDate: '',
  laborGrams: '',
  laborCash: '',
  volumeGrams: '',
  volumeCash: '',
  txCount: '',
  note: '',
};

/** The types the dialog offers: the company's own branch and head-office accounts are made by the system. */
export function selectableAccountTypes(codes: readonly string[]): string[] {
  return codes.filter((c) => c !== 'BRANCH' && c !== 'HEADQUARTERS');
}

// --- phone -------------------------------------------------------------------------------------

/** "555 000 00 00": three, three, two and two digits. */
export const PHONE_MAX_CHARS = 13;
const PHONE_DIGITS = 10;

/** The national digits of what was typed or stored: letters dropped, the country code and trunk 0 taken off. */
export function phoneDigits(text: string): string {
  let d = text.replace(/\D/g, '');
  if (text.trim().startsWith('+90') || (d.startsWith('90') && d.length > PHONE_DIGITS)) d = d.slice(2);
  if (d.startsWith('0')) d = d.slice(1);
  return d.slice(0, PHONE_DIGITS);
}

/** The digits grouped as the field shows them. */
export function formatPhone(text: string): string {
  const d = phoneDigits(text);
  return [d.slice(0, 3), d.slice(3, 6), d.slice(6, 8), d.slice(8, 10)].filter((p) => p !== '').join(' ');
}

/** What the service stores: the international form, or nothing for an empty field. */
export function phoneForService(text: string): string | undefined {
  const d = phoneDigits(text);
  return d === '' ? undefined : `+90${d}`;
}

// --- opening -----------------------------------------------------------------------------------

const shown = (n: unknown): string => {
  const v = typeof n === 'number' ? n : typeof n === 'string' ? Number(n) : NaN;
  return Number.isFinite(v) && v !== 0 ? String(v).replace('.', ',') : '';
};

/** The prior-period fields from the stored record: numbers only when not 0, the date as year-month-day. */
export function priorFromRecord(record: LegacyTrade | null | undefined): PriorPeriodText {
  if (!record) return EMPTY_PRIOR;
  return {
    asOfDate: record.as_of_date ? record.as_of_date.slice(0, 10) : '',
    laborGrams: shown(record.prev_labor_has_grams),
    laborCash: shown(record.prev_labor_tl),
    volumeGrams: shown(record.prev_trade_volume_has_grams),
    volumeCash: shown(record.prev_trade_volume_tl),
    txCount: shown(record.prev_tx_count),
    note: record.note ?? '',
  };
}

/** The values an opening starts from: the account's, or a new customer's. */
export function initialValues(account: Account | null | undefined, legacy?: LegacyTrade | null): AccountFormValues {
  if (!account) {
    return {
      name: '',
      type: 'CUSTOMER',
      phone: '',
      address: '',
      regionCode: '',
      code: '',
      notes: '',
      linkedPartnerCompanyId: null,
      notificationsMuted: notificationsMutedByDefault('CUSTOMER'),
      riskExempt: false,
      riskTerm: '',
      prior: EMPTY_PRIOR,
    };
  }
  return {
    name: account.name ?? '',
    type: account.type,
    phone: formatPhone(account.phone ?? ''),
    address: account.address ?? '',
    regionCode: account.region_code ?? '',
    code: account.code ?? '',
    notes: account.notes ?? '',
    linkedPartnerCompanyId: account.linked_partner_company_id ?? null,
    notificationsMuted:
      typeof account.notifications_muted === 'boolean' ? account.notifications_muted : notificationsMutedByDefault(account.type),
    riskExempt: account.risk_exempt === true,
    riskTerm: account.risk_term_days ? String(account.risk_term_days) : '',
    prior: priorFromRecord(legacy),
  };
}

/**
 * A type chosen in the dialog: while creating and until the notification switch is touched, the
 * switch follows the type's default.
 */
export function withType(values: AccountFormValues, type: string, creating: boolean, switchTouched: boolean): AccountFormValues {
  const follows = creating && !switchTouched;
  return { ...values, type, notificationsMuted: follows ? notificationsMutedByDefault(type) : values.notificationsMuted };
}

// --- sections ----------------------------------------------------------------------------------

/** The risk settings belong to an existing customer. */
export function showsRiskSection(creating: boolean, type: string): boolean {
  return !creating && type === 'CUSTOMER';
}

/** Workshops and expense accounts keep no prior-period figures. */
export function keepsPriorPeriod(type: string): boolean {
  return type !== 'WORKSHOP' && type !== 'EXPENSE';
}

export function canSave(values: Pick<AccountFormValues, 'name' | 'phone'>, saving: boolean): boolean {
  return !saving && values.name.trim() !== '' && values.phone.trim() !== '';
}

// --- the prior period --------------------------------------------------------------------------

/** A typed figure: a comma is the decimal point; anything unreadable counts as 0. */
export function readPriorFigure(text: string): number {
  const s = text.trim();
  // "1.250,5" groups thousands with dots; without a comma a dot is the decimal point.
  const t = s.includes(',') ? s.replace(/\./g, '').replace(',', '.') : s;
  if (t === '') return 0;
  const n = Number(t);
  return Number.isNaN(n) ? 0 : n;
}

/** The service keeps figures below a trillion. */
export const PRIOR_FIGURE_LIMIT = 1e12;

export interface PriorPeriodBody {
  as_of_date: string | null;
  prev_labor_has_grams: number;
  prev_labor_tl: number;
  prev_trade_volume_has_grams: number;
  prev_trade_volume_tl: number;
  prev_tx_count: number;
  note: string;
}

export function priorPeriodBody(prior: PriorPeriodText): PriorPeriodBody {
  return {
    as_of_date: prior.asOfDate.trim() === '' ? null : prior.asOfDate.trim(),
    prev_labor_has_grams: readPriorFigure(prior.laborGrams),
    prev_labor_tl: readPriorFigure(prior.laborCash),
    prev_trade_volume_has_grams: readPriorFigure(prior.volumeGrams),
    prev_trade_volume_tl: readPriorFigure(prior.volumeCash),
    prev_tx_count: Math.round(readPriorFigure(prior.txCount)),
    note: prior.note.trim(),
  };
}

/** Anything given: a date, a figure above 0, or a note. */
export function priorPeriodGiven(prior: PriorPeriodText): boolean {
  const b = priorPeriodBody(prior);
  return (
    b.as_of_date !== null ||
    b.note !== '' ||
    [b.prev_labor_has_grams, b.prev_labor_tl, b.prev_trade_volume_has_grams, b.prev_trade_volume_tl, b.prev_tx_count].some((n) => n > 0)
  );
}

/** Whether the prior period is sent after the account: always on an edit, on a create only when given. */
export function sendsPriorPeriod(type: string, creating: boolean, prior: PriorPeriodText): boolean {
  return keepsPriorPeriod(type) && (!creating || priorPeriodGiven(prior));
}

// --- saving ------------------------------------------------------------------------------------

export type FormProblem = { key: TranslationKey };

/**
 * What stops the save before anything is sent: a risk term that is not a whole number 0–365, or
 * a prior-period figure the service could not keep (else the account would be saved and its
 * figures lost).
 */
export function formProblem(values: AccountFormValues, creating: boolean): FormProblem | null {
  if (showsRiskSection(creating, values.type) && parseRiskTermDays(values.riskTerm) === null) return { key: 'accounts:riskTermInvalid' };
  if (sendsPriorPeriod(values.type, creating, values.prior)) {
    const b = priorPeriodBody(values.prior);
    const figures = [b.prev_labor_has_grams, b.prev_labor_tl, b.prev_trade_volume_has_grams, b.prev_trade_volume_tl, b.prev_tx_count];
    if (figures.some((n) => !Number.isFinite(n) || n < 0 || n >= PRIOR_FIGURE_LIMIT)) return { key: 'accounts:priorFigureInvalid' };
  }
  return null;
}

/**
 * The body of createAccount / updateAccount. An update replaces the record, so texts are sent
 * only when not empty (an emptied field becomes none); the link is always sent online.
 */
export function accountBody(values: AccountFormValues, creating: boolean, online: boolean): AccountBody {
  const body: AccountBody = {
    name: values.name.trim(),
    type: values.type,
    notifications_muted: values.notificationsMuted,
  };
  const phone = phoneForService(values.phone);
  if (phone) body.phone = phone;
  const texts = [
    ['address', values.address],
    ['region_code', values.regionCode],
    ['code', values.code],
    ['notes', values.notes],
  ] as const;
  for (const [field, text] of texts) if (text.trim() !== '') body[field] = text.trim();
  if (showsRiskSection(creating, values.type)) {
    body.risk_exempt = values.riskExempt;
    body.risk_term_days = parseRiskTermDays(values.riskTerm) ?? 0;
  }
  if (online) body.linked_partner_company_id = values.linkedPartnerCompanyId;
  return body;
}

const PARTNER_ERRORS: Readonly<Record<string, TranslationKey>> = {
  PARTNER_NOT_FOUND: 'accounts:linkTargetNotFound',
  PARTNER_NOT_DISCOVERABLE: 'accounts:companyNotDiscoverable',
  PARTNER_ALREADY_LINKED: 'accounts:companyAlreadyLinked',
  PARTNER_SELF_LINK: 'accounts:cannotLinkSelf',
};

/** The text of a refused save: the link refusals by code; otherwise the caller shows the service's message or the fallback. */
export function saveErrorKey(code: string | null): TranslationKey | null {
  return code ? (PARTNER_ERRORS[code] ?? null) : null;
}

export function saveFallbackKey(creating: boolean): TranslationKey {
  return creating ? 'accounts:addFailed' : 'settings:updateFailed';
}

// --- the company link --------------------------------------------------------------------------

export const COMPANY_SEARCH_DELAY_MS = 300;
export const COMPANY_SEARCH_MIN_CHARS = 2;

/** The text worth a search, or null while it is too short. */
export function companySearchText(typed: string): string | null {
  const t = typed.trim();
  return [...t].length >= COMPANY_SEARCH_MIN_CHARS ? t : null;
}

/** Offer the public name when it differs from the account's (trimmed, case-insensitive). */
export function offersRealName(publicName: string | null | undefined, accountName: string): boolean {
  if (!publicName || publicName.trim() === '') return false;
  return publicName.trim().toLocaleLowerCase('tr') !== accountName.trim().toLocaleLowerCase('tr');
}

/** The name a picked company puts into the form: only while creating with an empty name. */
export function nameAfterPick(currentName: string, companyName: string, creating: boolean): string {
  return creating && currentName.trim() === '' ? companyName : currentName;
}

/** The typed part of a company name, for bold: [before, match, after], or null without a match. */
export function matchParts(name: string, typed: string): [string, string, string] | null {
  const q = typed.trim();
  if (q === '') return null;
  const at = name.toLocaleLowerCase('tr').indexOf(q.toLocaleLowerCase('tr'));
  if (at < 0) return null;
  return [name.slice(0, at), name.slice(at, at + q.length), name.slice(at + q.length)];
}

/** Up to two initials of a company without a logo. */
export function initialsOf(name: string): string {
  return name
    .trim()
    .split(/\s+/)
    .filter((w) => w !== '')
    .slice(0, 2)
    .map((w) => [...w][0]!.toLocaleUpperCase('tr'))
    .join('');
}
