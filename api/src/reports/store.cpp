/*
 * Answers each question with one SQL statement and lets PostgreSQL build the finished JSON, so the
 * C++ only binds parameters and parses the text that comes back. The three report statements open
 * alike: c reads the company's settings, BOUNDS turns the range into a half-open span, and later
 * CTEs filter on it. ReportStore runs the statements by name in the caller's transaction, so they
 * must already be prepared on that connection from the list statements() hands out. Sums over
 * postings leave out reversals and deleted transactions.
 */
#include "reports/store.hpp"

namespace brenvika::reports {

namespace {

// The period's bounds as instants [lo, hi) from the parameters $2 to $5 (from day, from instant,
// to day, to instant): a day stands for its whole length in the company zone.
#define BOUNDS                                                                                    \
    "b AS (SELECT"                                                                                \
    "  COALESCE($3::timestamptz, $2::date::timestamp AT TIME ZONE c.time_zone,"                   \
    "           '-infinity'::timestamptz) AS lo,"                                                 \
    "  COALESCE($5::timestamptz + interval '1 microsecond',"                                      \
    "           ($4::date + 1)::timestamp AT TIME ZONE c.time_zone, 'infinity'::timestamptz) AS " \
    "hi"                                                                                          \
    "  FROM c)"

// Both ids are matched in one condition, so an account of another company gives false just as an
// unknown id does. The casts raise a database error on text that is not a UUID, so the ids must be
// well formed before they get here.
constexpr db::Statement kHasAccount{"reports.has_account", R"sql(
    SELECT EXISTS (SELECT 1 FROM accounts WHERE id = $2::uuid AND company_id = $1::uuid)
)sql"};

// The account's changes per transaction from the company's side (a labour accrual counts with
// the transaction it belongs to), summed in time order over the whole history up to the period's
// end: the running balances. The postings are read through the account-and-time index.
constexpr db::Statement kStatement{
    "reports.account_statement",
    "WITH c AS (SELECT base_currency, time_zone FROM companies WHERE id = $1::uuid), " BOUNDS
    R"sql(,
    moves AS (
        SELECT COALESCE(CASE WHEN t.type = 'LABOR_ACCRUAL' THEN t.parent_id END, t.id) AS root,
               COALESCE(-sum(p.amount) FILTER (WHERE p.unit = 'GOLD_HAS'), 0) AS d_gold,
               COALESCE(-sum(p.amount) FILTER (WHERE p.unit = c.base_currency), 0) AS d_cash
        FROM postings p JOIN transactions t ON t.id = p.transaction_id CROSS JOIN c
        WHERE p.account_id = $6::uuid AND NOT p.is_reversal AND t.deleted_at IS NULL
        GROUP BY 1
    ), per AS (
        SELECT r.id, r.created_at, r.document_no, r.type, m.d_gold, m.d_cash
        FROM moves m JOIN transactions r ON r.id = m.root CROSS JOIN b
        WHERE r.deleted_at IS NULL AND r.created_at < b.hi
    ), run AS (
        SELECT per.*, sum(d_gold) OVER w AS running_gold, sum(d_cash) OVER w AS running_cash
        FROM per WINDOW w AS (ORDER BY created_at, id ROWS UNBOUNDED PRECEDING)
    ), inside AS (
        SELECT run.* FROM run CROSS JOIN b WHERE run.created_at >= b.lo
    ), fineness AS (
        SELECT l.millesimal_fineness AS millesimal,
               COALESCE(sum(l.weight_grams) FILTER (WHERE l.direction = 'IN'), 0) AS raw_in,
               COALESCE(sum(COALESCE(l.pure_gold_grams,
                                     l.weight_grams * l.millesimal_fineness / 1000))
                        FILTER (WHERE l.direction = 'IN'), 0) AS pure_in,
               COALESCE(sum(l.weight_grams) FILTER (WHERE l.direction = 'OUT'), 0) AS raw_out,
               COALESCE(sum(COALESCE(l.pure_gold_grams,
                                     l.weight_grams * l.millesimal_fineness / 1000))
                        FILTER (WHERE l.direction = 'OUT'), 0) AS pure_out
        FROM inside i JOIN transaction_lines l ON l.transaction_id = i.id
        WHERE l.line_type = 'GOLD' AND l.millesimal_fineness IS NOT NULL
        GROUP BY l.millesimal_fineness
    )
    SELECT json_build_object(
        'entries', COALESCE((
            SELECT json_agg(json_build_object(
                'id', i.id, 'document_no', i.document_no, 'type', i.type,
                'created_at', to_char(i.created_at AT TIME ZONE 'UTC',
                                      'YYYY-MM-DD"T"HH24:MI:SS.US"Z"'),
                'raw_weight', COALESCE(f.in_gross + f.out_gross, 0),
                'millesimal', CASE WHEN cardinality(f.finenesses) = 1 THEN f.finenesses[1]
                                   ELSE 0 END,
                'gold_in', COALESCE(f.in_fine, 0), 'gold_out', COALESCE(f.out_fine, 0),
                'labor_in', COALESCE(f.in_labor, 0), 'labor_out', COALESCE(f.out_labor, 0),
                'running_gold', i.running_gold, 'running_cash', i.running_cash,
                'delta_gold', i.d_gold, 'delta_cash', i.d_cash)
                ORDER BY i.created_at DESC, i.id DESC)
            FROM inside i LEFT JOIN ledger_gold_facts f ON f.transaction_id = i.id), '[]'),
        'opening_gold', COALESCE((SELECT sum(d_gold) FROM per, b WHERE per.created_at < b.lo), 0),
        'opening_cash', COALESCE((SELECT sum(d_cash) FROM per, b WHERE per.created_at < b.lo), 0),
        'closing_gold', COALESCE((SELECT sum(d_gold) FROM per), 0),
        'closing_cash', COALESCE((SELECT sum(d_cash) FROM per), 0),
        'millesimals', COALESCE((
            SELECT json_agg(json_build_object('millesimal', millesimal, 'raw_in', raw_in,
                                              'pure_in', pure_in, 'raw_out', raw_out,
                                              'pure_out', pure_out) ORDER BY millesimal DESC)
            FROM fineness), '[]'))::text
)sql"};

// The income (6…) and expense (7…) codes of the period, each split by side: what a code was
// credited is income, what it was debited is expense, so a scrap recovery on 7010 is income and a
// scrap loss on it an expense.
constexpr db::Statement kIncomeExpense{
    "reports.income_expense",
    "WITH c AS (SELECT base_currency, time_zone FROM companies WHERE id = $1::uuid), " BOUNDS
    R"sql(,
    p AS (
        SELECT p.ledger_code, p.unit, p.amount
        FROM postings p JOIN transactions t ON t.id = p.transaction_id CROSS JOIN b
        WHERE p.company_id = $1::uuid AND NOT p.is_reversal AND t.deleted_at IS NULL
          AND (p.ledger_code LIKE '6%' OR p.ledger_code LIKE '7%')
          AND t.created_at >= b.lo AND t.created_at < b.hi
    ), s AS (
        SELECT ledger_code, unit, 'INCOME' AS kind, sum(amount) AS balance
        FROM p WHERE amount < 0 GROUP BY 1, 2
        UNION ALL
        SELECT ledger_code, unit, 'EXPENSE', sum(amount) FROM p WHERE amount > 0 GROUP BY 1, 2
    )
    SELECT COALESCE(json_agg(json_build_object(
        'account_code', s.ledger_code, 'account_name', lc.name, 'account_type', s.kind,
        'unit', s.unit, 'balance', s.balance) ORDER BY s.kind DESC, s.ledger_code, s.unit),
        '[]')::text
    FROM s JOIN ledger_codes lc ON lc.code = s.ledger_code
)sql"};

// The activity of the period: customer trade (accounts other than workshops and the company's
// branches and head office), workshops and branches apart, scrap and other expenses, the profit
// per unit; and the open gold positions of the customer accounts as they stand now.
constexpr db::Statement kActivity{
    "reports.activity_summary",
    "WITH c AS (SELECT base_currency, time_zone, ($6::timestamptz AT TIME ZONE time_zone)::date"
    "           AS today FROM companies WHERE id = $1::uuid), " BOUNDS
    R"sql(,
    tx AS (
        SELECT t.id, tt.category AS tcat, a.type AS atype, at.category AS acat,
               COALESCE(f.in_fine, 0) AS gold_in, COALESCE(f.out_fine, 0) AS gold_out,
               COALESCE(f.in_labor, 0) AS labor_in, COALESCE(f.out_labor, 0) AS labor_out
        FROM transactions t CROSS JOIN b
        JOIN transaction_types tt ON tt.code = t.type
        LEFT JOIN accounts a ON a.id = t.account_id
        LEFT JOIN account_types at ON at.code = a.type
        LEFT JOIN ledger_gold_facts f ON f.transaction_id = t.id
        WHERE t.company_id = $1::uuid AND t.deleted_at IS NULL AND t.type <> 'LABOR_ACCRUAL'
          AND t.created_at >= b.lo AND t.created_at < b.hi
    ), cust AS (
        SELECT * FROM tx
        WHERE atype IS NOT NULL AND atype NOT IN ('WORKSHOP', 'BRANCH', 'HEADQUARTERS')
    ), pp AS (
        SELECT p.ledger_code, p.unit, p.amount, at.category AS acat
        FROM postings p JOIN transactions t ON t.id = p.transaction_id CROSS JOIN b
        LEFT JOIN accounts a ON a.id = t.account_id
        LEFT JOIN account_types at ON at.code = a.type
        WHERE p.company_id = $1::uuid AND NOT p.is_reversal AND t.deleted_at IS NULL
          AND (p.ledger_code LIKE '6%' OR p.ledger_code LIKE '7%')
          AND t.created_at >= b.lo AND t.created_at < b.hi
    ), gold_pp AS (
        SELECT * FROM pp WHERE unit = 'GOLD_HAS'
    ), bal AS (
        SELECT a.id, a.name, a.type, -sum(s.amount) AS balance
        FROM vault_balance_sums s JOIN accounts a ON a.id = s.account_id
        WHERE s.company_id = $1::uuid AND s.unit = 'GOLD_HAS'
          AND a.type NOT IN ('WORKSHOP', 'BRANCH', 'HEADQUARTERS', 'EXPENSE')
        GROUP BY a.id, a.name, a.type
        HAVING abs(sum(s.amount)) > 0.005
    ), grp AS (
        SELECT CASE acat WHEN 'workshop' THEN 'workshop' ELSE 'branch' END AS key,
               count(*) AS n, sum(gold_in) AS gold_in, sum(gold_out) AS gold_out
        FROM tx WHERE acat IN ('workshop', 'intercompany') GROUP BY 1
    ), period AS (
        SELECT CASE
            WHEN $2::date IS NULL OR $4::date IS NULL OR $4::date < c.today THEN NULL
            WHEN $2::date = $4::date THEN 'day'
            WHEN $2::date = date_trunc('week', $2::date)::date AND $4::date = $2::date + 6
                THEN 'week'
            WHEN $2::date = date_trunc('month', $2::date)::date
                 AND $4::date = (date_trunc('month', $2::date) + interval '1 month')::date - 1
                THEN 'month'
            WHEN $2::date = date_trunc('year', $2::date)::date
                 AND $4::date = (date_trunc('year', $2::date) + interval '1 year')::date - 1
                THEN 'year'
        END AS period FROM c
    )
    SELECT json_strip_nulls(json_build_object(
        'transaction_count', (SELECT count(*) FROM cust),
        'cash_transaction_count', (SELECT count(*) FROM cust WHERE tcat = 'CASH'),
        'forex_transaction_count', (SELECT count(*) FROM cust WHERE tcat = 'FOREX'),
        'other_transaction_count',
            (SELECT count(*) FROM cust WHERE tcat NOT IN ('GOLD', 'CASH', 'FOREX')),
        'gold_in_grams', (SELECT COALESCE(sum(gold_in), 0) FROM cust),
        'gold_out_grams', (SELECT COALESCE(sum(gold_out), 0) FROM cust),
        -- Labour charged on gold given is earned; labour on gold taken is owed.
        'labor_income_grams', (SELECT COALESCE(sum(labor_out), 0) FROM cust),
        'labor_expense_grams', (SELECT COALESCE(sum(labor_in), 0) FROM cust),
        'expense_fire_loss_grams', (SELECT COALESCE(sum(amount), 0) FROM gold_pp
                                    WHERE ledger_code = '7010' AND amount > 0),
        'expense_fire_recovery_grams', (SELECT COALESCE(-sum(amount), 0) FROM gold_pp
                                        WHERE ledger_code = '7010' AND amount < 0),
        'expense_other_loss_grams', (SELECT COALESCE(sum(amount), 0) FROM gold_pp
                                     WHERE ledger_code = '7020' AND amount > 0),
        'expense_other_recovery_grams', (SELECT COALESCE(-sum(amount), 0) FROM gold_pp
                                         WHERE ledger_code = '7020' AND amount < 0),
        'open_accounts', (SELECT count(*) FROM bal),
        'total_receivable', (SELECT COALESCE(-sum(balance), 0) FROM bal WHERE balance < 0),
        'total_payable', (SELECT COALESCE(sum(balance), 0) FROM bal WHERE balance > 0),
        'net', (SELECT COALESCE(-sum(balance), 0) FROM bal),
        'profit', COALESCE((
            SELECT json_agg(json_build_object('unit', unit, 'net', net)
                            ORDER BY unit <> 'GOLD_HAS', unit <> c.base_currency, unit)
            FROM (SELECT unit, -sum(amount) AS net FROM pp GROUP BY unit) u, c), '[]'),
        'groups', COALESCE((
            SELECT json_agg(json_build_object(
                'key', g.key,
                'label', CASE g.key WHEN 'workshop' THEN 'Atölyeler' ELSE 'Şubeler' END,
                'transaction_count', g.n, 'gold_in_grams', g.gold_in,
                'gold_out_grams', g.gold_out,
                'fire_loss_grams', CASE WHEN g.key = 'workshop' THEN
                    (SELECT COALESCE(sum(amount), 0) FROM gold_pp
                     WHERE ledger_code = '7010' AND amount > 0 AND acat = 'workshop') ELSE 0 END,
                'fire_recovery_grams', CASE WHEN g.key = 'workshop' THEN
                    (SELECT COALESCE(-sum(amount), 0) FROM gold_pp
                     WHERE ledger_code = '7010' AND amount < 0 AND acat = 'workshop') ELSE 0 END,
                'branch_profit_grams', CASE WHEN g.key = 'branch' THEN
                    (SELECT COALESCE(-sum(amount), 0) FROM gold_pp WHERE ledger_code = '6030')
                    ELSE 0 END,
                'profit_remitted_grams', CASE WHEN g.key = 'branch' THEN
                    (SELECT COALESCE(sum(amount), 0) FROM gold_pp WHERE ledger_code = '7030')
                    ELSE 0 END) ORDER BY g.key DESC)
            FROM grp g), '[]'),
        'top_accounts', COALESCE((
            SELECT json_agg(json_build_object('account_id', id, 'account_name', name,
                                              'account_type', type, 'balance', balance)
                            ORDER BY abs(balance) DESC, name)
            FROM (SELECT * FROM bal ORDER BY abs(balance) DESC, name LIMIT 5) t), '[]'),
        'period', (SELECT period FROM period),
        'period_label', CASE
            WHEN (SELECT period FROM period) IS NOT NULL OR $2::date IS NULL
                 OR $4::date IS NULL THEN NULL
            WHEN $2::date = $4::date THEN to_char($2::date, 'DD.MM.YYYY')
            ELSE to_char($2::date, 'DD.MM.YYYY') || ' – ' || to_char($4::date, 'DD.MM.YYYY')
        END))::text
)sql"};

// The methods below run their statements by name, so one that is declared above but left out of
// this list would not be prepared from it and would fail when called. The array has static
// storage, which keeps the span made from it valid for the whole run of the program.
constexpr db::Statement kStatements[] = {kHasAccount, kStatement, kIncomeExpense, kActivity};

std::string name(const db::Statement& s) {
    return std::string(s.name);
}

// Reads the first column as JSON text, which is why the report statements end in ::text. Their
// COALESCE and json_build_object calls give a value even for a period without rows. Text that is
// not JSON makes parse throw.
http::Json one_json(const pqxx::row& r) {
    return r[0].is_null() ? http::Json::object() : http::Json::parse(r[0].as<std::string>());
}

}  // namespace

std::span<const db::Statement> ReportStore::statements() {
    return kStatements;
}

// Must be asked before account_statement: that statement picks postings by account id alone and
// uses the company only for its zone and base currency, so this check is what ties the account to
// the company.
bool ReportStore::has_account(const std::string& company_id, const std::string& account_id) {
    // exec_prepared1 throws unless exactly one row comes back. The statements here meet that on
    // empty data too: at its outer level each is a SELECT with no FROM or an aggregate without
    // GROUP BY.
    return tx_.exec_prepared1(name(kHasAccount), company_id, account_id)[0].as<bool>();
}

// Running balances are summed oldest first over the history before hi, and only then does the CTE
// `inside` drop what lies before lo; filtering earlier would start them at zero. Signs are turned,
// so a posting of -5 moves the balance by +5. With changes of 5, -2 and 4, the first of them
// before lo, opening is 5, the entries are listed with balances 7 and 3, and closing is 7. Equal
// times are ordered by id in both the sum and the listing, so the two agree.
http::Json ReportStore::account_statement(const std::string& company_id,
                                          const std::string& account_id, const Range& range) {
    // An absent part must arrive as SQL null for COALESCE in BOUNDS to fall through from instant
    // to day to infinity. A last day of 2025-03-31 puts hi at the company's midnight of
    // 2025-04-01; a last instant gets one microsecond added, which makes the inclusive bound
    // exclusive. The account is $6. In the result, a gold line with no pure weight counts weight
    // times fineness over 1000, so 10 g at 916 is 9.16 g, and an entry with several finenesses or
    // none shows millesimal 0.
    return one_json(tx_.exec_prepared1(name(kStatement), company_id, db::nullable(range.from.day),
                                       db::nullable(range.from.instant), db::nullable(range.to.day),
                                       db::nullable(range.to.instant), account_id));
}

// Gives a JSON array, empty when nothing matches. Postings are split by side before they are
// summed, so a code with 3 and -1 in one unit gives two rows, EXPENSE 3 and INCOME -1, not one row
// of 2. The balance keeps the posting's sign, so income is negative here. INCOME rows come first
// because kind is sorted descending. The last join is an inner one, so a code needs a row in
// ledger_codes to appear.
http::Json ReportStore::income_expense(const std::string& company_id, const Range& range) {
    // The period is tested on the transaction's created_at with hi left out, so adjoining day
    // ranges count a posting once: one made at midnight between March and April belongs to April
    // alone.
    return one_json(tx_.exec_prepared1(name(kIncomeExpense), company_id,
                                       db::nullable(range.from.day),
                                       db::nullable(range.from.instant), db::nullable(range.to.day),
                                       db::nullable(range.to.instant)));
}

// Mixes two time frames: counts, weights and profit follow the range, while the open accounts,
// their totals and top_accounts come from vault_balance_sums as it stands. There a negative
// balance is receivable: -12 and 5 give receivable 12, payable 5 and net 7, and a position of
// 0.005 or less in size does not count as open. Labour accruals are kept out of tx so that they
// are not counted as transactions of their own. Profit lists gold first, then the base currency,
// then the other units.
http::Json ReportStore::activity_summary(const std::string& company_id, const Range& range,
                                         const std::string& now_utc) {
    // The time goes in as $6 and becomes a calendar day of the company zone. A period name needs
    // both bounds as days, the last not before today, and a whole unit: on 2025-03-05, Monday
    // 2025-03-03 to 2025-03-09 is "week", but 2025-03-03 to 2025-03-05 is labelled with its two
    // dates. A range that lies in the past is labelled with dates too. Instants leave both fields
    // null and json_strip_nulls removes them, so readers must expect the keys to be absent.
    return one_json(tx_.exec_prepared1(name(kActivity), company_id, db::nullable(range.from.day),
                                       db::nullable(range.from.instant), db::nullable(range.to.day),
                                       db::nullable(range.to.instant), now_utc));
}

}  // namespace brenvika::reports
