import { describe, expect, it } from 'vitest';
import type { TransactionRecord } from '../../../domain/transaction';
import { setup_translations } from '../../../i18n';
import record from '../__fixtures__/window-transaction.json';
import { renderEscPos } from './escpos';
import { PRINTED_AT } from './fixtures';
import { date_and_time, receipt_translator, transaction_receipt_data, workshop_name_of } from './fromRecord';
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

  describe('the workshop row', () => {
    const workshops = [
      { id: 'w-1', name: 'Kapalıçarşı Atölye' },
      { id: 'w-2', name: 'Döküm | "A"' },
    ];
    it.each([
      ['a known workshop', 'w-2', workshops, 'Döküm | "A"'],
      ['no workshop on the record', null, workshops, null],
      ['an empty id', '', workshops, null],
      ['a workshop not among those loaded', 'w-9', workshops, null],
      ['the workshops not loaded yet', 'w-1', undefined, null],
    ] as const)('%s', (_, id, list, name) => {
      expect(workshop_name_of({ workshop_id: id }, list)).toBe(name);
    });

    it('prints the name, escaped, under the account and only when there is one', () => {
      const markup = (workshopName: string | null) =>
        composeTransactionReceipt(
          transaction_receipt_data({ ...(record as TransactionRecord), workshop_id: 'w-2' }, {
            companyName: 'Altın Kuyumculuk Ltd.',
            baseCurrency: 'TRY',
            timeZone: 'Europe/Istanbul',
            lang: 'tr',
            translator: receipt_translator(i18n, 'tr'),
            balances: { prev_balance: [], next_balance: [] },
            workshopName,
          }),
          'B',
          'tr',
          PRINTED_AT,
        ).split('\n');
      const withRow = markup(workshop_name_of({ workshop_id: 'w-2' }, workshops));
      const at = withRow.indexOf('|Atölye    : |Döküm \\| \\"A\\" |');
      expect(at).toBeGreaterThan(withRow.findIndex((l) => l.startsWith('|Hesap')));
      expect(withRow[at - 1]).toBe('{width:11,*; border:1 }');
      expect(markup(null).some((l) => l.includes('Atölye'))).toBe(false);
    });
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
