/*
 * Holds the ledger's SQL as named prepared statements, with the methods that bind their arguments
 * and turn the rows into ids, flags or parsed JSON. Everything runs on the transaction kept in
 * tx_, so locks, settings and writes last until the caller ends it. A new transaction goes through
 * insert, insert_accruals and post in that order; create does all three, and a bulk save calls
 * them one by one. A deletion takes its ids from deletion_set, which locks the rows, and hands
 * them to reverse. Counts and totals first have parts split the date range, then combine ready
 * month sums with single facts at the edges.
 */
#include "transactions/store.hpp"

namespace brenvika::transactions {

namespace {

// The filter over live transactions, $1 the company and $2..$17 the parts of Filter (NULL or
// false: no restriction). Calendar dates are days of the company's zone, `to` inclusive; each
// bound is a subquery computed once, so that the time index can take it.
#define TX_FILTER                                                                               \
    " FROM transactions t LEFT JOIN accounts a ON a.id = t.account_id"                          \
    " WHERE t.company_id = $1::uuid AND t.deleted_at IS NULL"                                   \
    " AND ($2::text[] IS NULL OR t.type = ANY($2::text[]))"                                     \
    " AND ($3::text[] IS NULL OR t.type <> ALL($3::text[]))"                                    \
    " AND ($4::uuid[] IS NULL OR t.account_id = ANY($4::uuid[]))"                               \
    " AND ($5::uuid[] IS NULL OR t.account_id IS NULL OR t.account_id <> ALL($5::uuid[]))"      \
    " AND ($6::text[] IS NULL OR a.type = ANY($6::text[]))"                                     \
    " AND ($7::text[] IS NULL OR a.type IS NULL OR a.type <> ALL($7::text[]))"                  \
    " AND (($8::numeric IS NULL AND $9::numeric IS NULL) OR EXISTS (SELECT 1"                   \
    "      FROM transaction_lines fl WHERE fl.transaction_id = t.id AND fl.line_type = 'GOLD'"  \
    "      AND ($8::numeric IS NULL OR fl.millesimal_fineness >= $8::numeric)"                  \
    "      AND ($9::numeric IS NULL OR fl.millesimal_fineness <= $9::numeric)))"                \
    " AND (NOT $10::boolean OR EXISTS (SELECT 1 FROM transactions lc WHERE lc.parent_id = t.id" \
    "      AND lc.type = 'LABOR_ACCRUAL' AND lc.deleted_at IS NULL))"                           \
    " AND (NOT $11::boolean OR NOT EXISTS (SELECT 1 FROM transactions lc"                       \
    "      WHERE lc.parent_id = t.id AND lc.type = 'LABOR_ACCRUAL' AND lc.deleted_at IS NULL))" \
    " AND ($12::date IS NULL OR t.created_at >= (SELECT $12::date::timestamp AT TIME ZONE"      \
    "      time_zone FROM companies WHERE id = $1::uuid))"                                      \
    " AND ($13::timestamptz IS NULL OR t.created_at >= $13::timestamptz)"                       \
    " AND ($14::date IS NULL"                                                                   \
    "      OR t.created_at < (SELECT ($14::date + 1)::timestamp AT TIME ZONE time_zone"         \
    "                         FROM companies WHERE id = $1::uuid))"                             \
    " AND ($15::timestamptz IS NULL OR t.created_at <= $15::timestamptz)"                       \
    " AND ($16::uuid IS NULL OR t.account_id = $16::uuid)"                                      \
    " AND (NOT $17::boolean OR NOT t.is_accrual)"

// Builds the whole answer in the database as one JSON object. A company's own row in
// transaction_type_meta wins field by field, so a company that set just an icon still gets the
// default colour. Groups follow the smallest sort_order among their types.
constexpr db::Statement kLookups{"tx.lookups", R"sql(
    SELECT json_build_object(
        'transaction_types', (SELECT json_agg(json_build_object(
                'id', t.id, 'code', t.code, 'category', t.category,
                'color_key', COALESCE(m.color_key, t.color_key),
                'icon', COALESCE(m.icon, t.icon),
                'is_active', COALESCE(m.is_active, t.is_active)) ORDER BY t.sort_order)
            FROM transaction_types t
            LEFT JOIN transaction_type_meta m ON m.type_id = t.id AND m.company_id = $1::uuid),
        'account_types', (SELECT json_agg(json_build_object(
                'code', code, 'category', category, 'priority', priority) ORDER BY priority)
            FROM account_types),
        'account_type_tx_map', (SELECT json_agg(json_build_object(
                'account_type_code', account_type_code,
                'transaction_type_code', transaction_type_code)
                ORDER BY account_type_code, transaction_type_code)
            FROM account_type_tx_map),
        'type_groups', (SELECT json_agg(json_build_object('category', category, 'codes', codes)
                                        ORDER BY first)
            FROM (SELECT category, json_agg(code ORDER BY sort_order) AS codes,
                         min(sort_order) AS first
                  FROM transaction_types GROUP BY category) g))
)sql"};

// Has no company condition: the codes are common to all companies.
constexpr db::Statement kTypeCodes{"tx.type_codes", "SELECT code FROM transaction_types"};

// Inserts by selecting from transaction_types, so an unknown type writes no row, which the caller
// sees in the row count. The id is compared as text, so a malformed one finds nothing where a cast
// to uuid would raise an error. A NULL argument keeps the stored value; it does not bring the
// default back.
constexpr db::Statement kUpdateMeta{"tx.update_meta", R"sql(
    INSERT INTO transaction_type_meta (company_id, type_id, color_key, icon, is_active)
    SELECT $1::uuid, id, $3, $4, $5::boolean FROM transaction_types WHERE id::text = $2
    ON CONFLICT (company_id, type_id) DO UPDATE SET
        color_key = COALESCE(EXCLUDED.color_key, transaction_type_meta.color_key),
        icon = COALESCE(EXCLUDED.icon, transaction_type_meta.icon),
        is_active = COALESCE(EXCLUDED.is_active, transaction_type_meta.is_active)
)sql"};

// The company is part of the condition, so an account of another company reads as missing.
constexpr db::Statement kAccountExists{"tx.account_exists", R"sql(
    SELECT 1 FROM accounts WHERE id = $2::uuid AND company_id = $1::uuid
)sql"};

// The first transaction of a company creates its counter with 1, the next one gets 2, and so on.
// The upsert locks the counter row until the transaction ends: concurrent saves of one company
// wait for each other and get different numbers, and a rollback gives the number back.
constexpr db::Statement kNextNo{"tx.next_no", R"sql(
    INSERT INTO document_counters (company_id, last_no) VALUES ($1::uuid, 1)
    ON CONFLICT (company_id) DO UPDATE SET last_no = document_counters.last_no + 1
    RETURNING last_no
)sql"};

// Writes ordinary transactions. Accruals have a statement of their own, kInsertAccruals, which
// fills the parent columns and takes no document number.
constexpr db::Statement kInsert{"tx.insert", R"sql(
    INSERT INTO transactions (company_id, type, account_id, document_no, created_at, created_by,
                              description, parent_id, parent_tx_line_id, link_type, is_accrual,
                              is_instant_conversion, instant_conversion_rate,
                              instant_conversion_source_amount, instant_conversion_currency)
    VALUES ($1::uuid, $2, $3::uuid, $4::bigint, $5::timestamptz, $6::uuid, $7, $8::uuid,
            $9::uuid, $10, $11::boolean, $12::boolean, $13::numeric, $14::numeric, $15)
    RETURNING id::text
)sql"};

// The columns of a line as the statements below read them from a JSON array of lines; decimals
// travel as JSON strings, so that nothing rounds them on the way.
#define LINE_RECORD                                                                             \
    "line_no integer, line_type text, direction text, weight_grams numeric,"                    \
    " millesimal_fineness numeric, pure_gold_grams numeric, quantity integer, labor_type text," \
    " labor_rate numeric, amount_tl numeric, forex_currency text, amount_forex numeric,"        \
    " forex_rate numeric, product_name text, description text"
// The order has to match LINE_VALUES, because INSERT ... SELECT pairs columns and values by
// position. A new column needs an entry in LINE_RECORD, here, in LINE_VALUES and in lines_json.
#define LINE_COLUMNS                                                                          \
    "line_no, line_type, direction, weight_grams, millesimal_fineness, pure_gold_grams,"      \
    " quantity, labor_type, labor_rate, amount_tl, forex_currency, amount_forex, forex_rate," \
    " product_name, description"
// Takes the row alias as a string literal. Fine gold that was given is kept; otherwise it is
// derived, so 10 g at fineness 916 stores 10 * 916 / 1000 = 9.16. Without a fineness the product
// is NULL and the column stays NULL.
#define LINE_VALUES(x)                                                                       \
    x ".line_no, " x ".line_type, " x ".direction, " x ".weight_grams, " x                   \
      ".millesimal_fineness, COALESCE(" x ".pure_gold_grams, " x ".weight_grams * " x        \
      ".millesimal_fineness / 1000), " x ".quantity, " x ".labor_type, " x ".labor_rate, " x \
      ".amount_tl, " x ".forex_currency, " x ".amount_forex, " x ".forex_rate, " x           \
      ".product_name, " x ".description"

// All lines of a transaction in one statement; their ids in line order.
constexpr db::Statement kInsertLines{
    "tx.insert_lines",
    "WITH made AS (INSERT INTO transaction_lines (transaction_id, " LINE_COLUMNS
    ")"
    " SELECT $1::uuid, " LINE_VALUES("x") " FROM json_to_recordset($2::json) AS x(" LINE_RECORD
                                          ") RETURNING id, line_no)"
                                          " SELECT id::text FROM made ORDER BY line_no"};

// The labour accruals of one transaction, with their lines, in one statement; they are posted
// with their parent.
constexpr db::Statement kInsertAccruals{
    "tx.insert_accruals",
    "WITH src AS (SELECT gen_random_uuid() AS id, x.ord, x.parent_tx_line_id, x.description,"
    " x.lines FROM json_to_recordset($6::json)"
    " AS x(ord integer, parent_tx_line_id uuid, description text, lines json)),"
    " made AS (INSERT INTO transactions (id, company_id, type, account_id, created_at,"
    " created_by, description, parent_id, parent_tx_line_id, link_type, is_accrual)"
    " SELECT id, $1::uuid, 'LABOR_ACCRUAL', $2::uuid, $3::timestamptz, $4::uuid, description,"
    " $5::uuid, parent_tx_line_id, 'LABOR', true FROM src ORDER BY ord)"
    " INSERT INTO transaction_lines (transaction_id, " LINE_COLUMNS ")"
    " SELECT src.id, " LINE_VALUES("l") " FROM src"
    " CROSS JOIN LATERAL json_to_recordset(src.lines) AS l(" LINE_RECORD ")"};

// The database function gets nothing but the id, so the lines and accruals have to be in their
// tables before it is called.
constexpr db::Statement kPost{"tx.post", "SELECT ledger_post($1::uuid)"};

// Sets the link on the first transaction alone; kDeletionSet follows it in that direction.
constexpr db::Statement kLink{"tx.link", R"sql(
    UPDATE transactions SET linked_transaction_id = $2::uuid WHERE id = $1::uuid
)sql"};

// Sees live transactions of the company. The JSON is cast to text because the callers parse it
// from a string.
constexpr db::Statement kFind{"tx.find", R"sql(
    SELECT ledger_tx_json(t, true)::text FROM transactions t
    WHERE t.id = $2::uuid AND t.company_id = $1::uuid AND t.deleted_at IS NULL
)sql"};

// The page, each row with its account's balance after it: one pass in place order over the
// postings of the page's accounts, with a zero marker at each row's place for every unit the
// account has, so that a row without postings of its own still reads the sums before it.
constexpr db::Statement kPage{
    "tx.page", "WITH p AS (SELECT t.*" TX_FILTER
               " ORDER BY t.created_at DESC, t.id DESC LIMIT $18::bigint OFFSET $19::bigint),"
               R"sql(
    own AS (
        SELECT account_id, unit, tx_at, tx_key, amount FROM postings
        WHERE account_id IN (SELECT account_id FROM p)
    ), places AS (
        SELECT p.id AS row_id, p.account_id, u.unit, p.created_at AS tx_at,
               COALESCE(p.parent_id, p.id) AS tx_key
        FROM p JOIN (SELECT DISTINCT account_id, unit FROM own) u ON u.account_id = p.account_id
    ), run AS (
        SELECT row_id, unit,
               -sum(amount) OVER (PARTITION BY account_id, unit ORDER BY tx_at, tx_key) AS balance
        FROM (SELECT NULL::uuid AS row_id, account_id, unit, tx_at, tx_key, amount FROM own
              UNION ALL
              SELECT row_id, account_id, unit, tx_at, tx_key, 0 FROM places) e
    ), bal AS (
        SELECT row_id, jsonb_object_agg(unit, balance) AS sums FROM run
        WHERE row_id IS NOT NULL GROUP BY row_id
    )
    SELECT COALESCE(json_agg(ledger_tx_json(p, true,
               CASE WHEN p.account_id IS NOT NULL THEN
                   ledger_balance_json(COALESCE(bal.sums, '{}'), c.base_currency) END)
           ORDER BY p.created_at DESC, p.id DESC), '[]')::text
    FROM p LEFT JOIN bal ON bal.row_id = p.id JOIN companies c ON c.id = $1::uuid
)sql"};

// The filter's range [from, to) split into whole UTC months [lo, hi), read from the month sums,
// and the edges [from, lo) and [hi, to), read from the facts; lo = hi = to when no whole month
// fits. $2..$5: the bounds as in TX_FILTER's $12..$15; an inclusive `to` instant ends a
// microsecond (the resolution of timestamptz) after itself.
constexpr db::Statement kMonthRange{"tx.month_range", R"sql(
    WITH range AS (
        SELECT COALESCE($2::date::timestamp AT TIME ZONE c.time_zone, $3::timestamptz,
                        '-infinity') AS from_at,
               COALESCE(($4::date + 1)::timestamp AT TIME ZONE c.time_zone,
                        $5::timestamptz + interval '1 microsecond', 'infinity') AS to_at
        FROM companies c WHERE c.id = $1::uuid
    ), months AS (
        SELECT from_at, to_at,
               CASE WHEN date_trunc('month', from_at AT TIME ZONE 'UTC') AT TIME ZONE 'UTC'
                         = from_at THEN from_at
                    ELSE (date_trunc('month', from_at AT TIME ZONE 'UTC') + interval '1 month')
                         AT TIME ZONE 'UTC' END AS lo,
               date_trunc('month', to_at AT TIME ZONE 'UTC') AT TIME ZONE 'UTC' AS hi
        FROM range
    )
    SELECT from_at::text, (CASE WHEN lo >= hi THEN to_at ELSE lo END)::text,
           (CASE WHEN lo >= hi THEN to_at ELSE hi END)::text, to_at::text
    FROM months
)sql"};

// What the filter asks of a fact or a month sum (alias k), the accounts aside; a fact without
// gold has no fineness, so a fineness filter drops it.
// clang-format off
#define KEY_FILTER(k)                                                                            \
    " AND ($2::text[] IS NULL OR " k ".type = ANY($2::text[]))"                                  \
    " AND ($3::text[] IS NULL OR " k ".type <> ALL($3::text[]))"                                 \
    " AND ($6::text[] IS NULL OR " k ".account_type = ANY($6::text[]))"                          \
    " AND ($7::text[] IS NULL OR " k ".account_type IS NULL"                                     \
    "      OR " k ".account_type <> ALL($7::text[]))"                                            \
    " AND (($8::numeric IS NULL AND $9::numeric IS NULL) OR EXISTS ("                            \
    "      SELECT 1 FROM unnest(" k ".finenesses) x"                                             \
    "      WHERE ($8::numeric IS NULL OR x >= $8::numeric)"                                      \
    "        AND ($9::numeric IS NULL OR x <= $9::numeric)))"                                    \
    " AND (NOT $10::boolean OR " k ".has_labor) AND (NOT $11::boolean OR NOT " k ".has_labor)"   \
    " AND (NOT $17::boolean OR NOT " k ".is_accrual)"
// clang-format on

// The facts of the edges [$19, $20) and [$21, $22) and the month sums of [$20, $21), unless the
// filter keeps only named accounts ($18).
#define EDGE_FACTS                                                                                 \
    " FROM ledger_gold_facts e WHERE NOT $18::boolean AND e.company_id = $1::uuid"                 \
    " AND ((e.created_at >= $19::timestamptz AND e.created_at < $20::timestamptz)"                 \
    "      OR (e.created_at >= $21::timestamptz AND e.created_at < $22::timestamptz))" KEY_FILTER( \
        "e")
// Months are taken from $20 up to but not including $21. When no whole month fits, both bounds are
// equal and this part yields nothing, leaving the range to the edges.
#define WHOLE_MONTHS                                                                \
    " FROM ledger_gold_months m WHERE NOT $18::boolean AND m.company_id = $1::uuid" \
    " AND m.month >= $20::timestamptz AND m.month < $21::timestamptz" KEY_FILTER("m")
// The facts of the whole range [$19, $22) that belong to the left-out accounts ($5): taken away
// from the month sums and edges, which count every account. An account's transactions are few and
// found by its index, where reading every line of the range to leave a few out is not.
#define LEFT_OUT_FACTS                                                                      \
    " FROM transactions x JOIN ledger_gold_facts e ON e.transaction_id = x.id"              \
    " WHERE NOT $18::boolean AND $5::uuid[] IS NOT NULL AND x.account_id = ANY($5::uuid[])" \
    " AND x.deleted_at IS NULL AND e.company_id = $1::uuid"                                 \
    " AND e.created_at >= $19::timestamptz AND e.created_at < $22::timestamptz" KEY_FILTER("e")

// Gold lines of the filtered transactions, summed by direction and by account type (an
// accountless transaction counts as CUSTOMER); labour is the fine gold of the live labour
// accruals of each line. A filter keeping only named accounts ($18) reads the lines of its
// transactions; any other reads the month sums of the whole months [$20, $21) and the facts of
// the edges [$19, $20) and [$21, $22), less the facts of the accounts it leaves out.
constexpr db::Statement kTotals{"tx.totals",
                                R"sql(
    WITH f AS (SELECT t.id, t.type, a.type AS account_type)sql" TX_FILTER
                                " AND $18::boolean),"
                                R"sql(
    g AS (
        SELECT f.id, f.type, f.account_type, l.direction,
               COALESCE(l.weight_grams, 0) AS gross,
               COALESCE(l.pure_gold_grams, l.weight_grams * l.millesimal_fineness / 1000,
                        l.weight_grams, 0) AS fine,
               COALESCE((SELECT sum(COALESCE(cl.pure_gold_grams, 0))
                         FROM transactions c JOIN transaction_lines cl ON cl.transaction_id = c.id
                         WHERE c.parent_tx_line_id = l.id AND c.type = 'LABOR_ACCRUAL'
                           AND c.deleted_at IS NULL), 0) AS labor
        FROM f JOIN transaction_lines l ON l.transaction_id = f.id AND l.line_type = 'GOLD'
    ), parts AS (
        SELECT account_type, type,
               COALESCE(sum(gross) FILTER (WHERE direction = 'IN'), 0) AS in_gross,
               COALESCE(sum(fine) FILTER (WHERE direction = 'IN'), 0) AS in_fine,
               COALESCE(sum(labor) FILTER (WHERE direction = 'IN'), 0) AS in_labor,
               count(DISTINCT id) FILTER (WHERE direction = 'IN') AS in_count,
               COALESCE(sum(gross) FILTER (WHERE direction = 'OUT'), 0) AS out_gross,
               COALESCE(sum(fine) FILTER (WHERE direction = 'OUT'), 0) AS out_fine,
               COALESCE(sum(labor) FILTER (WHERE direction = 'OUT'), 0) AS out_labor,
               count(DISTINCT id) FILTER (WHERE direction = 'OUT') AS out_count
        FROM g GROUP BY account_type, type
        UNION ALL
        SELECT e.account_type, e.type, sum(e.in_gross), sum(e.in_fine), sum(e.in_labor),
               sum(e.in_count), sum(e.out_gross), sum(e.out_fine), sum(e.out_labor),
               sum(e.out_count)
    )sql" EDGE_FACTS R"sql(
          AND e.in_count + e.out_count > 0
        GROUP BY e.account_type, e.type
        UNION ALL
        SELECT m.account_type, m.type, sum(m.in_gross), sum(m.in_fine), sum(m.in_labor),
               sum(m.in_count), sum(m.out_gross), sum(m.out_fine), sum(m.out_labor),
               sum(m.out_count)
    )sql" WHOLE_MONTHS R"sql(
          AND m.in_count + m.out_count > 0
        GROUP BY m.account_type, m.type
        UNION ALL
        SELECT e.account_type, e.type, -sum(e.in_gross), -sum(e.in_fine), -sum(e.in_labor),
               -sum(e.in_count), -sum(e.out_gross), -sum(e.out_fine), -sum(e.out_labor),
               -sum(e.out_count)
    )sql" LEFT_OUT_FACTS R"sql(
          AND e.in_count + e.out_count > 0
        GROUP BY e.account_type, e.type
    ), per AS (
        SELECT COALESCE(account_type, 'CUSTOMER') AS account_type,
               sum(in_gross) AS in_gross, sum(in_fine) AS in_fine, sum(in_labor) AS in_labor,
               sum(in_count) AS in_count, sum(out_gross) AS out_gross,
               sum(out_fine) AS out_fine, sum(out_labor) AS out_labor,
               sum(out_count) AS out_count,
               COALESCE(sum(out_fine) FILTER (WHERE type LIKE 'INTERCOMPANY_TRANSFER_%'), 0)
                   AS given_has,
               COALESCE(sum(out_gross) FILTER (WHERE type LIKE 'INTERCOMPANY_TRANSFER_%'), 0)
                   AS given_gross,
               COALESCE(sum(in_fine) FILTER (WHERE type LIKE 'INTERCOMPANY_TRANSFER_%'), 0)
                   AS received_has,
               COALESCE(sum(in_gross) FILTER (WHERE type LIKE 'INTERCOMPANY_TRANSFER_%'), 0)
                   AS received_gross,
               COALESCE(sum(in_fine + out_fine) FILTER (WHERE type = 'INTERCOMPANY_PROFIT_IN'), 0)
                   AS profit_received_has,
               COALESCE(sum(in_fine + out_fine) FILTER (WHERE type = 'INTERCOMPANY_PROFIT_OUT'),
                        0) AS profit_remitted_has,
               COALESCE(sum(in_fine + out_fine) FILTER (WHERE type IN ('FIRE_LOSS',
                                                                      'WORKSHOP_FIRE_LOSS')), 0)
                   AS fire_loss_has,
               COALESCE(sum(in_fine + out_fine) FILTER (WHERE type IN ('FIRE_RECOVERY',
                                                                      'WORKSHOP_FIRE_RECOVERY')),
                        0) AS fire_recovery_has,
               COALESCE(sum(in_fine + out_fine) FILTER (WHERE type = 'EXPENSE_ENTRY'), 0)
                   AS expense_loss_has,
               COALESCE(sum(in_fine + out_fine) FILTER (WHERE type = 'EXPENSE_GAIN'), 0)
                   AS expense_recovery_has
        FROM parts GROUP BY 1
        -- an account type whose every transaction was left out is absent, as it is from lines
        HAVING sum(in_count + out_count) > 0
    )
    SELECT json_build_object(
        'in', json_build_object('gross_grams', COALESCE(sum(in_gross), 0),
                                'has_grams', COALESCE(sum(in_fine), 0),
                                'labor_has', COALESCE(sum(in_labor), 0),
                                'tx_count', COALESCE(sum(in_count), 0)),
        'out', json_build_object('gross_grams', COALESCE(sum(out_gross), 0),
                                 'has_grams', COALESCE(sum(out_fine), 0),
                                 'labor_has', COALESCE(sum(out_labor), 0),
                                 'tx_count', COALESCE(sum(out_count), 0)),
        'by_account_type', COALESCE(json_agg(json_build_object(
            'account_type', account_type,
            'in', json_build_object('gross_grams', in_gross, 'has_grams', in_fine,
                                    'labor_has', in_labor, 'tx_count', in_count),
            'out', json_build_object('gross_grams', out_gross, 'has_grams', out_fine,
                                     'labor_has', out_labor, 'tx_count', out_count),
            'intercompany', json_build_object(
                'given_has', given_has, 'given_gross', given_gross,
                'received_has', received_has, 'received_gross', received_gross,
                'profit_received_has', profit_received_has,
                'profit_remitted_has', profit_remitted_has),
            'fire_expense', json_build_object(
                'fire_loss_has', fire_loss_has, 'fire_recovery_has', fire_recovery_has,
                'expense_loss_has', expense_loss_has,
                'expense_recovery_has', expense_recovery_has)) ORDER BY account_type), '[]'))::text
    FROM per
)sql"};

// The number of filtered transactions, from the same parts as the totals.
constexpr db::Statement kCount{"tx.count", "SELECT (SELECT count(*)" TX_FILTER
                                           " AND $18::boolean)"
                                           " + (SELECT count(*)" EDGE_FACTS
                                           ")"
                                           " + (SELECT COALESCE(sum(m.facts), 0)" WHOLE_MONTHS
                                           ")"
                                           " - (SELECT count(*)" LEFT_OUT_FACTS ")"};

// Reads the balance at the place kPage gives a row: its time, then the parent's id or its own. An
// accrual thus stands at the place of its parent.
constexpr db::Statement kBalanceAtTop{"tx.balance_at_top", R"sql(
    SELECT ledger_balance($1::uuid, t.created_at, COALESCE(t.parent_id, t.id), true)::text
    FROM transactions t WHERE t.id = $2::uuid
)sql"};

// Collects the transaction itself, its children and the transaction it links to. FOR UPDATE makes
// a second deleter wait; under read committed, PostgreSQL then checks the conditions again, and
// rows marked deleted in the meantime drop out. Sorting by id lets concurrent deleters lock in the
// same order, which keeps them from deadlocking over the same rows.
constexpr db::Statement kDeletionSet{"tx.deletion_set", R"sql(
    SELECT t.id::text FROM transactions t
    WHERE t.company_id = $1::uuid AND t.deleted_at IS NULL
      AND (t.id = $2::uuid
           OR t.parent_id = $2::uuid
           OR t.id = (SELECT linked_transaction_id FROM transactions WHERE id = $2::uuid))
    ORDER BY t.id
    FOR UPDATE
)sql"};

// Separates "already deleted" from "unknown" once deletion_set has come back without the id.
constexpr db::Statement kIsDeleted{"tx.is_deleted", R"sql(
    SELECT 1 FROM transactions
    WHERE id = $2::uuid AND company_id = $1::uuid AND deleted_at IS NOT NULL
)sql"};

// The reversal: negated postings beside the originals, and the transactions marked deleted.
constexpr db::Statement kReversePostings{"tx.reverse_postings", R"sql(
    INSERT INTO postings (company_id, transaction_id, line_id, ledger_code, account_id, unit,
                          amount, is_reversal, posted_at)
    SELECT company_id, transaction_id, line_id, ledger_code, account_id, unit, -amount, true,
           $2::timestamptz
    FROM postings WHERE transaction_id = ANY($1::uuid[]) AND NOT is_reversal
)sql"};

// The rows stay in the table; the statements for the list, the single record and the deletion set
// leave them out by deleted_at.
constexpr db::Statement kMarkDeleted{"tx.mark_deleted", R"sql(
    UPDATE transactions SET deleted_at = $2::timestamptz WHERE id = ANY($1::uuid[])
)sql"};

// Each statement that a method runs by name has to be listed here, because statements() hands out
// this array and exec_prepared fails for a name that was not prepared on the connection.
constexpr db::Statement kStatements[] = {
    kLookups,         kTypeCodes,      kUpdateMeta, kAccountExists, kNextNo,      kInsert,
    kInsertLines,     kInsertAccruals, kPost,       kLink,          kFind,        kPage,
    kCount,           kMonthRange,     kTotals,     kBalanceAtTop,  kDeletionSet, kIsDeleted,
    kReversePostings, kMarkDeleted};

std::string name(const db::Statement& s) {
    return std::string(s.name);
}

using db::nullable;
// libpqxx binds a null C string as SQL NULL. insert passes it for columns that an ordinary
// transaction leaves empty.
constexpr const char* kNull = nullptr;

// Spells the value as text for the ::boolean casts in the statements.
const char* flag(bool value) {
    return value ? "true" : "false";
}

// Each plan is made for the filter's own values: with a generic plan every "IS NULL OR" part
// would stay in the query. No JIT: over the whole ledger its compiling alone took longer than the
// query it compiled.
void custom_plans(pqxx::transaction_base& tx) {
    // SET LOCAL holds until the transaction ends, so it also covers later statements of the same
    // transaction, and connections used again afterwards are unaffected. It has to come before the
    // query whose plan it is to shape.
    tx.exec0("SET LOCAL plan_cache_mode = force_custom_plan");
    tx.exec0("SET LOCAL jit = off");
}

// Expands to exactly the 17 arguments $1..$17 of TX_FILTER, in its order, so the next argument in
// a call is $18. A swapped pair of the same type would go unnoticed by compiler and database
// alike. The macro names f many times, so pass a plain variable.
#define FILTER_ARGS(company, f)                                                                    \
    company, nullable(f.types), nullable(f.exclude_types), nullable(f.account_ids),                \
        nullable(f.exclude_account_ids), nullable(f.account_types),                                \
        nullable(f.exclude_account_types), nullable(f.millesimal_min), nullable(f.millesimal_max), \
        flag(f.has_labor), flag(f.without_labor), nullable(f.from_date), nullable(f.from_instant), \
        nullable(f.to_date), nullable(f.to_instant), nullable(f.account_id),                       \
        flag(f.exclude_accrual)

}  // namespace

// Writes a PostgreSQL array literal: the items A and B become {A,B}. Items go in as they stand,
// without quoting, so the list must hold plain values such as codes and uuids, with no comma,
// brace, quote or backslash.
std::optional<std::string> pg_array(const std::vector<std::string>& items) {
    // An empty list becomes no value instead of "{}". In the filter NULL means no restriction,
    // while = ANY('{}') would match no row at all.
    if (items.empty())
        return std::nullopt;
    std::string out = "{";
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i == 0 ? "" : ",") + items[i];
    return out + "}";
}

