// The records the service answers and the bodies the interface sends, as the interface reads
// and writes them. Figures may arrive as numbers or as exact decimal texts (`Amount`); fields a
// screen does not read yet are left out until it does.
import type { AccountType } from './accounts';
import type { Amount, TransactionRecord } from './transaction';

export type Id = string;
/** A date-time text in the service's canonical UTC form. */
export type Instant = string;
/** A calendar day, "YYYY-MM-DD". */
export type Day = string;

/** The answer of an operation whose result only says that it was done. */
export interface Acknowledgement {
  message?: string;
}

// --- users and the session --------------------------------------------------------------------

export type Role = 'OWNER' | 'VIEWER' | 'CRAFTSMAN' | (string & {});

export interface SetupStatus {
  initialized: boolean;
}

export interface Session {
  token: string;
  user_id: Id;
  name: string;
  role: Role;
  company_id: Id;
}

export interface User {
  id: Id;
  username: string;
  name: string;
  email?: string | null;
  role: Role;
  is_active: boolean;
  email_verified?: boolean;
  created_at?: Instant;
}

/** The signed-in user with the company it works for. */
export interface Me extends User {
  company_id: Id;
  company_name?: string | null;
  is_main?: boolean;
  deletion_scheduled_for?: Instant | null;
}

export interface RecoveryCodesStatus {
  remaining: number;
  generated_at: Instant | null;
}

export interface RecoveryCodes {
  codes: string[];
}

export interface AccountDeletion {
  scheduled_at: Instant | null;
  requested_at?: Instant | null;
}

// --- notifications ----------------------------------------------------------------------------

export interface Notification {
  id: Id;
  type: string;
  title?: string | null;
  body?: string | null;
  payload?: Record<string, unknown> | null;
  severity?: 'info' | 'warning' | 'critical';
  is_read: boolean;
  is_view_on_toast?: boolean;
  processed_at?: Instant | null;
  processed_ref?: string | null;
  created_at: Instant;
}

export interface NotificationsPage {
  notifications: Notification[];
  total: number;
  unread_count: number;
}

export interface NotificationPreference {
  type: string;
  label?: string;
  description?: string;
  /** "account", "workshop", "system", "subcompany"; missing means other. */
  group?: string;
  enabled: boolean;
  os_notification?: boolean;
  config?: { threshold_days?: number; min_grams?: number; overdue_days?: number };
  has_threshold_days?: boolean;
  has_min_grams?: boolean;
  has_overdue_days?: boolean;
}

// --- accounts ---------------------------------------------------------------------------------

export type BalanceDirection = 'receivable' | 'payable' | (string & {});

export interface BalanceSnapshot {
  /** `GOLD_HAS` or a currency code. */
  unit: string;
  /** From the company's side: negative means the account owes the company. */
  balance: Amount;
  direction: BalanceDirection;
}

export type Tier = 'bronze' | 'silver' | 'gold' | 'platinum';

export interface Account {
  id: Id;
  name: string;
  type: AccountType | (string & {});
  code: string | null;
  phone: string | null;
  address: string | null;
  region_code: string | null;
  notes: string | null;
  linked_partner_company_id: Id | null;
  linked_company_id: Id | null;
  notifications_muted: boolean;
  risk_exempt: boolean;
  risk_term_days: number | null;
  is_archived: boolean;
  is_system: boolean;
  snapshots?: BalanceSnapshot[];
  labor_has_net?: Amount;
  intercompany_net?: Amount;
  net_direction?: BalanceDirection;
  days_since_activity?: number | null;
  last_activity_at?: Instant | null;
  last_given_at?: Instant | null;
  last_taken_at?: Instant | null;
  tier?: Tier | null;
  /** 0–100 for customers, null for the other types. */
  tier_score?: number | null;
  created_at?: Instant;
}

