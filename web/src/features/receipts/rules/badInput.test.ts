// Whatever the records hold, a receipt keeps its lines and stays within its columns.
import fc from 'fast-check';
import * as receiptline from 'receiptline';
import { describe, expect, it } from 'vitest';
import type { TransactionRecord } from '../../../domain/transaction';
import { composeAccountTransactionsReceipt, composeStaffReceipt } from './accountReceipts';
import { renderEscPos } from './escpos';
import { PRINTED_AT, receipt_data, transaction_maker } from './fixtures';

const tx = transaction_maker();
import type { ReceiptLine } from './markup';
import { composeTransactionReceipt, receipt_lines } from './transactionReceipt';

const text_lines = (markup: string, cpl: number) =>
  receiptline
    .transform(markup, { cpl, command: 'text' })
    .split('\n')
    .map((l) => l.replace(/\s+$/, ''));

const hostile = fc.oneof(
  fc.string({ maxLength: 40 }),
  fc.constantFrom('x'.repeat(500), '---', '===', '{width:1}', '|a|b|', '"^^^_~`\\', 'a\r\nb\tc\n===', 'İŞĞÜÇÖ —'),
);
const figure = fc.oneof(
  fc.double(),
  fc.constantFrom(Number.NaN, 1e30, -1e30, Number.POSITIVE_INFINITY, '12.5', 'abc', '', null, undefined),
) as fc.Arbitrary<ReceiptLine['amount_tl']>;

const line = fc.record({
  line_type: fc.constantFrom('GOLD', 'CASH', 'FOREX'),
  direction: fc.constantFrom('IN', 'OUT'),
  product_name: fc.option(hostile),
  weight_grams: figure,
  amount_tl: figure,
  amount_forex: figure,
  forex_currency: fc.option(hostile),
  forex_rate: figure,
  millesimal_fineness: figure,
  pure_gold_grams: figure,
  labor_mode: fc.constantFrom('cm', 'millesimal', 'direct', undefined),
  labor_quantity: figure,
  labor_cm_per_piece: figure,
  labor_millesimal: figure,
  labor_has_grams: figure,
}) as fc.Arbitrary<ReceiptLine>;

describe('receipts of bad records', () => {
  it('keep their markup lines and their columns whatever names, notes and figures hold', () => {
    fc.assert(
      fc.property(
        fc.array(line, { maxLength: 4 }),
        hostile,
        hostile,
        fc.constantFrom('A', 'B'),
        fc.constantFrom('GOLD_RECEIVED', 'CASH_TO_GOLD', 'TRY_TO_FOREX', 'FREEFORM', ''),
        (lines, name, label, template, type) => {
          const neutral = lines.map((l) => ({ ...l, product_name: 'x', forex_currency: 'USD' }));
          const data = (ls: ReceiptLine[], n: string, l: string) =>
            receipt_data({ lines: ls, account_name: n, company_name: n, workshop_name: n, transaction_type_label: l, date_label: l, tx_type: type });
          const markup = composeTransactionReceipt(data(lines, name, label), template, 'tr', PRINTED_AT);
          // Blank names leave out their rows on both.
          const reference = composeTransactionReceipt(data(neutral, name.trim() === '' ? '' : 'x', 'x'), template, 'tr', PRINTED_AT);
          expect(markup.split('\n')).toHaveLength(reference.split('\n').length);
          const cpl = template === 'A' ? 48 : 64;
          for (const l of text_lines(markup, cpl)) expect(l.length).toBeLessThanOrEqual(cpl);
          expect(() => renderEscPos(markup, { charsPerLine: cpl })).not.toThrow();
        },
      ),
      { numRuns: 150 },
    );
  });

  it('print records without lines, children or document numbers', () => {
    const bare = { ...tx('GOLD_GIVEN', []), lines: undefined, children: undefined } as unknown as TransactionRecord;
    expect(receipt_lines(bare)).toEqual([]);
    const markup = composeTransactionReceipt(receipt_data({ document_no: null, lines: receipt_lines(bare) }), 'B', 'tr', PRINTED_AT);
    expect(markup).toContain('"#-"');
    const several = composeAccountTransactionsReceipt(
      { company_name: '', account_name: 'x'.repeat(500), transactions: [bare], current_balances: [], base_currency: 'TRY' },
      'B',
      'tr',
      PRINTED_AT,
    );
    for (const l of text_lines(several, 64)) expect(l.length).toBeLessThanOrEqual(64);
  });

  it('keep a staff note with line breaks on its one line', () => {
    const markup = composeStaffReceipt({
      company_name: null,
      staff_name: 'a|b',
      role_label: '',
      type_label: '===',
      amount: Number.NaN,
      date_label: '',
      note: 'first\r\n===\nsecond',
      base_currency: 'TRY',
      title: 't',
      brand_line: 'b',
    });
    expect(markup.split('\n').filter((l) => l.startsWith('| Not: '))).toEqual(['| Not: first  === second']);
    expect(renderEscPos(markup)).not.toContain('\x1dVB\x00\x1b');
  });
});
