// Receipt data shared by the golden tests and the benchmark.
import type { TransactionRecord } from '../../../domain/transaction';
import type { TransactionReceiptData } from './transactionReceipt';

export const PRINTED_AT = new Date('2026-12-18T11:30:05Z');

export function receipt_data(over: Partial<TransactionReceiptData> = {}): TransactionReceiptData {
  return {
    company_name: 'Çiçek Kuyumculuk',
    document_no: 1042,
    date_label: '18.12.2026',
    time_label: '14:30',
    base_currency: 'TRY',
    transaction_type_label: 'Altın Alış',
    tx_type: 'GOLD_RECEIVED',
    instant_conversion_rate: null,
    instant_conversion_source_amount: null,
    instant_conversion_currency: null,
    account_name: 'Şükrü Ağaoğlu',
    workshop_name: null,
    lines: [],
    prev_balance: [],
    next_balance: [],
    ...over,
  };
}

/** A maker of transactions of the service's shape, numbered from 1 in the order made. */
export function transaction_maker() {
  let seq = 0;
  return (type: string, lines: TransactionRecord['lines'], over: Partial<TransactionRecord> = {}): TransactionRecord => {
    seq += 1;
    return {
      id: `tx-${seq}`,
      type,
      account_id: 'acc-1',
      document_no: seq,
      created_at: `2026-12-${String(10 + (seq % 18)).padStart(2, '0')}T09:00:00Z`,
      lines,
      children: [],
      ...over,
    };
  };
}