/** What the account form sends. */
export type AccountBody = Pick<Account, 'name' | 'type' | 'notifications_muted'> &
  Partial<Pick<Account, 'phone' | 'address' | 'region_code' | 'code' | 'notes' | 'risk_exempt' | 'risk_term_days' | 'linked_partner_company_id'>>;

export interface AccountsSummary {
  total_receivable_gold?: Amount;
  total_payable_gold?: Amount;
  net_gold?: Amount;
  net_expense_gold?: Amount;
  total_expense_gold?: Amount;
  total_recovery_gold?: Amount;
  total_receivable_gold_ex_labor?: Amount;
  total_payable_gold_ex_labor?: Amount;
  net_gold_ex_labor?: Amount;
  intercompany?: { transfer_out?: Amount; transfer_in?: Amount; profit?: Amount; net?: Amount };
}

export interface IntercompanySummary {
  net: Amount;
  total_in: Amount;
  total_out: Amount;
  profit: Amount;
  loss: Amount;
}

export interface AccountBalance {
  snapshots: BalanceSnapshot[];
  net_direction: BalanceDirection;
  intercompany_summary?: IntercompanySummary;
}

export interface TradeSummary {
  tx_count: number;
  labor_has_net: Amount;
  labor_has_in: Amount;
  labor_has_out: Amount;
  gold_in: Amount;
  gold_out: Amount;
  tier: Tier | null;
  /** 0–100 for customers, null for the other types. */
  tier_score: number | null;
  first_tx_at: Instant | null;
  last_tx_at: Instant | null;
}

export interface AccountRisk {
  account_id?: Id;
  score: number | null;
  band: 'TEMIZ' | 'IZLEMEDE' | 'RISKLI' | 'KRITIK' | '';
  status: string;
  components?: { aging?: number; deterioration?: number; buckets?: Amount[]; saturated?: boolean };
  term_days?: number | null;
  computed_at?: Instant | null;
  exposure_grams?: Amount;
  overdue_grams?: Amount;
  age_days?: number | null;
}

/** What a risk recomputation found: accounts with a score, and how many of them are critical and risky. */
export interface RiskRecompute {
  scored: number;
  critical: number;
  risky: number;
}

export interface LegacyTrade {
  as_of_date: Day | null;
  prev_labor_has_grams: Amount | null;
  prev_labor_tl: Amount | null;
  prev_trade_volume_has_grams: Amount | null;
  prev_trade_volume_tl: Amount | null;
  prev_tx_count: number | null;
  note: string | null;
}

/** A labour rate an account remembers, as the service sends it. */
export interface LaborRateRecord {
  id: Id;
  product_name: string;
  millesimal: number;
  labor_type: 'cm' | 'mm';
  labor_rate: number;
}

/** The same as the interface reads it. */
export interface LaborRate {
  id: Id;
  productName: string;
  millesimal: number;
  laborType: 'cm' | 'mm';
  laborRate: number;
}

export type LaborRateBody = Omit<LaborRateRecord, 'id'>;

export function laborRateOf(r: LaborRateRecord): LaborRate {
  return { id: r.id, productName: r.product_name, millesimal: Number(r.millesimal), laborType: r.labor_type, laborRate: Number(r.labor_rate) };
}

export interface AccountNote {
  id: Id;
  body: string;
  created_at: Instant;
  updated_at: Instant | null;
}

export interface AccountNotesPage {
  notes: AccountNote[];
}

// --- the company and its branches -------------------------------------------------------------

export interface Company {
  id: Id;
  name: string;
  logo_url?: string | null;
  base_currency?: string;
  timezone?: string;
  parent_company_id?: Id | null;
  balance_pin_set?: boolean;
  privacy?: Record<string, boolean>;
  tier_floors?: Record<Tier, Amount>;
  risk_term_days?: number;
  labor_memory?: boolean;
}

export interface CompanyMatch {
  id: Id;
  name: string;
  logo_url: string | null;
  city: string | null;
}

export interface PublicName {
  name: string;
  logo_url: string | null;
}