// The span points into a constant array with static lifetime, so it stays valid for the whole run.
std::span<const db::Statement> TransactionStore::statements() {
    return kStatements;
}

http::Json TransactionStore::lookups(const std::string& company_id) {
    // exec_prepared1 throws unless exactly one row comes back. That holds here, as a SELECT of one
    // built object without a FROM gives one row even when the tables are empty.
    return http::Json::parse(tx_.exec_prepared1(name(kLookups), company_id)[0].as<std::string>());
}

std::vector<std::string> TransactionStore::type_codes() {
    std::vector<std::string> out;
    for (const auto& r : tx_.exec_prepared(name(kTypeCodes)))
        out.push_back(r[0].as<std::string>());
    return out;
}

// True when a row was inserted or updated, false when the type does not exist.
bool TransactionStore::update_type_meta(const std::string& company_id, const std::string& type_id,
                                        const std::optional<std::string>& color_key,
                                        const std::optional<std::string>& icon,
                                        const std::optional<bool>& is_active) {
    // The flag has three states: true, false and not given. The last one stays empty and reaches
    // the statement as NULL, which keeps the stored flag.
    const std::optional<std::string> active =
        is_active ? std::optional<std::string>(flag(*is_active)) : std::nullopt;
    return tx_.exec_prepared(name(kUpdateMeta), company_id, type_id, nullable(color_key),
                             nullable(icon), nullable(active))
               .affected_rows() == 1;
}

