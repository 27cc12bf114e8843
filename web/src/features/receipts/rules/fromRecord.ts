// A transaction record as the data of its receipt.
import { txTypeLabel } from '../../../domain/labels';
import type { TransactionRecord } from '../../../domain/transaction';
import type { Translator } from '../../../domain/translationKeys';
import type { ReceiptLanguage } from './markup';
import { receipt_lines, type TransactionReceiptData, type UnitBalance } from './transactionReceipt';

interface Translations {
  getFixedT(lng: string): (key: string, values?: Record<string, string | number>) => string;
  exists(key: string, options: { lng: string }): boolean;
}

/** The translation tables read in the receipt's language, whatever the interface's is. */
export function receipt_translator(i18n: Translations, lang: ReceiptLanguage): Translator {
  const t = i18n.getFixedT(lang);
  return { t: (key, values) => t(key, values), exists: (key) => i18n.exists(key, { lng: lang }) };
}

export interface ReceiptContext {
  companyName: string | null;
  baseCurrency: string;
  timeZone: string;
  lang: ReceiptLanguage;
  /** Texts in the receipt's language. */
  translator: Translator;
  balances: { prev_balance: UnitBalance[]; next_balance: UnitBalance[] };
  workshopName?: string | null;
}

/** Day and time of a moment in the company's zone: 18.12.2026 and 14:30 (British 18/12/2026). */
export function date_and_time(at: string, timeZone: string, lang: ReceiptLanguage): { date: string; time: string } {
  const when = new Date(at);
  if (Number.isNaN(when.getTime())) return { date: '-', time: '-' };
  const locale = lang === 'en' ? 'en-GB' : 'tr-TR';
  const date = new Intl.DateTimeFormat(locale, { timeZone, day: '2-digit', month: '2-digit', year: 'numeric' }).format(when);
  const time = new Intl.DateTimeFormat(locale, { timeZone, hour: '2-digit', minute: '2-digit', hour12: false }).format(when);
  return { date, time };
}

/**
 * The name of the workshop a transaction is on, from the workshops known; none when the record has
 * no workshop or the workshop is not among them (its row is then left out, not printed empty).
 */
export function workshop_name_of(
  tx: Pick<TransactionRecord, 'workshop_id'>,
  workshops: readonly { id: string; name: string }[] | undefined,
): string | null {
  const id = tx.workshop_id;
  if (id === null || id === undefined || id === '') return null;
  return workshops?.find((w) => w.id === id)?.name ?? null;
}

export function transaction_receipt_data(tx: TransactionRecord, ctx: ReceiptContext): TransactionReceiptData {
  const { date, time } = date_and_time(tx.created_at, ctx.timeZone, ctx.lang);
  return {
    company_name: ctx.companyName,
    document_no: tx.document_no,
    date_label: date,
    time_label: time,
    base_currency: ctx.baseCurrency,
    transaction_type_label: txTypeLabel(tx.type, { translator: ctx.translator, baseCurrency: ctx.baseCurrency }),
    tx_type: tx.type,
    instant_conversion_rate: tx.instant_conversion_rate ?? null,
    instant_conversion_source_amount: tx.instant_conversion_source_amount ?? null,
    instant_conversion_currency: tx.instant_conversion_currency ?? null,
    account_name: tx.account_name ?? null,
    workshop_name: ctx.workshopName ?? null,
    lines: receipt_lines(tx),
    ...ctx.balances,
  };
}
