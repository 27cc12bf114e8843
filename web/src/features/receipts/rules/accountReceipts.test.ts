import { describe, expect, it } from 'vitest';
import {
  type AccountBalanceReceiptData,
  composeAccountBalanceReceipt,
  composeAccountTransactionsReceipt,
  composeStaffReceipt,
  several_balances,
  type StaffReceiptData,
} from './accountReceipts';
import { PRINTED_AT, transaction_maker } from './fixtures';

const tx = transaction_maker();
import { expect_golden } from './golden';

const balance = (over: Partial<AccountBalanceReceiptData> = {}): AccountBalanceReceiptData => ({
  company_name: 'Çiçek Kuyumculuk',
  account_name: 'Şükrü Ağaoğlu',
  account_code: 'M-104',
  account_type_label: 'Müşteri',
  printed_at: PRINTED_AT,
  gold_balance: '-12.345',
  base_balance: 2500,
  other_balances: [
    { unit: 'GBP', balance: 12 },
    { unit: 'EUR', balance: -40 },
    { unit: 'USD', balance: 100 },
    { unit: 'CHF', balance: 0.004 },
    { unit: 'TRY', balance: 2500 },
    { unit: 'GOLD_HAS', balance: 1 },
  ],
  base_currency: 'TRY',
  ...over,
});

describe('account balance receipt', () => {
  it.each([
    ['balance-full-tr', balance(), 'tr'],
    ['balance-full-en', balance(), 'en'],
    ['balance-no-code-no-kind', balance({ account_code: null, account_type_label: '  ', other_balances: [] }), 'tr'],
  ] as const)('%s', (name, data, lang) => {
    expect_golden(`${name}.receipt`, composeAccountBalanceReceipt(data, lang));
  });

  it('prints both the code and the kind rows when either one is there, the missing one as "-"', () => {
    const markup = composeAccountBalanceReceipt(balance({ account_code: null }));
    expect(markup).toContain('|Kod        : |"-" |');
    expect(markup).toContain('|Tür        : |"Müşteri" |');
  });

  it('leaves out a foreign balance of 0.004', () => {
    const markup = composeAccountBalanceReceipt(balance({ other_balances: [{ unit: 'USD', balance: 0.004 }] }));
    expect(markup).not.toContain('Dolar');
  });
});

describe('receipt of several transactions', () => {
  const gold = tx(
    'GOLD_GIVEN',
    [{ id: 'g', line_type: 'GOLD', direction: 'OUT', product_name: 'künye', weight_grams: 5, millesimal_fineness: 916, pure_gold_grams: 4.58 }],
    {
      created_at: '2026-12-12T10:00:00Z',
      balance_after: { gold_grams: 20.58, cash_tl: 0, cash_by_forex: {} },
      children: [tx('LABOR_ACCRUAL', [{ id: 'l', line_type: 'GOLD', direction: 'OUT', pure_gold_grams: 0.25, labor_type: 'mm', labor_rate: 50 }], { parent_tx_line_id: 'g' })],
    },
  );
  const older = tx('GOLD_RECEIVED', [{ id: 'h', line_type: 'GOLD', direction: 'IN', weight_grams: 2, millesimal_fineness: 1000, pure_gold_grams: 2 }], {
    created_at: '2026-12-11T10:00:00Z',
    balance_after: { gold_grams: 16.25, cash_tl: 0 },
  });
  const conversion = tx(
    'GOLD_TO_CASH',
    [
      { id: 'c1', line_type: 'GOLD', direction: 'IN', weight_grams: 1, millesimal_fineness: 1000, pure_gold_grams: 1 },
      { id: 'c2', line_type: 'CASH', direction: 'OUT', amount_tl: 3000 },
    ],
    { created_at: '2026-12-13T10:00:00Z', balance_after: { gold_grams: 19.83, cash_tl: -3000 } },
  );
  const usd = tx('FOREX_RECEIVED', [{ id: 'f', line_type: 'FOREX', direction: 'IN', forex_currency: 'USD', amount_forex: 20, forex_rate: 34 }], {
    created_at: '2026-12-14T10:00:00Z',
    balance_after: { gold_grams: 19.83, cash_tl: -3000, cash_usd: 20 },
  });
  const cash = tx('CASH_RECEIVED', [{ id: 'k', line_type: 'CASH', direction: 'IN', amount_tl: 500 }], {
    created_at: '2026-12-15T10:00:00Z',
    balance_after: { gold_grams: 19.83, cash_tl: -2500, cash_usd: 20 },
  });
  const current = [
    { unit: 'GOLD_HAS', balance: 19.83 },
    { unit: 'TRY', balance: -2500 },
    { unit: 'USD', balance: 20 },
    { unit: 'EUR', balance: 15 },
    { unit: 'GBP', balance: 0.0005 },
  ];

  it('prints its groups in order with the transactions oldest first', () => {
    const markup = composeAccountTransactionsReceipt(
      { company_name: 'Çiçek Kuyumculuk', account_name: 'Şükrü', transactions: [cash, usd, gold, conversion, older], current_balances: current, base_currency: 'TRY' },
      'B',
      'tr',
      PRINTED_AT,
    );
    expect_golden('several-b.receipt', markup);
    expect(markup.indexOf('KÜNYE')).toBeGreaterThan(markup.indexOf('| 2,00g|'));
  });

  it('walks each unit’s balances from the transactions’ own balances', () => {
    expect(several_balances([older, gold, conversion, usd, cash], current, 'TRY')).toEqual([
      // 2 in, 4.58 out and 0.25 labour out, 1 in: the first counting balance less its effect.
      { unit: 'GOLD_HAS', previous: 14.25, last: 19.83 },
      { unit: 'TRY', previous: 0, last: -2500 },
      { unit: 'USD', previous: 0, last: 20 },
      // Touched by none: the current balance in both columns; GBP within ±0.001 is left out.
      { unit: 'EUR', previous: 15, last: 15 },
    ]);
  });

  it('prints the English receipt in font A', () => {
    expect_golden(
      'several-a-en.receipt',
      composeAccountTransactionsReceipt(
        { company_name: null, account_name: 'Ali', transactions: [usd, older], current_balances: current, base_currency: 'TRY' },
        'A',
        'en',
        PRINTED_AT,
      ),
    );
  });
});

describe('staff receipt', () => {
  const staff = (over: Partial<StaffReceiptData> = {}): StaffReceiptData => ({
    company_name: 'Çiçek Kuyumculuk',
    staff_name: 'Ayşe Yılmaz',
    role_label: 'Usta',
    type_label: 'Avans',
    amount: 1500,
    date_label: '18.12.2026',
    note: 'Aralık avansı\n===\tikinci taksit',
    base_currency: 'TRY',
    title: 'PERSONEL AVANS / KESİNTİ FİŞİ',
    brand_line: 'brenvika.app - Kuyumcu Yönetim Sistemi',
    ...over,
  });

  it.each([
    ['staff-note', staff()],
    ['staff-english-title', staff({ note: '   ', title: 'STAFF ADVANCE / DEDUCTION RECEIPT', brand_line: 'brenvika.app - Jewellery Management System' })],
  ] as const)('%s', (name, data) => {
    expect_golden(`${name}.receipt`, composeStaffReceipt(data));
  });

  it.each([null, '', '  \n '])('prints an em dash for the note %j', (note) => {
    expect(composeStaffReceipt(staff({ note }))).toContain('| Not: —');
  });
});
