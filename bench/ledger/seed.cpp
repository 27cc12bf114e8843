/*
 * Fills one company with made-up accounts, transactions and lines, then posts them to the ledger
 * through the database's own functions. Nearly all the work is SQL held in the constants, and
 * seed_company runs them in a fixed order inside one transaction, because each reads rows that
 * earlier ones wrote. After that commit the transactions are posted in batches, the vault sums are
 * counted and the tables are analysed again. The random values come from PostgreSQL's random(),
 * seeded once per connection, so adding or moving a statement that draws from it changes the data
 * of those after it.
 */
#include "seed.hpp"

namespace vost::bench {

namespace {

// Accounts by a fixed mix of types; transactions pick an account (skewed towards the first
// customers, as real books are), a type of the account's category and a time in the window.
constexpr const char* kAccounts = R"sql(
    INSERT INTO accounts (company_id, name, type, is_archived)
    SELECT $1::uuid, 'Cari ' || lpad(g::text, 4, '0'),
           (ARRAY['CUSTOMER','CUSTOMER','CUSTOMER','CUSTOMER','CUSTOMER','CUSTOMER','CUSTOMER',
                  'CUSTOMER','WORKSHOP','PARTNER','EMPLOYEE','BANK','CONSIGNMENT','BAG',
                  'EXPENSE','BRANCH','HEADQUARTERS','CUSTOMER','CUSTOMER','CUSTOMER'])[g % 20 + 1],
           g % 97 = 0
    FROM generate_series(1, $2::int) g
)sql";

constexpr const char* kTransactions = R"sql(
    WITH acc AS (
        SELECT a.id, at.category, row_number() OVER (ORDER BY a.name) AS n
        FROM accounts a JOIN account_types at ON at.code = a.type WHERE a.company_id = $1::uuid
    ), pick AS (
        SELECT g, floor(power(random(), 1.6) * (SELECT count(*) FROM acc))::int + 1 AS n,
               random() AS r, random() AS t
        FROM generate_series(1, $2::int) g
    )
    INSERT INTO transactions (company_id, type, account_id, created_at)
    SELECT $1::uuid,
           CASE WHEN p.g % 50 = 0 THEN (ARRAY['SPOT_BUY','SPOT_SELL'])[1 + (p.g / 50) % 2]
                WHEN acc.category = 'workshop' THEN
                    (ARRAY['WORKSHOP_DEPOSIT','WORKSHOP_OUTPUT','GOLD_GIVEN','GOLD_RECEIVED',
                           'WORKSHOP_FIRE_LOSS','WORKSHOP_FIRE_RECOVERY'])[1 + floor(p.r * 6)::int]
                WHEN acc.category = 'intercompany' THEN
                    (ARRAY['INTERCOMPANY_TRANSFER_OUT','INTERCOMPANY_TRANSFER_IN',
                           'INTERCOMPANY_PROFIT_OUT','INTERCOMPANY_PROFIT_IN',
                           'INTERCOMPANY_LOSS_OUT','INTERCOMPANY_LOSS_IN'])[1 + floor(p.r * 6)::int]
                WHEN acc.category = 'expense' THEN
                    (ARRAY['EXPENSE_ENTRY','EXPENSE_GAIN','CASH_GIVEN'])[1 + floor(p.r * 3)::int]
                ELSE (ARRAY['GOLD_GIVEN','GOLD_GIVEN','GOLD_GIVEN','GOLD_RECEIVED','GOLD_RECEIVED',
                            'GOLD_GIVEN_SCRAP','GOLD_RECEIVED_SCRAP','GOLD_RETURN_GIVEN',
                            'GOLD_RETURN_RECEIVED','CASH_RECEIVED','CASH_GIVEN','FOREX_RECEIVED',
                            'FOREX_GIVEN','CASH_TO_GOLD','GOLD_TO_CASH','FOREX_TO_GOLD',
                            'GOLD_TO_FOREX','FOREX_TO_BASE','BASE_TO_FOREX'])[1 + floor(p.r * 19)::int]
           END,
           CASE WHEN p.g % 50 = 0 THEN NULL ELSE acc.id END,
           $3::timestamptz - (p.t * interval '3 years')
    FROM pick p JOIN acc ON acc.n = p.n
)sql";