bool TransactionStore::account_exists(const std::string& company_id,
                                      const std::string& account_id) {
    return !tx_.exec_prepared(name(kAccountExists), company_id, account_id).empty();
}

namespace {

// Lines as kInsertLines and kInsertAccruals read them.
http::Json lines_json(const std::vector<LineForm>& lines) {
    http::Json out = http::Json::array();
    // Numbers start at 1 in each list of lines. kInsertLines returns the new ids sorted by this
    // number, which ties them back to the order of the form.
    int line_no = 0;
    for (const auto& l : lines) {
        http::Json row{
            {"line_no", ++line_no}, {"line_type", l.line_type}, {"direction", l.direction}};
        // Leaves out the key of an absent field; json_to_recordset then reads the column as NULL.
        const auto put = [&](const char* key, const std::optional<std::string>& value) {
            if (value)
                row[key] = *value;
        };
        put("weight_grams", l.weight_grams);
        put("millesimal_fineness", l.millesimal_fineness);
        put("pure_gold_grams", l.pure_gold_grams);
        // Travels as a string like the decimals; the integer type declared in LINE_RECORD converts
        // it.
        put("quantity", l.quantity);
        put("labor_type", l.labor_type);
        put("labor_rate", l.labor_rate);
        put("amount_tl", l.amount_tl);
        put("forex_currency", l.forex_currency);
        put("amount_forex", l.amount_forex);
        put("forex_rate", l.forex_rate);
        put("product_name", l.product_name);
        // The line's labor_has is not written here, since it has no column; create turns it into
        // an accrual instead.
        put("description", l.description);
        out.push_back(std::move(row));
    }
    return out;
}

std::string dump(const http::Json& j) {
    // Compact output. The replace handler puts U+FFFD in place of invalid UTF-8, where the default
    // handler would throw in the middle of a save.
    return j.dump(-1, ' ', false, http::Json::error_handler_t::replace);
}

}  // namespace

