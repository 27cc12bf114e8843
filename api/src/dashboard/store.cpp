#include "dashboard/store.hpp"

namespace brenvika::dashboard {

namespace {

// The fine gold in the company's own vault (1010) and its cash in the base currency (1020), from
// the sums the database keeps; the accounts that are not archived and have a live transaction.
constexpr db::Statement kStats{"dashboard.stats", R"sql(
    SELECT json_build_object(
        'total_pure_gold_grams',
            COALESCE((SELECT sum(amount) FROM vault_balance_sums
                      WHERE company_id = $1::uuid AND ledger_code = '1010'
                        AND unit = 'GOLD_HAS'), 0),
        'total_cash_tl',
            COALESCE((SELECT sum(s.amount) FROM vault_balance_sums s
                      JOIN companies c ON c.id = s.company_id
                      WHERE s.company_id = $1::uuid AND s.ledger_code = '1020'
                        AND s.unit = c.base_currency), 0),
        'active_account_count',
            (SELECT count(*) FROM accounts a
             WHERE a.company_id = $1::uuid AND NOT a.is_archived AND NOT a.is_system
               AND EXISTS (SELECT 1 FROM transactions t
                           WHERE t.account_id = a.id AND t.deleted_at IS NULL)))::text
)sql"};

// A day's net is what that day's transactions did to the net fine-gold position: the negated sum
// of their fine-gold postings on the income and expense codes (6xxx, 7xxx), the other side of
// every posting that moves the net. Reversals stand at their original's place, so a deleted
// transaction adds nothing to its day. Days are the company zone's, $3 of them ending on the day
// of $2; a labour accrual counts in its parent's category, and a transaction on an account a
// workshop lists counts as the workshop's, as the feed sorts it by its workshop_id.
constexpr db::Statement kDailyNet{"dashboard.daily_net", R"sql(
    WITH z AS (
        SELECT time_zone, ($2::timestamptz AT TIME ZONE time_zone)::date AS today
        FROM companies WHERE id = $1::uuid
    ), span AS (
        SELECT time_zone, today - ($3::integer - 1) AS first, today,
               (today - ($3::integer - 1))::timestamp AT TIME ZONE time_zone AS from_at,
               (today + 1)::timestamp AT TIME ZONE time_zone AS to_at
        FROM z
    ), moved AS (
        SELECT (p.tx_at AT TIME ZONE span.time_zone)::date AS day, -p.amount AS amount,
               CASE
                   WHEN a.type = 'WORKSHOP'
                        OR t.type IN ('WORKSHOP_FIRE_LOSS', 'WORKSHOP_FIRE_RECOVERY')
                        OR ledger_tx_workshop(t.company_id, t.account_id) IS NOT NULL
                       THEN 'workshop'
                   WHEN a.type = 'EXPENSE'
                        OR t.type IN ('FIRE_LOSS', 'FIRE_RECOVERY', 'EXPENSE_ENTRY',
                                      'EXPENSE_GAIN')
                       THEN 'expense'
                   ELSE 'cari'
               END AS category
        FROM span
        JOIN postings p ON p.company_id = $1::uuid AND p.unit = 'GOLD_HAS'
                       AND p.ledger_code >= '6' AND p.tx_at >= span.from_at
                       AND p.tx_at < span.to_at
        JOIN transactions t ON t.id = p.tx_key
        LEFT JOIN accounts a ON a.id = t.account_id
    ), per_day AS (
        SELECT day, sum(amount) AS net FROM moved
        WHERE $4::text IS NULL OR category = $4::text
        GROUP BY day
    )
    SELECT json_build_object('days', json_agg(json_build_object(
               'date', to_char(d.day, 'YYYY-MM-DD'),
               'net_gold_grams', COALESCE(per_day.net, 0)) ORDER BY d.day))::text
    FROM span
    CROSS JOIN LATERAL (SELECT (span.first + i) AS day
                        FROM generate_series(0, span.today - span.first) i) d
    LEFT JOIN per_day ON per_day.day = d.day
)sql"};

constexpr db::Statement kStatements[] = {kStats, kDailyNet};

std::string name(const db::Statement& s) {
    return std::string(s.name);
}

}  // namespace

std::span<const db::Statement> DashboardStore::statements() {
    return kStatements;
}

http::Json DashboardStore::stats(const std::string& company_id) {
    return http::Json::parse(tx_.exec_prepared1(name(kStats), company_id)[0].as<std::string>());
}

http::Json DashboardStore::daily_net(const std::string& company_id, const std::string& now_utc,
                                     int days, const std::optional<std::string>& category) {
    return http::Json::parse(
        tx_.exec_prepared1(name(kDailyNet), company_id, now_utc, days, db::nullable(category))[0]
            .as<std::string>());
}

}  // namespace brenvika::dashboard