export interface SubCompany {
  id: Id;
  name: string;
  username?: string;
  is_archived?: boolean;
  account_id?: Id | null;
  created_at?: Instant;
}

export interface SubCompanyBody {
  name: string;
  username?: string;
  password?: string;
}

export interface BranchBalance {
  company_id: Id;
  name: string;
  gold_has: Amount;
  cash_tl?: Amount;
}

export interface PinCheck {
  valid: boolean;
}

export interface PinResetTicket {
  reset_ticket: string;
}

// --- staff ------------------------------------------------------------------------------------

export type StaffRole = 'CRAFTSMAN' | 'STAFF' | 'OTHER';

/** An employee of the business (not a user of the system). */
export interface Personnel {
  id: Id;
  name: string;
  role: StaffRole;
  phone?: string | null;
  notes?: string | null;
  /** In the base currency; 0 when none. */
  weekly_salary_try: Amount;
  is_active: boolean;
}

export type PersonnelBody = Pick<Personnel, 'name' | 'role' | 'weekly_salary_try'> & { phone?: string; notes?: string };

/** `net` above 0: the employee holds open advances. */
export interface PersonnelBalance {
  total_advances: Amount;
  total_deductions: Amount;
  net: Amount;
}

export interface PersonnelDetail {
  personnel: Personnel;
  balance: PersonnelBalance;
}

export type AdvanceType = 'ADVANCE' | 'DEDUCTION';

export interface Advance {
  id: Id;
  /** Positive; a deduction counts against the balance. */
  amount: Amount;
  type: AdvanceType;
  notes?: string | null;
  /** Year-month-day. */
  date: Day;
}

export type AdvanceBody = Pick<Advance, 'amount' | 'type'> & { notes?: string; date?: Day };

export interface PersonnelSummary {
  active_personnel_count: number;
  total_weekly_salary_try: Amount;
}

// --- workshops --------------------------------------------------------------------------------

export interface Workshop {
  id: Id;
  name: string;
  type: string;
  fire_threshold_pct: Amount | null;
  linked_account_ids: Id[];
  craftsmen_ids: Id[];
  is_active?: boolean;
}

export type WorkshopBody = Pick<Workshop, 'name' | 'type'> & Partial<Pick<Workshop, 'fire_threshold_pct' | 'linked_account_ids' | 'craftsmen_ids'>>;

export interface WeeklyBalance {
  id: Id;
  week_number: number;
  week_year: number;
  carry_forward_pure_grams: Amount;
  given_pure_grams: Amount;
  given_grams?: Amount;
  received_pure_grams: Amount;
  received_grams?: Amount;
  fire_loss_grams: Amount;
  fire_loss_pct: Amount;
  remaining_pure_grams: Amount;
}

export type MovementType = 'DEPOSIT' | 'OUTPUT' | 'FIRE_LOSS' | 'CARRY_FORWARD';

export interface Movement {
  id: Id;
  workshop_id: Id;
  week_number: number;
  week_year: number;
  direction: 'IN' | 'OUT';
  type: MovementType;
  weight_grams: Amount | null;
  millesimal_fineness: Amount | null;
  pure_gold_grams: Amount | null;
  product_name: string | null;
  quantity: number | null;
  description: string | null;
  notes: string | null;
  created_by: Id | null;
  created_by_role: Role | null;
  created_at: Instant;
}

export interface MovementsPage {
  movements: Movement[];
  total?: number;
}

/** One movement as the entry form sends it. */
export type MovementBody = Partial<Omit<Movement, 'id' | 'workshop_id' | 'created_by' | 'created_by_role' | 'created_at'>>;

// --- transactions, lookups and products -------------------------------------------------------