// Writes the header and lines of one transaction but no accruals and no postings; the caller must
// follow with both, post last, or the transaction stays without effect on the books.
TransactionStore::Inserted TransactionStore::insert(const std::string& company_id,
                                                    const std::string& user_id,
                                                    const std::string& now_utc,
                                                    const TransactionForm& form) {
    // From here on the company's counter row is locked, so other saves of the same company wait
    // until this transaction ends.
    const std::string document_no =
        tx_.exec_prepared1(name(kNextNo), company_id)[0].as<std::string>();
    Inserted out;
    // The three nulls are the parent transaction, the parent line and the link type, and "false"
    // is is_accrual. The arguments follow the numbering of kInsert.
    out.id = tx_.exec_prepared1(name(kInsert), company_id, form.type, nullable(form.account_id),
                                document_no, now_utc, user_id, nullable(form.description), kNull,
                                kNull, kNull, "false", flag(form.is_instant_conversion),
                                nullable(form.instant_conversion_rate),
                                nullable(form.instant_conversion_source_amount),
                                nullable(form.instant_conversion_currency))[0]
                 .as<std::string>();
    // A form without lines is valid here and gives an empty line_ids.
    if (!form.lines.empty()) {
        // The ids arrive in line order, so line_ids[i] belongs to form.lines[i]. Both create and
        // the bulk save rely on this to attach accruals to their gold lines.
        for (const auto& r :
             tx_.exec_prepared(name(kInsertLines), out.id, dump(lines_json(form.lines))))
            out.line_ids.push_back(r[0].as<std::string>());
    }
    return out;
}

