import { describe, expect, it } from 'vitest';
import type { TransactionRecord } from '../../../domain/transaction';
import { setup_translations } from '../../../i18n';
import record from '../__fixtures__/window-transaction.json';
import { renderEscPos } from './escpos';
import { PRINTED_AT } from './fixtures';
import { date_and_time, receipt_translator, transaction_receipt_data } from './fromRecord';
import { expect_golden } from './golden';
import { chars_per_line } from './printing';
import { composeTransactionReceipt } from './transactionReceipt';

const i18n = setup_translations();

describe('a transaction as the service answers it', () => {
  it.each([
    ['2026-12-18T11:30:00.000000Z', 'Europe/Istanbul', 'tr', '18.12.2026', '14:30'],
    ['2026-12-31T22:15:00Z', 'Europe/Istanbul', 'en', '01/01/2027', '01:15'],
    ['2026-12-31T22:15:00Z', 'UTC', 'tr', '31.12.2026', '22:15'],
    ['not a time', 'UTC', 'tr', '-', '-'],
  ] as const)('%s in %s (%s) is dated %s %s', (at, zone, lang, date, time) => {
    expect(date_and_time(at, zone, lang)).toEqual({ date, time });
  });

  it('names its type in the receipt’s language, whatever the interface’s', () => {
    const data = (lang: 'tr' | 'en') =>
      transaction_receipt_data(record as TransactionRecord, {
        companyName: 'Altın Kuyumculuk Ltd.',
        baseCurrency: 'TRY',
        timeZone: 'Europe/Istanbul',
        lang,
        translator: receipt_translator(i18n, lang),
        balances: { prev_balance: [], next_balance: [] },
      }).transaction_type_label;
    expect([data('tr'), data('en')]).toEqual([i18n.t('txTypes:GOLD_RECEIVED', { lng: 'tr' }), i18n.t('txTypes:GOLD_RECEIVED', { lng: 'en' })]);
  });

  // The bytes the real window must send to the stored printer of tests/gui/receipt_print.test.mjs
  // (font A, code page 61, 80 mm, 3 feed lines), printed at PRINTED_AT.
  it('prints the receipt the window check expects', () => {
    const data = transaction_receipt_data(record as TransactionRecord, {
      companyName: 'Altın Kuyumculuk Ltd.',
      baseCurrency: 'TRY',
      timeZone: 'Europe/Istanbul',
      lang: 'tr',
      translator: receipt_translator(i18n, 'tr'),
      balances: { prev_balance: [], next_balance: [] },
    });
    const markup = composeTransactionReceipt(data, 'A', 'tr', PRINTED_AT);
    expect_golden('window-receipt.receipt', markup);
    const bytes = renderEscPos(markup, { charsPerLine: chars_per_line('A', 576), codepage: 61, dotWidth: 576, feedLines: 3 });
    expect_golden('window-receipt.bin', Buffer.from(bytes, 'latin1'));
  });
});
