/** A transaction as the interface reads it from the service. */

export type LineType = 'GOLD' | 'CASH' | 'FOREX';
export type LineDirection = 'IN' | 'OUT';

/** Service figures may arrive as numbers or as exact decimal texts. */
export type Amount = number | string;

export interface TransactionLine {
  id: string;
  line_type: LineType;
  direction: LineDirection;
  weight_grams?: Amount | null;
  millesimal_fineness?: Amount | null;
  pure_gold_grams?: Amount | null;
  quantity?: number | null;
  labor_type?: 'cm' | 'mm' | null;
  labor_rate?: Amount | null;
  amount_tl?: Amount | null;
  forex_currency?: string | null;
  amount_forex?: Amount | null;
  forex_rate?: Amount | null;
  product_name?: string | null;
  description?: string | null;
}

export interface BalanceAfter {
  gold_grams?: Amount | null;
  cash_tl?: Amount | null;
  cash_by_forex?: Record<string, Amount> | null;
  cash_usd?: Amount | null;
  cash_eur?: Amount | null;
}

export interface TransactionRecord {
  id: string;
  type: string;
  account_id: string | null;
  account_name?: string;
  /** The workshop whose account the transaction is on, when there is one. */
  workshop_id?: string | null;
  document_no: number | null;
  created_at: string;
  lines: TransactionLine[];
  children?: TransactionRecord[];
  parent_id?: string | null;
  linked_transaction_id?: string | null;
  link_type?: string | null;
  is_accrual?: boolean;
  parent_tx_line_id?: string | null;
  balance_after?: BalanceAfter;
  is_instant_conversion?: boolean;
  instant_conversion_rate?: Amount | null;
  instant_conversion_source_amount?: Amount | null;
  instant_conversion_currency?: string | null;
}