// Writes all accruals of one parent in a single statement. Type, link type and accrual flag are
// fixed in the SQL, and the account is the one passed in, so those fields of the forms are not
// read here.
void TransactionStore::insert_accruals(const std::string& company_id, const std::string& user_id,
                                       const std::string& now_utc, const std::string& parent_id,
                                       const std::optional<std::string>& account_id,
                                       const std::vector<TransactionForm>& accruals) {
    // Saves a round trip for transactions without labour.
    if (accruals.empty())
        return;
    http::Json rows = http::Json::array();
    int ord = 0;
    for (const auto& a : accruals) {
        // The lines nest inside their accrual and start again at line_no 1. ord merely sets the
        // order in which the accruals are inserted.
        http::Json row{{"ord", ++ord}, {"lines", lines_json(a.lines)}};
        if (a.parent_tx_line_id)
            row["parent_tx_line_id"] = *a.parent_tx_line_id;
        if (a.description)
            row["description"] = *a.description;
        rows.push_back(std::move(row));
    }
    // The new ids are generated in the src part, which both inserts read. PostgreSQL evaluates a
    // WITH query that is referenced twice only once, so an accrual and its lines get the same id.
    tx_.exec_prepared(name(kInsertAccruals), company_id, nullable(account_id), now_utc, user_id,
                      parent_id, dump(rows));
}