// Lines by type: gold, cash or forex, both sides for a conversion; the direction as the type
// says (what comes into the business is IN).
constexpr const char* kLines = R"sql(
    WITH t AS (
        SELECT t.id, t.type,
               (t.type ~ '(RECEIVED|_IN$|RECOVERY|OUTPUT|GAIN|^SPOT_BUY|^CASH_TO_GOLD|^FOREX_TO_GOLD)')
                   AS gold_in,
               t.type ~ '^(GOLD|WORKSHOP|INTERCOMPANY|SPOT|FIRE|CASH_TO_GOLD|FOREX_TO_GOLD|EXPENSE)'
                   AS has_gold,
               t.type ~ '^(CASH|GOLD_TO_CASH|SPOT|FOREX_TO_BASE|BASE_TO_FOREX|CASH_TO_GOLD)'
                   OR t.type = 'EXPENSE_ENTRY' AS has_cash,
               t.type ~ '(FOREX)' AS has_forex,
               random() AS w, random() AS f, random() AS c
        FROM transactions t WHERE t.company_id = $1::uuid AND t.type <> 'LABOR_ACCRUAL'
    )
    INSERT INTO transaction_lines (transaction_id, line_no, line_type, direction, weight_grams,
                                   millesimal_fineness, pure_gold_grams, quantity, amount_tl,
                                   forex_currency, amount_forex, forex_rate, product_name)
    SELECT id, 1, 'GOLD', CASE WHEN gold_in THEN 'IN' ELSE 'OUT' END,
           round((1 + w * 99)::numeric, 2),
           (ARRAY[333, 585, 750, 875, 916, 995])[1 + floor(f * 6)::int],
           round((1 + w * 99)::numeric * (ARRAY[333, 585, 750, 875, 916, 995])[1 + floor(f * 6)::int]
                 / 1000, 3),
           CASE WHEN c < 0.3 THEN 1 + floor(c * 10)::int END, NULL::numeric, NULL::text,
           NULL::numeric, NULL::numeric,
           (ARRAY['Bilezik', 'Yüzük', 'Kolye', 'Çeyrek Altın', 'Külçe', 'Hurda'])[1 + floor(c * 6)::int]
    FROM t WHERE has_gold
    UNION ALL
    SELECT id, 2, 'CASH',
           CASE WHEN type IN ('CASH_RECEIVED', 'GOLD_TO_CASH', 'SPOT_SELL', 'FOREX_TO_BASE')
                THEN 'IN' ELSE 'OUT' END,
           NULL, NULL, NULL, NULL, round((100 + w * 250000)::numeric, 2), NULL, NULL, NULL, NULL
    FROM t WHERE has_cash
    UNION ALL
    SELECT id, 3, 'FOREX',
           CASE WHEN type IN ('FOREX_RECEIVED', 'GOLD_TO_FOREX', 'BASE_TO_FOREX') THEN 'IN'
                ELSE 'OUT' END,
           NULL, NULL, NULL, NULL, NULL, CASE WHEN c < 0.7 THEN 'USD' ELSE 'EUR' END,
           round((10 + w * 20000)::numeric, 2), round((30 + c * 10)::numeric, 4), NULL
    FROM t WHERE has_forex
)sql";

// Labour on about a third of the gold given to customers: one accrual child per such line.
constexpr const char* kLabour = R"sql(
    WITH l AS (
        SELECT t.id AS parent, t.account_id, t.created_at, l.id AS line_id,
               round(l.weight_grams * (10 + floor(random() * 40))::numeric / 1000, 3) AS labour
        FROM transactions t JOIN transaction_lines l ON l.transaction_id = t.id
        WHERE t.company_id = $1::uuid AND t.type = 'GOLD_GIVEN' AND l.line_type = 'GOLD'
          AND random() < 0.35
    ), c AS (
        INSERT INTO transactions (company_id, type, account_id, created_at, parent_id,
                                  parent_tx_line_id, link_type, is_accrual)
        SELECT $1::uuid, 'LABOR_ACCRUAL', account_id, created_at, parent, line_id, 'LABOR', true
        FROM l
        RETURNING id, parent_tx_line_id
    )
    INSERT INTO transaction_lines (transaction_id, line_no, line_type, direction,
                                   pure_gold_grams, labor_type, labor_rate)
    SELECT c.id, 1, 'GOLD', 'OUT', l.labour, 'mm', 10 + floor(random() * 40)
    FROM c JOIN l ON l.line_id = c.parent_tx_line_id
)sql";

// Each workshop fire loss carries its expense, saved beside it.
constexpr const char* kLinkedExpenses = R"sql(
    WITH f AS (
        SELECT id, account_id, created_at FROM transactions
        WHERE company_id = $1::uuid AND type = 'WORKSHOP_FIRE_LOSS'
    ), e AS (
        INSERT INTO transactions (company_id, type, account_id, created_at, description)
        SELECT $1::uuid, 'EXPENSE_ENTRY', account_id, created_at, f.id::text FROM f
        RETURNING id, description
    ), lines AS (
        INSERT INTO transaction_lines (transaction_id, line_no, line_type, direction, amount_tl)
        SELECT id, 1, 'CASH', 'OUT', round((50 + random() * 500)::numeric, 2) FROM e
    )
    UPDATE transactions t SET linked_transaction_id = e.id FROM e WHERE t.id = e.description::uuid
)sql";

