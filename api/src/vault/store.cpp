/*
 * Holds the vault's SQL and the thin calls that run it. Each query is a named prepared statement,
 * and those that answer JSON build it inside PostgreSQL as text for one_json to parse, so the key
 * names are set in the SQL. The balance sheet starts mainly from stored sums per account and unit,
 * while profit and loss, yearly summary and trend share FLOW_ROWS and FLOW_SUMS. A trend takes two
 * calls, trend_start and then trend with that day. Before opening entries are replaced,
 * opening_ids finds and locks the live ones in the caller's transaction.
 */
#include "vault/store.hpp"

namespace brenvika::vault {

namespace {

// Balances from the sums the database keeps of the postings (reversals included, so a deleted
// transaction adds nothing). Each account's trade balance is netted per unit before it counts as
// a receivable or a liability; labour accruals stand apart (1410 and the accrual side of 3010),
// intercompany accounts are the branch lines.
constexpr db::Statement kBalanceSheet{"vault.balance_sheet", R"sql(
    WITH c AS (SELECT base_currency FROM companies WHERE id = $1::uuid),
    p AS MATERIALIZED (
        SELECT ledger_code, account_id, unit, accrual, amount FROM vault_balance_sums
        WHERE company_id = $1::uuid
    ), vault AS (
        SELECT unit, sum(amount) AS amount FROM p
        WHERE ledger_code IN ('1010', '1020', '1021', '1022', '1023') GROUP BY unit
    ), per_account AS (
        SELECT p.account_id, p.unit, sum(p.amount) AS amount,
               bool_or(at.category = 'intercompany') AS intercompany
        FROM p JOIN accounts a ON a.id = p.account_id
        JOIN account_types at ON at.code = a.type
        WHERE p.ledger_code IN ('1210', '1211', '3010', '3011') AND NOT p.accrual
        GROUP BY p.account_id, p.unit
    ), trade AS (
        SELECT unit,
               COALESCE(sum(amount) FILTER (WHERE amount > 0 AND NOT intercompany), 0) AS recv,
               COALESCE(-sum(amount) FILTER (WHERE amount < 0 AND NOT intercompany), 0) AS pay,
               COALESCE(sum(amount) FILTER (WHERE amount > 0 AND intercompany), 0) AS given,
               COALESCE(-sum(amount) FILTER (WHERE amount < 0 AND intercompany), 0) AS received
        FROM per_account GROUP BY unit
    ), gold AS (
        SELECT
            COALESCE((SELECT amount FROM vault WHERE unit = 'GOLD_HAS'), 0) AS vault,
            COALESCE((SELECT sum(amount) FROM p WHERE ledger_code = '1310'), 0) AS workshop,
            COALESCE((SELECT sum(amount) FROM p WHERE ledger_code = '1410'), 0) AS labor_recv,
            COALESCE((SELECT -sum(amount) FROM p WHERE ledger_code = '3010' AND accrual), 0)
                AS labor_pay,
            COALESCE((SELECT -sum(amount) FROM p WHERE ledger_code = '6030'
                                                  AND unit = 'GOLD_HAS'), 0) AS branch_profit,
            COALESCE((SELECT sum(amount_in - amount_out) FROM vault_flow_sums
                      WHERE company_id = $1::uuid AND type = 'OPENING_BALANCE'
                        AND kind = 'vault' AND unit = 'GOLD_HAS'), 0) AS opening,
            COALESCE((SELECT recv FROM trade WHERE unit = 'GOLD_HAS'), 0) AS recv,
            COALESCE((SELECT pay FROM trade WHERE unit = 'GOLD_HAS'), 0) AS pay,
            COALESCE((SELECT given FROM trade WHERE unit = 'GOLD_HAS'), 0) AS given,
            COALESCE((SELECT received FROM trade WHERE unit = 'GOLD_HAS'), 0) AS received
    ), results AS (
        -- Fire (7010) and other expenses (7020) split into losses and recoveries: a posting that
        -- charges the code is a loss, one that credits it a recovery, and a reversal takes back
        -- from the side its original went to.
        SELECT
            COALESCE(sum(amount) FILTER (WHERE ledger_code = '7010'
                                           AND (amount > 0) <> is_reversal), 0) AS fire_loss,
            COALESCE(-sum(amount) FILTER (WHERE ledger_code = '7010'
                                            AND (amount > 0) = is_reversal), 0) AS fire_recovery,
            COALESCE(sum(amount) FILTER (WHERE ledger_code = '7020'
                                           AND (amount > 0) <> is_reversal), 0) AS expense_loss,
            COALESCE(-sum(amount) FILTER (WHERE ledger_code = '7020'
                                            AND (amount > 0) = is_reversal), 0)
                AS expense_recovery
        FROM postings
        WHERE company_id = $1::uuid AND ledger_code IN ('7010', '7020') AND unit = 'GOLD_HAS'
    ), money AS (
        SELECT u.unit, COALESCE(v.amount, 0) AS vault,
               COALESCE(t.recv + t.given, 0) AS recv, COALESCE(t.pay + t.received, 0) AS pay
        FROM (SELECT unit FROM vault UNION SELECT unit FROM trade) u
        LEFT JOIN vault v ON v.unit = u.unit LEFT JOIN trade t ON t.unit = u.unit
        WHERE u.unit <> 'GOLD_HAS'
    )
    SELECT json_build_object(
        'gold', (SELECT json_build_object(
            'physical_pure_grams', vault + workshop,
            'receivables_grams', recv,
            'branch_given_grams', given,
            'labor_received_grams', labor_recv,
            'liabilities_grams', pay,
            'branch_received_grams', received,
            'labor_given_grams', labor_pay,
            'net_pure_grams', vault + workshop + recv + given + labor_recv - pay - received
                              - labor_pay,
            'workshop_gold_grams', workshop,
            'opening_balance_grams', opening,
            'branch_profit_grams', branch_profit,
            'fire_loss_grams', fire_loss, 'fire_recovery_grams', fire_recovery,
            'expense_loss_grams', expense_loss, 'expense_recovery_grams', expense_recovery,
            'expense_net_grams', fire_loss + expense_loss - fire_recovery - expense_recovery)
            FROM gold, results),
        'cash', (SELECT json_build_object(
            'balance_tl', COALESCE(sum(vault) FILTER (WHERE unit = c.base_currency), 0),
            'receivables_tl', COALESCE(sum(recv) FILTER (WHERE unit = c.base_currency), 0),
            'liabilities_tl', COALESCE(sum(pay) FILTER (WHERE unit = c.base_currency), 0),
            'net_tl', COALESCE(sum(vault + recv - pay) FILTER (WHERE unit = c.base_currency), 0),
            'balance_by_forex', COALESCE(json_object_agg(unit, vault ORDER BY unit)
                                         FILTER (WHERE unit <> c.base_currency), '{}'),
            'receivables_by_forex', COALESCE(json_object_agg(unit, recv ORDER BY unit)
                                             FILTER (WHERE unit <> c.base_currency), '{}'),
            'liabilities_by_forex', COALESCE(json_object_agg(unit, pay ORDER BY unit)
                                             FILTER (WHERE unit <> c.base_currency), '{}'),
            'net_by_forex', COALESCE(json_object_agg(unit, vault + recv - pay ORDER BY unit)
                                     FILTER (WHERE unit <> c.base_currency), '{}'))
            FROM money, c))::text
)sql"};

// Flows from the daily sums of the vault's postings (gold, and cash in the base currency) and of
// labour income (6010: what it takes in is labour given, what it gives out labour received), over
// the company-zone days [$2, $3), both null for all time.
#define FLOW_ROWS                                                                                  \
    "SELECT s.day, s.type,"                                                                        \
    "  CASE WHEN s.kind = 'vault' AND s.unit = 'GOLD_HAS' THEN s.amount_in ELSE 0 END AS gold_in," \
    "  CASE WHEN s.kind = 'vault' AND s.unit = 'GOLD_HAS' THEN s.amount_out ELSE 0 END AS "        \
    "gold_out,"                                                                                    \
    "  CASE WHEN s.kind = 'vault' AND s.unit = c.base_currency THEN s.amount_in ELSE 0 END"        \
    "    AS cash_in,"                                                                              \
    "  CASE WHEN s.kind = 'vault' AND s.unit = c.base_currency THEN s.amount_out ELSE 0 END"       \
    "    AS cash_out,"                                                                             \
    "  CASE WHEN s.kind = 'labor' AND s.unit = 'GOLD_HAS' THEN s.amount_out ELSE 0 END AS "        \
    "labor_in,"                                                                                    \
    "  CASE WHEN s.kind = 'labor' AND s.unit = 'GOLD_HAS' THEN s.amount_in ELSE 0 END AS "         \
    "labor_out"                                                                                    \
    " FROM companies c JOIN vault_flow_sums s ON s.company_id = c.id"                              \
    " WHERE c.id = $1::uuid"                                                                       \
    "   AND ($2::date IS NULL OR s.day >= $2::date) AND ($3::date IS NULL OR s.day < $3::date)"

// Totals over the columns that FLOW_ROWS names. The COALESCE matters in kTrend, where a step
// without flows aggregates no rows: sum gives null there and the point must still read 0. The text
// begins without a blank, so the literal before it has to end in one.
#define FLOW_SUMS                                                                    \
    "COALESCE(sum(gold_in), 0) AS gold_in, COALESCE(sum(gold_out), 0) AS gold_out,"  \
    " COALESCE(sum(cash_in), 0) AS cash_in, COALESCE(sum(cash_out), 0) AS cash_out," \
    " COALESCE(sum(labor_in), 0) AS labor_in, COALESCE(sum(labor_out), 0) AS labor_out"

// Sums the flows per transaction type first, then totals the types. The entry filter tests in and
// out apart, so a type with 5 g in and 5 g out is listed with a net of 0. A type that moved only
// labour adds to the labour totals but gets no entry. Without any flow the outer aggregate still
// gives one row, with zeros and an empty list.
constexpr db::Statement kProfitLoss{"vault.profit_loss",
                                    "WITH f AS (" FLOW_ROWS "), per AS (SELECT type, " FLOW_SUMS
                                    " FROM f GROUP BY type)"
                                    R"sql(
    SELECT json_build_object(
        'total_gold_in', COALESCE(sum(gold_in), 0), 'total_gold_out', COALESCE(sum(gold_out), 0),
        'net_gold', COALESCE(sum(gold_in - gold_out), 0),
        'labor_in', COALESCE(sum(labor_in), 0), 'labor_out', COALESCE(sum(labor_out), 0),
        'total_labor_in', COALESCE(sum(labor_in), 0),
        'total_labor_out', COALESCE(sum(labor_out), 0),
        'net_labor', COALESCE(sum(labor_in - labor_out), 0),
        'total_cash_in', COALESCE(sum(cash_in), 0), 'total_cash_out', COALESCE(sum(cash_out), 0),
        'net_cash', COALESCE(sum(cash_in - cash_out), 0),
        'entries', COALESCE(json_agg(json_build_object(
            'transaction_type', type, 'gold_in', gold_in, 'gold_out', gold_out,
            'gold_net', gold_in - gold_out, 'cash_in', cash_in, 'cash_out', cash_out,
            'cash_net', cash_in - cash_out) ORDER BY type)
            FILTER (WHERE gold_in <> 0 OR gold_out <> 0 OR cash_in <> 0 OR cash_out <> 0), '[]'))::text
    FROM per
)sql"};

// Groups by the number of the month alone, so the period must lie within one calendar year: given
// two years, January of both would fall into month 1. Months without flows are left out, so a year
// with flows in March and May yields two items. Unlike the entries of kProfitLoss, the filter also
// lets through a month with labour flows only.
constexpr db::Statement kYearlySummary{
    "vault.yearly_summary",
    "WITH f AS (" FLOW_ROWS "), per AS (SELECT extract(month FROM day)::int AS month, " FLOW_SUMS
    " FROM f GROUP BY 1)"
    R"sql(
    SELECT json_build_object('months', COALESCE(json_agg(json_build_object(
        'month', month, 'gold_in', gold_in, 'gold_out', gold_out, 'gold_net', gold_in - gold_out,
        'labor_in', labor_in, 'labor_out', labor_out, 'cash_in', cash_in, 'cash_out', cash_out,
        'cash_net', cash_in - cash_out) ORDER BY month)
        FILTER (WHERE gold_in <> 0 OR gold_out <> 0 OR cash_in <> 0 OR cash_out <> 0
                   OR labor_in <> 0 OR labor_out <> 0), '[]'))::text
    FROM per
)sql"};

// Points of a trend: $4 steps of $5 ("1 day", "1 month") from the local day $2.
constexpr db::Statement kTrend{
    "vault.trend", "WITH f AS (" FLOW_ROWS
                   "), steps AS ("
                   " SELECT s::date AS start, (s + $5::interval)::date AS stop"
                   " FROM generate_series($2::date, $2::date + ($4::int - 1) * $5::interval,"
                   "                      $5::interval) s)"
                   R"sql(
    SELECT json_agg(json_build_object(
        'date', to_char(steps.start, 'YYYY-MM-DD'), 'gold_in', gold_in, 'gold_out', gold_out,
        'gold_net', gold_in - gold_out, 'cash_in', cash_in, 'cash_out', cash_out,
        'cash_net', cash_in - cash_out) ORDER BY steps.start)::text
    FROM steps CROSS JOIN LATERAL (
        SELECT )sql" FLOW_SUMS R"sql( FROM f
        WHERE f.day >= steps.start AND f.day < steps.stop) s
)sql"};

// Takes today's date in the company's time zone, not in UTC. At 2025-03-15T22:30:00Z a company
// three hours ahead is already on 16 March, so a week starts on 2025-03-10, a month on 2025-02-15
// and a year on 2024-04-01. The year is cut to the first of the month before 11 months come off,
// so that monthly steps match calendar months.
constexpr db::Statement kTrendStart{"vault.trend_start", R"sql(
    SELECT to_char(CASE $3
                       WHEN 'year' THEN date_trunc('month', d) - interval '11 months'
                       WHEN 'month' THEN d - interval '29 days'
                       ELSE d - interval '6 days' END, 'YYYY-MM-DD')
    FROM (SELECT ($2::timestamptz AT TIME ZONE time_zone)::date::timestamp AS d
          FROM companies WHERE id = $1::uuid) today
)sql"};

// The company's opening balances: the lines of its live account-less OPENING_BALANCE entries.
constexpr db::Statement kOpening{"vault.opening", R"sql(
    WITH c AS (SELECT base_currency FROM companies WHERE id = $1::uuid),
    l AS (
        SELECT p.unit, sum(p.amount) AS amount
        FROM transactions t JOIN postings p ON p.transaction_id = t.id AND NOT p.is_reversal
        WHERE t.company_id = $1::uuid AND t.type = 'OPENING_BALANCE' AND t.account_id IS NULL
          AND t.deleted_at IS NULL AND p.ledger_code IN ('1010', '1020', '1021', '1022', '1023')
        GROUP BY p.unit
    )
    SELECT json_build_object(
        'gold_grams', COALESCE((SELECT amount FROM l WHERE unit = 'GOLD_HAS'), 0),
        'cash_tl', COALESCE((SELECT amount FROM l, c WHERE unit = c.base_currency), 0),
        'forex', COALESCE((SELECT json_object_agg(unit, amount ORDER BY unit) FROM l, c
                           WHERE unit <> 'GOLD_HAS' AND unit <> c.base_currency), '{}'))::text
)sql"};

// Picks entries by the same conditions as kOpening, so what is shown as the opening is what gets
// replaced; change both together. FOR UPDATE holds the rows until the transaction ends, which
// makes a second replacement of the same entries wait, and the order by id lets callers take the
// locks in the same sequence.
constexpr db::Statement kOpeningIds{"vault.opening_ids", R"sql(
    SELECT id::text FROM transactions
    WHERE company_id = $1::uuid AND type = 'OPENING_BALANCE' AND account_id IS NULL
      AND deleted_at IS NULL
    ORDER BY id FOR UPDATE
)sql"};

constexpr db::Statement kBaseCurrency{"vault.base_currency", R"sql(
    SELECT base_currency FROM companies WHERE id = $1::uuid
)sql"};

// A new query must be added here as well: statements() hands out this list, and a statement that
// was never prepared cannot be run by name. The order carries no meaning.
constexpr db::Statement kStatements[] = {kBalanceSheet, kProfitLoss, kYearlySummary, kTrend,
                                         kTrendStart,   kOpening,    kOpeningIds,    kBaseCurrency};

std::string name(const db::Statement& s) {
    return std::string(s.name);
}

// Runs a statement whose answer is one row with one JSON text. The arguments become $1, $2 and so
// on in the order given, so they must follow the numbering in the SQL. exec_prepared1 throws when
// the result is not exactly one row.
template <typename... Args>
http::Json one_json(pqxx::transaction_base& tx, const db::Statement& s, Args&&... args) {
    const pqxx::row r = tx.exec_prepared1(name(s), std::forward<Args>(args)...);
    // Null can come only from kTrend, whose json_agg has no COALESCE: with no steps there is
    // nothing to aggregate, and the answer becomes an empty list.
    return r[0].is_null() ? http::Json::array() : http::Json::parse(r[0].as<std::string>());
}

}  // namespace

std::span<const db::Statement> VaultStore::statements() {
    return kStatements;
}

// Nets each account per unit across 1210, 1211, 3010 and 3011: +120 and -50 give one receivable of
// 70, while a net of -30 is a liability of 30. With 500 g in the vault, 200 in workshops, 70
// receivable, 10 labour receivable and 30 liability, gold is 700 physical and 750 net. Branch
// balances stay separate for gold but are folded into receivables and liabilities for money. Fire
// and expenses read the postings themselves: a loss of 5 and its reversal of -5 both land on the
// loss side and cancel.
http::Json VaultStore::balance_sheet(const std::string& company_id) {
    return one_json(tx_, kBalanceSheet, company_id);
}

// The lower bound is included and the upper one is not: 2025-01-01 to 2026-01-01 takes in 31
// December 2025. An absent bound goes in as null and the query skips that comparison, so an empty
// Period covers all time.
http::Json VaultStore::profit_loss(const std::string& company_id, const Period& period) {
    return one_json(tx_, kProfitLoss, company_id, db::nullable(period.from),
                    db::nullable(period.to));
}

http::Json VaultStore::yearly_summary(const std::string& company_id, const Period& period) {
    return one_json(tx_, kYearlySummary, company_id, db::nullable(period.from),
                    db::nullable(period.to));
}

// period.from is both the lower bound of the flow rows and the start of the first point, so it
// must be set; the upper bound may be left out. From 2025-03-10 with 7 steps of "1 day" the series
// ends at start plus 6 days, 16 March, and each point stops before the next begins. With 12 steps
// of "1 month" from 2024-04-01 the last point covers the whole of March 2025.
http::Json VaultStore::trend(const std::string& company_id, const Period& period, int steps,
                             const std::string& step) {
    return one_json(tx_, kTrend, company_id, db::nullable(period.from), db::nullable(period.to),
                    steps, step);
}

// The answer is a plain date text, so one_json does not fit. A company id that is not found gives
// no row, and exec_prepared1 throws.
std::string VaultStore::trend_start(const std::string& company_id, const std::string& now_utc,
                                    const std::string& period) {
    return tx_.exec_prepared1(name(kTrendStart), company_id, now_utc, period)[0].as<std::string>();
}

// Sums the vault postings per unit, reversals left out, and sorts the sums by unit: GOLD_HAS
// becomes gold_grams, the base currency cash_tl, the rest forex. With base TRY, 100 TRY and 20 USD
// give cash_tl 100 and forex {"USD": 20}. Without an entry the answer is 0, 0 and an empty object.
http::Json VaultStore::opening(const std::string& company_id) {
    return one_json(tx_, kOpening, company_id);
}

// Throws like trend_start when the company is not found. set_opening compares the foreign codes
// with the result.
std::string VaultStore::base_currency(const std::string& company_id) {
    return tx_.exec_prepared1(name(kBaseCurrency), company_id)[0].as<std::string>();
}

// Leaves the rows locked for the caller, so it must run in the same transaction as the reversal
// that follows. No live entry gives an empty list.
std::vector<std::string> VaultStore::opening_ids(const std::string& company_id) {
    std::vector<std::string> out;
    for (const auto& r : tx_.exec_prepared(name(kOpeningIds), company_id))
        out.push_back(r[0].as<std::string>());
    return out;
}

}  // namespace brenvika::vault