void TransactionStore::post(const std::string& id) {
    tx_.exec_prepared(name(kPost), id);
}

// The complete path for a single transaction, used for the main form and the linked expense alike:
// header and lines, accruals from the lines' labour, then the postings.
std::string TransactionStore::create(const std::string& company_id, const std::string& user_id,
                                     const std::string& now_utc, const TransactionForm& form) {
    const auto made = insert(company_id, user_id, now_utc, form);
    // A line's labour becomes an accrual on that line.
    std::vector<TransactionForm> labour;
    for (std::size_t i = 0; i < form.lines.size(); ++i) {
        const auto& l = form.lines[i];
        // No accrual for a line without labour. The index i still counts the skipped lines, so it
        // keeps matching line_ids.
        if (!l.labor_has)
            continue;
        TransactionForm child;
        child.type = "LABOR_ACCRUAL";
        child.parent_tx_line_id = made.line_ids.at(i);
        LineForm gold;
        gold.line_type = "GOLD";
        // The labour moves the same way as the gold it was charged on.
        gold.direction = l.direction;
        // Labour is already fine gold, so it goes straight into pure_gold_grams with no weight or
        // fineness. A line of 10 g at 916 with labor_has 0.05 thus keeps its 9.16 g of fine gold,
        // and a child of 0.05 g stands beside it.
        gold.pure_gold_grams = l.labor_has;
        gold.labor_type = l.labor_type;
        gold.labor_rate = l.labor_rate;
        gold.product_name = l.product_name;
        child.lines.push_back(std::move(gold));
        labour.push_back(std::move(child));
    }
    // Has to come before post, since the accruals are posted together with their parent.
    insert_accruals(company_id, user_id, now_utc, made.id, form.account_id, labour);
    post(made.id);
    return made.id;
}