export interface Lookups {
  transaction_types: Array<{ id?: number; code: string; category: string; color_key?: string | null; icon?: string | null; is_active: boolean }>;
  account_types: Array<{ code: string; category?: string; priority?: number }>;
  account_type_tx_map: Array<{ account_type_code: string; transaction_type_code: string; priority?: number }>;
  type_groups?: Array<{ category: string; codes: string[] }>;
}

export interface TransactionTypeMeta {
  label_tr?: string;
  is_active?: boolean;
  category?: string;
}

export interface ExchangeRate {
  currency: string;
  buy: Amount;
  sell: Amount;
  updated_at?: Instant;
}

export interface GoldPrice {
  buy: Amount;
  sell: Amount;
  updated_at?: Instant;
}

export interface PageMeta {
  total?: number;
  limit?: number;
  offset?: number;
}

/** A list answer kept whole: its records and their paging. */
export interface ListPage<T> {
  data: T[];
  meta?: PageMeta;
}

export interface MovementTotals {
  gross_grams: Amount;
  has_grams: Amount;
  labor_has: Amount;
  tx_count: number;
}

export interface TransactionTotals {
  in: MovementTotals;
  out: MovementTotals;
  by_account_type?: Array<{
    account_type: string;
    in: MovementTotals;
    out: MovementTotals;
    intercompany?: Record<'given_has' | 'given_gross' | 'received_has' | 'received_gross' | 'profit_received_has' | 'profit_remitted_has', Amount>;
    fire_expense?: Record<'fire_loss_has' | 'fire_recovery_has' | 'expense_loss_has' | 'expense_recovery_has', Amount>;
  }>;
}

/** One transaction as a save sends it; its lines as the wizard built them. */
export interface TransactionBody {
  type: string;
  account_id?: Id | null;
  document_date?: Day;
  description?: string | null;
  lines: Array<Record<string, Amount | string | boolean | null>>;
  [field: string]: unknown;
}

/** A line of a bulk save; its direction comes from the transaction's type. */
export interface BulkLine {
  /** The client's key of a gold line, named by its labour accrual. */
  id?: string;
  line_type: 'GOLD' | 'CASH' | 'FOREX';
  weight_grams?: number;
  millesimal_fineness?: number;
  pure_gold_grams?: number;
  product_name?: string;
  description?: string;
  quantity?: number;
  labor_type?: 'cm' | 'mm';
  labor_rate?: number;
  amount_tl?: number;
  forex_currency?: string;
  amount_forex?: number;
  forex_rate?: number;
}

/** One transaction of a bulk save, or a labour accrual among its children. */
export interface BulkTransaction {
  account_id?: Id;
  type: string;
  lines: BulkLine[];
  children?: BulkTransaction[];
  replace_transaction_id?: Id;
  from_notification?: true;
  is_instant_conversion?: true;
  instant_conversion_rate?: number;
  instant_conversion_source_amount?: number;
  instant_conversion_currency?: string;
  for_next_week?: true;
  link_type?: 'LABOR';
  is_accrual?: true;
  parent_tx_line_id?: string;
}

export interface BulkTransactionsBody {
  transactions: BulkTransaction[];
}

/** The saved transactions, in the order sent, with their children. */
export type BulkTransactionsResult = TransactionRecord[];

export interface ProductKind {
  id: Id;
  name: string;
  usage_count?: number;
}

export interface ProductKindUsage {
  transactions: number;
  labor_rates: number;
}

// --- dashboard, vault and reports -------------------------------------------------------------

export interface DashboardStats {
  account_count: number;
  transaction_count_today: number;
  gold_has: Amount;
  cash_tl: Amount;
  [figure: string]: Amount;
}

export interface UnitBalance {
  unit: string;
  balance: Amount;
}

export interface VaultBalance {
  physical_pure_grams?: number;
  workshop_gold_grams?: number;
  net_pure_grams?: number;
  balance_tl?: number;
  net_tl?: number;
  balance_by_forex?: Record<string, number>;
  net_by_forex?: Record<string, number>;
}