// Numbers run from 1 without gaps in order of time. The id settles ties, which do occur: a linked
// expense has the same created_at as its fire loss. Accruals get no number, so the labour children
// do not use any up.
constexpr const char* kNumbers = R"sql(
    WITH n AS (
        SELECT id, row_number() OVER (ORDER BY created_at, id) AS no FROM transactions
        WHERE company_id = $1::uuid AND NOT is_accrual
    )
    UPDATE transactions t SET document_no = n.no FROM n WHERE t.id = n.id
)sql";

}  // namespace

// The company must exist already, and conn must have no transaction open, since pqxx allows one at
// a time. Errors are thrown to the caller: before the first commit nothing is kept, after it the
// loaded rows and the batches already committed remain. It is meant for a company without accounts
// or transactions, as the statements work on all rows of the company and a second call would add
// lines to the old ones.
void seed_company(pqxx::connection& conn, const std::string& company_id, const std::string& end,
                  const SeedSize& size) {
    pqxx::work tx(conn);
    // Must come first and on this same connection, because the seed holds for the session.
    // PostgreSQL accepts only values from -1 to 1.
    tx.exec_params("SELECT setseed($1::float8)", size.seed);
    tx.exec_params(kAccounts, company_id, size.accounts);
    // Needs the accounts in place: it picks from them and takes each one's category from
    // account_types.
    tx.exec_params(kTransactions, company_id, size.transactions, end);
    tx.exec_params(kLines, company_id);
    // Needs the gold lines of kLines, as each accrual is a share of its line's weight and points
    // to that line.
    tx.exec_params(kLabour, company_id);
    // Has to follow kLines, which gives every EXPENSE_ENTRY a gold and a cash line. Run earlier,
    // the expenses added here would get those on top of their own cash line.
    tx.exec_params(kLinkedExpenses, company_id);
    // Runs once all transactions exist, so that the linked expenses are numbered in their place
    // among the others.
    tx.exec_params(kNumbers, company_id);
    // Leaves the counter at the highest number given out. COALESCE makes it 0 for a company with
    // no transactions, and a counter row that is already there is overwritten.
    tx.exec_params(
        "INSERT INTO document_counters (company_id, last_no) SELECT $1::uuid, "
        "COALESCE(max(document_no), 0) FROM transactions WHERE company_id = $1::uuid "
        "ON CONFLICT (company_id) DO UPDATE SET last_no = EXCLUDED.last_no",
        company_id);
    tx.commit();
    // Planned with the rows' real counts, not as the empty tables they were.
    pqxx::nontransaction(conn).exec("ANALYZE transactions, transaction_lines");
    // Posted in batches, each committed: the sums each posting updates would otherwise keep
    // every version of their rows to the end of one long transaction. The vault's sums are
    // counted once after the load rather than by a trigger per posting call.
    std::string after = "00000000-0000-0000-0000-000000000000";
    // Walks the transactions in id order, each batch starting after the highest id of the one
    // before, so none is posted twice or passed over. With 25,000 rows the batches hold 10,000,
    // 10,000 and 5,000, and a fourth, empty one ends the loop.
    for (;;) {
        pqxx::work batch(conn);
        // Switched off and on again inside the batch's own transaction. ALTER TABLE is
        // transactional in PostgreSQL, so if a posting fails the rollback brings the trigger back
        // too.
        batch.exec("ALTER TABLE postings DISABLE TRIGGER postings_vault_sums");
        // The count is there to call ledger_post on each row; its value is not used. An aggregate
        // without GROUP BY returns one row even for an empty batch, which satisfies exec_params1
        // and makes the id null, the sign to stop.
        const auto last = batch.exec_params1(
            "SELECT (array_agg(id ORDER BY id DESC))[1]::text, count(ledger_post(id)) FROM (SELECT "
            "id FROM transactions "
            "WHERE company_id = $1::uuid AND id > $2::uuid ORDER BY id LIMIT 10000) b",
            company_id, after)[0];
        batch.exec("ALTER TABLE postings ENABLE TRIGGER postings_vault_sums");
        batch.commit();
        if (last.is_null())
            break;
        after = last.as<std::string>();
    }
    // Must follow the last batch: postings made later with the trigger off would be missing from
    // the sums.
    pqxx::work sums(conn);
    sums.exec_params("SELECT vault_count_sums($1::uuid)", company_id);
    sums.commit();
    // The first ANALYZE ran before there were postings. This one names no table and so covers them
    // and the sums as well, and the benchmark queries are planned with current statistics.
    pqxx::nontransaction(conn).exec("ANALYZE");
}

}  // namespace vost::bench