void TransactionStore::link(const std::string& id, const std::string& linked_id) {
    tx_.exec_prepared(name(kLink), id, linked_id);
}

// Gives nothing for an id that is unknown, deleted or of another company; the three cases look
// alike here.
std::optional<http::Json> TransactionStore::find(const std::string& company_id,
                                                 const std::string& id) {
    const auto rows = tx_.exec_prepared(name(kFind), company_id, id);
    if (rows.empty())
        return std::nullopt;
    return http::Json::parse(rows[0][0].as<std::string>());
}

// Gives the rows newest first, with the id deciding between equal times, so that paging by offset
// has a fixed order. An empty page comes back as an empty array.
http::Json TransactionStore::page(const std::string& company_id, const Filter& f, long long limit,
                                  long long offset) {
    custom_plans(tx_);
    // In the statement's running sum, a row's zero marker shares time and key with the row's own
    // postings. The default window frame takes in all rows with equal sort values, so the marker
    // reads the sum with those postings included. The sign is then turned: postings of -5 and
    // later 2 give balances of 5 after the first transaction and 3 after the second.
    return http::Json::parse(
        tx_.exec_prepared1(name(kPage), FILTER_ARGS(company_id, f), limit, offset)[0]
            .as<std::string>());
}

// $18..$22 of the count and the totals: whether the filter keeps only named accounts, and its
// range split into the edges and the whole months.
#define PARTS_ARGS(p) p.names_accounts, p.from, p.lo, p.hi, p.to