/** Read through `balanceSheetOf` (domain/ledger), which takes missing figures as 0. */
export interface BalanceSheet {
  gold: {
    physical_pure_grams: number;
    receivables_grams: number;
    branch_given_grams?: number;
    labor_received_grams?: number;
    liabilities_grams: number;
    branch_received_grams?: number;
    labor_given_grams?: number;
    net_pure_grams: number;
    workshop_gold_grams: number;
    opening_balance_grams: number;
    branch_profit_grams?: number;
  };
  cash: {
    balance_tl: number;
    receivables_tl: number;
    liabilities_tl: number;
    net_tl: number;
    balance_by_forex?: Record<string, number>;
    receivables_by_forex?: Record<string, number>;
    liabilities_by_forex?: Record<string, number>;
    net_by_forex?: Record<string, number>;
  };
}

export interface ProfitLossEntry {
  transaction_type: string;
  gold_in: number;
  gold_out: number;
  gold_net: number;
  cash_in: number;
  cash_out: number;
  cash_net: number;
}

export interface ProfitLoss {
  total_gold_in: number;
  total_gold_out: number;
  net_gold: number;
  net_labor?: number;
  labor_in?: number;
  labor_out?: number;
  total_cash_in: number;
  total_cash_out: number;
  net_cash: number;
  entries: ProfitLossEntry[];
}

export interface TrendPoint {
  date: Day;
  gold_in: number;
  gold_out: number;
  gold_net: number;
  cash_in: number;
  cash_out: number;
  cash_net: number;
}

export interface VaultTrend {
  period: string;
  points: TrendPoint[];
}

export interface YearlySummaryMonth {
  month: number;
  gold_in: number;
  gold_out: number;
  gold_net: number;
  labor_in?: number;
  labor_out?: number;
  cash_in: number;
  cash_out: number;
  cash_net: number;
}

export interface YearlySummary {
  year: number;
  months: YearlySummaryMonth[];
}

/** The company's own opening entry: fine gold and base-currency cash put in the vault. */
export interface OpeningBalance {
  gold_grams: number;
  cash_tl: number;
  forex?: Record<string, number>;
}

export interface OpeningBalanceChange {
  gold_grams?: number | string;
  cash_tl?: number | string;
  /** Foreign currencies by code; the base currency goes in `cash_tl`. */
  forex?: Record<string, number | string>;
}

export interface StatementLine {
  transaction: TransactionRecord;
  balance_after: UnitBalance[];
}

export interface AccountStatement {
  account: Pick<Account, 'id' | 'name' | 'type'>;
  from_date: Day | null;
  to_date: Day | null;
  opening: UnitBalance[];
  lines: StatementLine[];
  closing: UnitBalance[];
}

export interface IncomeExpense {
  income: UnitBalance[];
  expense: UnitBalance[];
  by_type: Array<{ type: string; income: UnitBalance[]; expense: UnitBalance[] }>;
}

export interface ActivitySummary {
  by_type: Array<{ type: string; count: number; gold_has: Amount }>;
}

export interface DailyNet {
  day: Day;
  net: Amount;
}

export interface DriveExport {
  file_name?: string;
}

// --- printers, audit and backup ---------------------------------------------------------------

/** A printer kept by the service; its fields are those the host's print commands take. */
export interface PrinterConfigRecord {
  id: Id;
  name: string;
  connection: Record<string, unknown> & { type: string };
  paperPreset: string;
  dotWidth: number;
  autoCut: boolean;
  codepage?: number | null;
  customPaper?: { paperMm: number; dpi: number } | null;
  isDefault: boolean;
  createdAt?: Instant;
}

export interface AuditLog {
  id: Id;
  type: string;
  actor_id: Id | null;
  actor_name: string | null;
  entity_id: Id | null;
  summary: string | null;
  details?: Record<string, unknown> | null;
  created_at: Instant;
}

export interface BackupStatus {
  last_backup_at: Instant | null;
  size_bytes: number | null;
}
