// The page of the receipt benchmark: a 20-transaction receipt composed, then rendered to printer
// bytes or to an SVG drawing, timed in the browser.
import { composeAccountTransactionsReceipt } from '../../../web/src/features/receipts/rules/accountReceipts';
import { renderEscPos, renderSvg } from '../../../web/src/features/receipts/rules/escpos';
import { transaction_maker } from '../../../web/src/features/receipts/rules/fixtures';
import type { TransactionRecord } from '../../../web/src/domain/transaction';

const tx = transaction_maker();

function twenty(): TransactionRecord[] {
  const out: TransactionRecord[] = [];
  for (let i = 0; i < 20; i += 1) {
    const kind = i % 5;
    const lines: TransactionRecord['lines'] =
      kind === 0
        ? [{ id: `g${i}`, line_type: 'GOLD', direction: 'OUT', product_name: 'Bilezik 22 ayar', weight_grams: 10 + i, millesimal_fineness: 916, pure_gold_grams: (10 + i) * 0.916 }]
        : kind === 1
          ? [
              { id: `g${i}`, line_type: 'GOLD', direction: 'IN', product_name: 'Hurda', weight_grams: 5, millesimal_fineness: 585, pure_gold_grams: 2.925 },
              { id: `c${i}`, line_type: 'CASH', direction: 'OUT', amount_tl: 9000 + i },
            ]
          : kind === 2
            ? [
                { id: `f${i}`, line_type: 'FOREX', direction: 'IN', forex_currency: 'USD', amount_forex: 100 + i, forex_rate: 34.2 },
                { id: `c${i}`, line_type: 'CASH', direction: 'OUT', amount_tl: 3420 },
              ]
            : kind === 3
              ? [{ id: `c${i}`, line_type: 'CASH', direction: 'IN', amount_tl: 1500 + i }]
              : [{ id: `f${i}`, line_type: 'FOREX', direction: 'OUT', forex_currency: 'EUR', amount_forex: 50 + i }];
    out.push(
      tx('FREEFORM', lines, {
        created_at: new Date(Date.UTC(2026, 11, 1 + i, 9)).toISOString(),
        balance_after: { gold_grams: 100 - i, cash_tl: 1000 * i, cash_usd: i, cash_eur: -i },
        children:
          kind === 0
            ? [tx('LABOR_ACCRUAL', [{ id: `l${i}`, line_type: 'GOLD', direction: 'OUT', pure_gold_grams: 0.3, labor_type: 'cm', quantity: 2, labor_rate: 1.5 }], { parent_tx_line_id: `g${i}` })]
            : [],
      }),
    );
  }
  return out;
}

const transactions = twenty();
const compose = () =>
  composeAccountTransactionsReceipt(
    {
      company_name: 'Çiçek Kuyumculuk',
      account_name: 'Şükrü Ağaoğlu',
      transactions,
      current_balances: [
        { unit: 'GOLD_HAS', balance: 80 },
        { unit: 'TRY', balance: 19000 },
        { unit: 'USD', balance: 19 },
        { unit: 'EUR', balance: -19 },
      ],
      base_currency: 'TRY',
    },
    'B',
    'tr',
  );

function time(run: () => unknown, runs: number): number[] {
  const out: number[] = [];
  for (let i = 0; i < runs; i += 1) {
    const start = performance.now();
    run();
    out.push(performance.now() - start);
  }
  return out;
}

declare global {
  interface Window {
    __receiptBench: (runs: number) => { bytes: number[]; svg: number[]; size: { bytes: number; svg: number } };
  }
}

window.__receiptBench = (runs) => ({
  bytes: time(() => renderEscPos(compose(), { charsPerLine: 64 }), runs),
  svg: time(() => renderSvg(compose(), 64), runs),
  size: { bytes: renderEscPos(compose(), { charsPerLine: 64 }).length, svg: renderSvg(compose(), 64).length },
});