// Splits the range for count and totals. For a company on UTC, 10 January to 5 April gives edges
// from 10 January to 1 February and from 1 April to 6 April, with February and March from the
// month sums. For 10 to 20 January no whole month fits, so lo, hi and to are equal and the first
// edge covers everything.
TransactionStore::Parts TransactionStore::parts(const std::string& company_id, const Filter& f) {
    const auto range =
        tx_.exec_prepared1(name(kMonthRange), company_id, nullable(f.from_date),
                           nullable(f.from_instant), nullable(f.to_date), nullable(f.to_instant));
    // Naming accounts, by list or singly, switches count and totals to reading the transactions
    // themselves. The flag turns one way of reading on and the other off, so nothing is counted
    // twice.
    return {flag(f.account_ids || f.account_id), range[0].as<std::string>(),
            range[1].as<std::string>(), range[2].as<std::string>(), range[3].as<std::string>()};
}

// Adds the parts of the range and takes away the left-out accounts: 4 facts at the edges, 120 in
// whole months and 6 of excluded accounts make 118. With named accounts the last three parts are
// zero and the plain count stands alone.
long long TransactionStore::count(const std::string& company_id, const Filter& f) {
    custom_plans(tx_);
    const auto p = parts(company_id, f);
    return tx_.exec_prepared1(name(kCount), FILTER_ARGS(company_id, f), PARTS_ARGS(p))[0]
        .as<long long>();
}

// Joins the same parts by account type and transaction type, with the left-out accounts entering
// as negative sums: 50 g from the months and 20 g left out come to 30 g. tx_count is kept per
// direction, so a transaction with gold lines both ways counts once in each.
http::Json TransactionStore::totals(const std::string& company_id, const Filter& f) {
    custom_plans(tx_);
    const auto p = parts(company_id, f);
    return http::Json::parse(
        tx_.exec_prepared1(name(kTotals), FILTER_ARGS(company_id, f), PARTS_ARGS(p))[0]
            .as<std::string>());
}

// Gives nothing when the transaction does not exist, and list then leaves balance_before_page out
// of its answer.
std::optional<http::Json> TransactionStore::balance_at_top(const std::string& account_id,
                                                           const std::string& tx_id) {
    const auto rows = tx_.exec_prepared(name(kBalanceAtTop), account_id, tx_id);
    if (rows.empty())
        return std::nullopt;
    return http::Json::parse(rows[0][0].as<std::string>());
}

// Locks what it returns until the transaction ends. The result can hold related transactions
// without the named one, so callers must look for the id itself before they reverse anything.
std::vector<std::string> TransactionStore::deletion_set(const std::string& company_id,
                                                        const std::string& id) {
    std::vector<std::string> out;
    for (const auto& r : tx_.exec_prepared(name(kDeletionSet), company_id, id))
        out.push_back(r[0].as<std::string>());
    return out;
}

bool TransactionStore::is_deleted(const std::string& company_id, const std::string& id) {
    return !tx_.exec_prepared(name(kIsDeleted), company_id, id).empty();
}

// The ids have to come from deletion_set in the same transaction. The statements do not check
// whether a transaction is already deleted, and a second run over the same ids would negate the
// original postings again.
void TransactionStore::reverse(const std::vector<std::string>& ids, const std::string& now_utc) {
    // An empty list must become "{}" here, which matches no row, so both statements then do
    // nothing.
    const auto array = pg_array(ids).value_or("{}");
    // An original of 7.5 gets a partner of -7.5, and the two sum to zero while both stay on
    // record. Reversals themselves are left out of the copy.
    tx_.exec_prepared(name(kReversePostings), array, now_utc);
    // Uses the same instant as the reversing postings, so posted_at of the reversal and deleted_at
    // agree.
    tx_.exec_prepared(name(kMarkDeleted), array, now_utc);
}

}  // namespace brenvika::transactions
