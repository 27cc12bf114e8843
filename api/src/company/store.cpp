/*
 * Holds the SQL of the company family and the CompanyStore methods that run it by statement name
 * inside the caller's transaction. The PIN's hash, failure count and lock time live on the company
 * row; reset codes and tickets have tables of their own, where used_at marks a row as spent. Every
 * time that a rule depends on comes in as a unix-seconds parameter, so the service's clock decides
 * locks and expiry. The methods judge nothing themselves: they return state or change rows, and
 * CompanyService draws the conclusions.
 */
#include "company/store.hpp"

namespace brenvika::company {

namespace {

// Tells whether a PIN is set without ever selecting the hash, so the hash cannot reach a reply.
constexpr db::Statement kFind{"company.find", R"sql(
    SELECT id::text, name, base_currency, parent_company_id::text AS parent_company_id,
           balance_pin_hash IS NOT NULL AS balance_pin_set
    FROM companies WHERE id = $1::uuid
)sql"};

// The id settles the order of branches with equal names, which keeps the list stable between
// calls.
constexpr db::Statement kBranches{"company.branches", R"sql(
    SELECT id::text, name FROM companies
    WHERE parent_company_id = $1::uuid AND NOT is_archived
    ORDER BY name, id
)sql"};

// Each branch from its own books: its net fine-gold position (the negated fine-gold sums of its
// income and expense codes, as its balance sheet nets), the fine gold in its vault and its labour
// received and given; and from this company's books, on the accounts linked to the branch, the
// fine gold transferred to it, from it and remitted as profit. The total sums the branches.
constexpr db::Statement kBranchBalances{"company.branch_balances", R"sql(
    WITH b AS (
        SELECT id, name FROM companies WHERE parent_company_id = $1::uuid AND NOT is_archived
    ), own AS (
        SELECT b.id,
               COALESCE((SELECT -sum(s.amount) FROM vault_balance_sums s
                         WHERE s.company_id = b.id AND s.unit = 'GOLD_HAS'
                           AND s.ledger_code >= '6'), 0) AS net,
               COALESCE((SELECT sum(s.amount) FROM vault_balance_sums s
                         WHERE s.company_id = b.id AND s.unit = 'GOLD_HAS'
                           AND s.ledger_code = '1010'), 0) AS physical,
               COALESCE((SELECT sum(f.amount_out) FROM vault_flow_sums f
                         WHERE f.company_id = b.id AND f.kind = 'labor'
                           AND f.unit = 'GOLD_HAS'), 0) AS labor_in,
               COALESCE((SELECT sum(f.amount_in) FROM vault_flow_sums f
                         WHERE f.company_id = b.id AND f.kind = 'labor'
                           AND f.unit = 'GOLD_HAS'), 0) AS labor_out
        FROM b
    ), moved AS (
        SELECT a.linked_partner_company_id AS id,
               COALESCE(sum(g.out_fine) FILTER (WHERE t.type = 'INTERCOMPANY_TRANSFER_OUT'), 0)
                   AS given,
               COALESCE(sum(g.in_fine) FILTER (WHERE t.type = 'INTERCOMPANY_TRANSFER_IN'), 0)
                   AS received,
               COALESCE(sum(g.in_fine) FILTER (WHERE t.type = 'INTERCOMPANY_PROFIT_IN'), 0)
                   AS profit
        FROM accounts a
        JOIN transactions t ON t.account_id = a.id AND t.deleted_at IS NULL
        JOIN ledger_gold_facts g ON g.transaction_id = t.id
        WHERE a.company_id = $1::uuid AND a.linked_partner_company_id IN (SELECT id FROM b)
        GROUP BY a.linked_partner_company_id
    ), fig AS (
        SELECT b.id, b.name, own.net, own.physical, own.labor_in, own.labor_out,
               COALESCE(m.given, 0) AS given, COALESCE(m.received, 0) AS received,
               COALESCE(m.profit, 0) AS profit
        FROM b JOIN own ON own.id = b.id LEFT JOIN moved m ON m.id = b.id
    )
    SELECT json_build_object(
        'branches', COALESCE(json_agg(json_build_object(
            'company_id', id, 'name', name, 'net_pure_grams', net, 'physical_pure_grams', physical,
            'labor_received_grams', labor_in, 'labor_given_grams', labor_out,
            'transfer_given_grams', given, 'transfer_received_grams', received,
            'transfer_profit_grams', profit,
            'transfer_net_grams', received + profit - given) ORDER BY name, id), '[]'),
        'total', json_build_object(
            'net_pure_grams', COALESCE(sum(net), 0),
            'physical_pure_grams', COALESCE(sum(physical), 0),
            'labor_received_grams', COALESCE(sum(labor_in), 0),
            'labor_given_grams', COALESCE(sum(labor_out), 0),
            'transfer_given_grams', COALESCE(sum(given), 0),
            'transfer_received_grams', COALESCE(sum(received), 0),
            'transfer_profit_grams', COALESCE(sum(profit), 0),
            'transfer_net_grams', COALESCE(sum(received + profit - given), 0)))::text
    FROM fig
)sql"};

// Locked while the lock time lies ahead; once past, the count starts again.
constexpr db::Statement kPin{"company.pin", R"sql(
    SELECT balance_pin_hash,
           CASE WHEN balance_pin_locked_until IS NOT NULL
                     AND balance_pin_locked_until <= to_timestamp($2) THEN 0
                ELSE balance_pin_failures END AS failures,
           COALESCE(balance_pin_locked_until > to_timestamp($2), false) AS locked
    FROM companies WHERE id = $1::uuid
)sql"};

// Counts a failure and locks at the limit in one statement. With a limit of 5, a count of 4
// becomes 5 and sets the lock to $4; a count of 5 whose lock has run out becomes 1, and the CASE
// without ELSE clears the old lock time. FOR UPDATE makes parallel failures wait for each other,
// so none is lost. A failure that arrives after the lock was set, from a check begun before it,
// moves the lock time forward.
constexpr db::Statement kPinFailed{"company.pin_failed", R"sql(
    UPDATE companies SET
        balance_pin_failures = f.n,
        balance_pin_locked_until = CASE WHEN f.n >= $3 THEN to_timestamp($4) END
    FROM (SELECT CASE WHEN balance_pin_locked_until IS NOT NULL
                           AND balance_pin_locked_until <= to_timestamp($2) THEN 1
                      ELSE balance_pin_failures + 1 END AS n
          FROM companies WHERE id = $1::uuid FOR UPDATE) AS f
    WHERE id = $1::uuid
)sql"};

// Starts the count afresh, so only failures in a row lead to a lock: after four failures and one
// success, five more are needed.
constexpr db::Statement kPinPassed{"company.pin_passed", R"sql(
    UPDATE companies SET balance_pin_failures = 0, balance_pin_locked_until = NULL
    WHERE id = $1::uuid
)sql"};

// Clears failures and lock together with the new hash, so a new PIN works at once even if the old
// one was locked. updated_at is a mere record and takes the database's time.
constexpr db::Statement kSetPin{"company.set_pin", R"sql(
    UPDATE companies SET balance_pin_hash = $2, balance_pin_failures = 0,
                         balance_pin_locked_until = NULL, updated_at = now()
    WHERE id = $1::uuid
)sql"};

constexpr db::Statement kEmailOf{"company.email_of", R"sql(
    SELECT email FROM users WHERE id = $1::uuid
)sql"};

// Counts spent codes as well. Adding a code retires the earlier ones, so a filter on used_at would
// leave at most one to count and the limit would never be reached.
constexpr db::Statement kCodesSince{"company.codes_since", R"sql(
    SELECT count(*) FROM balance_pin_reset_codes
    WHERE company_id = $1::uuid AND created_at > to_timestamp($2)
)sql"};

// Sets used_at on codes that nobody entered, so that column means "no longer valid" rather than
// "was redeemed".
constexpr db::Statement kRetireCodes{"company.retire_codes", R"sql(
    UPDATE balance_pin_reset_codes SET used_at = to_timestamp($2)
    WHERE company_id = $1::uuid AND used_at IS NULL
)sql"};

// attempts and used_at are not listed and take the table's defaults; kLatestCode finds the new row
// only while used_at is NULL.
constexpr db::Statement kAddCode{"company.add_code", R"sql(
    INSERT INTO balance_pin_reset_codes (company_id, user_id, code_hash, created_at, expires_at)
    VALUES ($1::uuid, $2::uuid, $3, to_timestamp($4), to_timestamp($5))
)sql"};

// Takes the newest unspent code and locks its row for the rest of the transaction. Expiry is
// returned as a column instead of filtered out, and the end is exclusive: a code that expires at
// 1600 is already expired at 1600.
constexpr db::Statement kLatestCode{"company.latest_code", R"sql(
    SELECT id::text, code_hash, attempts, expires_at <= to_timestamp($2) AS expired
    FROM balance_pin_reset_codes
    WHERE company_id = $1::uuid AND used_at IS NULL
    ORDER BY created_at DESC LIMIT 1
    FOR UPDATE
)sql"};

// Adds to the stored value rather than writing back a number read earlier.
constexpr db::Statement kCodeAttempted{"company.code_attempted", R"sql(
    UPDATE balance_pin_reset_codes SET attempts = attempts + 1 WHERE id = $1::uuid
)sql"};

constexpr db::Statement kCodeUsed{"company.code_used", R"sql(
    UPDATE balance_pin_reset_codes SET used_at = to_timestamp($2) WHERE id = $1::uuid
)sql"};

constexpr db::Statement kAddTicket{"company.add_ticket", R"sql(
    INSERT INTO balance_pin_reset_tickets (company_id, ticket_hash, expires_at)
    VALUES ($1::uuid, $2, to_timestamp($3))
)sql"};

// Checks and spends the ticket in one UPDATE. Of two parallel uses the second waits for the first,
// then finds used_at set and changes no row. The company is part of the condition, so a ticket of
// one company never opens another.
constexpr db::Statement kUseTicket{"company.use_ticket", R"sql(
    UPDATE balance_pin_reset_tickets SET used_at = to_timestamp($3)
    WHERE company_id = $1::uuid AND ticket_hash = $2 AND used_at IS NULL
      AND expires_at > to_timestamp($3)
)sql"};

// The methods below refer to statements by name alone, so a new one must be listed here to be
// handed out by statements().
constexpr db::Statement kStatements[] = {kBranchBalances, kFind,        kBranches,  kPin,
                                         kPinFailed,      kPinPassed,   kSetPin,    kEmailOf,
                                         kCodesSince,     kRetireCodes, kAddCode,   kLatestCode,
                                         kCodeAttempted,  kCodeUsed,    kAddTicket, kUseTicket};

std::string name(const db::Statement& s) {
    return std::string(s.name);
}

}  // namespace

std::span<const db::Statement> CompanyStore::statements() {
    return kStatements;
}

std::optional<http::Json> CompanyStore::find(const std::string& company_id) {
    const auto rows = tx_.exec_prepared(name(kFind), company_id);
    if (rows.empty())
        return std::nullopt;
    const auto& r = rows[0];
    // The keys are the same for each company: one without a parent gets an explicit JSON null, and
    // logo_url is a constant null.
    return http::Json{
        {"id", r["id"].as<std::string>()},
        {"name", r["name"].as<std::string>()},
        {"base_currency", r["base_currency"].as<std::string>()},
        {"parent_company_id", r["parent_company_id"].is_null()
                                  ? http::Json(nullptr)
                                  : http::Json(r["parent_company_id"].as<std::string>())},
        {"logo_url", nullptr},
        {"balance_pin_set", r["balance_pin_set"].as<bool>()}};
}

std::vector<http::Json> CompanyStore::branches(const std::string& company_id) {
    std::vector<http::Json> out;
    for (const auto& r : tx_.exec_prepared(name(kBranches), company_id))
        out.push_back(
            http::Json{{"id", r["id"].as<std::string>()}, {"name", r["name"].as<std::string>()}});
    return out;
}

// PostgreSQL builds the whole JSON and this only parses it. The outer query aggregates without
// GROUP BY, so it yields exactly one row, as exec_prepared1 demands; without branches that row
// holds an empty list and zero totals. For one branch, gold sums of -30 and 10 on its income and
// expense codes give a net of 20; received 5, profit 2 and given 4 give a transfer net of 3.
http::Json CompanyStore::branch_balances(const std::string& company_id) {
    return http::Json::parse(
        tx_.exec_prepared1(name(kBranchBalances), company_id)[0].as<std::string>());
}

PinState CompanyStore::pin(const std::string& company_id, std::int64_t now) {
    const auto rows = tx_.exec_prepared(name(kPin), company_id, now);
    // An unknown company yields an empty state, which the service treats like a company without a
    // PIN.
    if (rows.empty())
        return {};
    const auto& r = rows[0];
    // The hash is read by position, so it must stay the first column of kPin; the other two are
    // read by name.
    return PinState{r[0].is_null() ? std::nullopt : std::optional(r[0].as<std::string>()),
                    r["failures"].as<std::int64_t>(), r["locked"].as<bool>()};
}

// now decides whether an earlier lock has run out. locked_until takes effect only when this
// failure reaches the limit, so callers pass it every time.
void CompanyStore::pin_failed(const std::string& company_id, std::int64_t now, std::int64_t limit,
                              std::int64_t locked_until) {
    tx_.exec_prepared(name(kPinFailed), company_id, now, limit, locked_until);
}

void CompanyStore::pin_passed(const std::string& company_id) {
    tx_.exec_prepared(name(kPinPassed), company_id);
}

void CompanyStore::set_pin(const std::string& company_id, const std::string& hash) {
    tx_.exec_prepared(name(kSetPin), company_id, hash);
}

// A user without a row and one without an address look the same to the caller.
std::optional<std::string> CompanyStore::email_of(const std::string& user_id) {
    const auto rows = tx_.exec_prepared(name(kEmailOf), user_id);
    if (rows.empty() || rows[0][0].is_null())
        return std::nullopt;
    return rows[0][0].as<std::string>();
}

std::int64_t CompanyStore::codes_since(const std::string& company_id, std::int64_t since) {
    return tx_.exec_prepared1(name(kCodesSince), company_id, since)[0].as<std::int64_t>();
}

void CompanyStore::add_code(const std::string& company_id, const std::string& user_id,
                            const std::string& code_hash, std::int64_t now, std::int64_t expires) {
    // Retiring must come before the insert: the other way round, the new code, still unspent,
    // would be retired with the old ones. Together they leave the new code as the only one that
    // can be entered.
    tx_.exec_prepared(name(kRetireCodes), company_id, now);
    tx_.exec_prepared(name(kAddCode), company_id, user_id, code_hash, now, expires);
}

// The row lock lasts until the transaction ends, so code_attempted or code_used must follow in the
// same transaction to rely on what was read.
std::optional<ResetCode> CompanyStore::latest_code(const std::string& company_id,
                                                   std::int64_t now) {
    const auto rows = tx_.exec_prepared(name(kLatestCode), company_id, now);
    if (rows.empty())
        return std::nullopt;
    const auto& r = rows[0];
    return ResetCode{r["id"].as<std::string>(), r["code_hash"].as<std::string>(),
                     r["attempts"].as<std::int64_t>(), r["expired"].as<bool>()};
}

void CompanyStore::code_attempted(const std::string& code_id) {
    tx_.exec_prepared(name(kCodeAttempted), code_id);
}

void CompanyStore::code_used(const std::string& code_id, std::int64_t now) {
    tx_.exec_prepared(name(kCodeUsed), code_id, now);
}

// Takes the digest, not the ticket; use_ticket must be given a digest made the same way or it
// finds nothing.
void CompanyStore::add_ticket(const std::string& company_id, const std::string& ticket_hash,
                              std::int64_t expires) {
    tx_.exec_prepared(name(kAddTicket), company_id, ticket_hash, expires);
}

bool CompanyStore::use_ticket(const std::string& company_id, const std::string& ticket_hash,
                              std::int64_t now) {
    // No changed row means that the ticket is unknown, spent, expired or another company's; the
    // caller is not told which.
    return tx_.exec_prepared(name(kUseTicket), company_id, ticket_hash, now).affected_rows() > 0;
}

}  // namespace brenvika::company
