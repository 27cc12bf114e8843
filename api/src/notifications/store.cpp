/*
 * Holds the SQL of the notification family and runs it on the transaction the store was given, so
 * committing is left to the caller. Statements are executed by name and have to be listed in
 * kStatements. Rows are turned into JSON by the database and parsed here. Notification statements
 * filter by company, which makes another company's id look like a missing one; rates and gold
 * prices are shared by all companies. Single-row changes report whether a row was hit, which the
 * service turns into a 404.
 */
#include "notifications/store.hpp"

namespace brenvika::notifications {

namespace {

// Every time leaves in one form, microseconds always written: the interface compares them as
// text.
#define UTC_TEXT(col) "to_char(" col " AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.US\"Z\"')"

// The three columns are merged over the payload and win over its own keys: payload version 1 with
// column version 3 gives 3. Stripping nulls first lets the payload's key survive where the column
// is NULL. The id breaks ties between equal times; without it, rows could repeat or go missing
// between pages. An unprocessed notification has a null processed_at.
constexpr db::Statement kPage{"notification.page",
                              "SELECT jsonb_build_object("
                              "  'id', id, 'type', type, 'title', title, 'body', body,"
                              "  'severity', severity, 'is_read', is_read,"
                              "  'is_view_on_toast', is_view_on_toast,"
                              "  'created_at', " UTC_TEXT("created_at") ","
                              "  'processed_at', " UTC_TEXT("processed_at") ","
                              "  'processed_ref', processed_ref, 'version', version,"
                              "  'source_transaction_id', source_transaction_id,"
                              "  'supersedes_notification_id', supersedes_notification_id,"
                              "  'payload', payload || jsonb_strip_nulls(jsonb_build_object("
                              "      'version', version,"
                              "      'source_transaction_id', source_transaction_id,"
                              "      'supersedes_notification_id', supersedes_notification_id))"
                              ")::text AS n"
                              " FROM notifications"
                              " WHERE company_id = $1::uuid AND (NOT $2::boolean OR NOT is_read)"
                              " ORDER BY created_at DESC, id DESC LIMIT $3::int OFFSET $4::int"};

#undef UTC_TEXT

// The flag narrows the total but not the unread count. With 10 notifications, 4 of them unread,
// false gives 10 and 4, true gives 4 and 4. An aggregate without grouping returns one row even for
// a company with no notifications.
constexpr db::Statement kCounts{"notification.counts", R"sql(
    SELECT count(*) FILTER (WHERE NOT $2::boolean OR NOT is_read) AS total,
           count(*) FILTER (WHERE NOT is_read) AS unread
    FROM notifications WHERE company_id = $1::uuid
)sql"};

// Ids are compared as text: they come from the path and need not be UUIDs.
constexpr db::Statement kMarkRead{"notification.mark_read", R"sql(
    UPDATE notifications SET is_read = true WHERE company_id = $1::uuid AND id::text = $2
)sql"};

// Seeing the toast does not mark the notification as read.
constexpr db::Statement kMarkViewed{"notification.mark_viewed", R"sql(
    UPDATE notifications SET is_view_on_toast = true
    WHERE company_id = $1::uuid AND id::text = $2
)sql"};

// Processing also marks as read. A repeated call sets a new time and replaces the ref, and a NULL
// ref clears the earlier one.
constexpr db::Statement kMarkProcessed{"notification.mark_processed", R"sql(
    UPDATE notifications SET processed_at = now(), processed_ref = $3, is_read = true
    WHERE company_id = $1::uuid AND id::text = $2
)sql"};

// Skips rows already read, so they are not rewritten. The single-row update has no such filter:
// there a second call must still hit the row, or it would answer 404.
constexpr db::Statement kMarkAllRead{"notification.mark_all_read", R"sql(
    UPDATE notifications SET is_read = true WHERE company_id = $1::uuid AND NOT is_read
)sql"};

constexpr db::Statement kRemove{"notification.remove", R"sql(
    DELETE FROM notifications WHERE company_id = $1::uuid AND id::text = $2
)sql"};

constexpr db::Statement kClear{"notification.clear", R"sql(
    DELETE FROM notifications WHERE company_id = $1::uuid
)sql"};

// With no rates jsonb_agg yields NULL; the fallback to an empty array keeps the result parseable.
constexpr db::Statement kRates{"notification.exchange_rates", R"sql(
    SELECT coalesce(jsonb_agg(jsonb_build_object(
               'code', code, 'buying', buying, 'selling', selling,
               'updated_at', to_char(updated_at AT TIME ZONE 'UTC',
                                     'YYYY-MM-DD"T"HH24:MI:SS.US"Z"'))
               ORDER BY code), '[]'::jsonb)::text AS rates
    FROM exchange_rates
)sql"};

// Takes the newest stored day, which need not be today. An empty table gives no row at all.
constexpr db::Statement kGold{"notification.gold_price", R"sql(
    SELECT jsonb_build_object('date', to_char(day, 'YYYY-MM-DD'), 'gram_try', gram_try,
                              'gram_usd', gram_usd, 'oz_usd', oz_usd,
                              'change_pct', change_pct)::text AS price
    FROM gold_prices ORDER BY day DESC LIMIT 1
)sql"};

// A statement that is run but not listed here would be unknown under its name. The order does not
// matter.
constexpr db::Statement kStatements[] = {kPage,          kCounts,      kMarkRead, kMarkViewed,
                                         kMarkProcessed, kMarkAllRead, kRemove,   kClear,
                                         kRates,         kGold};

std::string name(const db::Statement& s) {
    return std::string(s.name);
}

}  // namespace

std::span<const db::Statement> NotificationStore::statements() {
    return kStatements;
}

http::Json NotificationStore::page(const std::string& company_id, const Page& page) {
    auto list = http::Json::array();
    for (const auto& row :
         tx_.exec_prepared(name(kPage), company_id, page.unread_only, page.limit, page.offset))
        list.push_back(http::Json::parse(row[0].c_str()));
    // The total ignores limit and offset, so a page past the end has an empty list but still the
    // full total.
    const auto counts = tx_.exec_prepared1(name(kCounts), company_id, page.unread_only);
    return http::Json{{"notifications", std::move(list)},
                      {"total", counts[0].as<long long>()},
                      {"unread_count", counts[1].as<long long>()}};
}

long long NotificationStore::unread_count(const std::string& company_id) {
    // Reads the second column, which the flag does not affect; false is passed just to fill the
    // parameter.
    return tx_.exec_prepared1(name(kCounts), company_id, false)[1].as<long long>();
}

bool NotificationStore::changed(std::string_view statement, const std::string& company_id,
                                const std::string& id) {
    // Fits statements whose parameters are exactly company and id. The affected rows are those
    // matched, even if the value was already set.
    return tx_.exec_prepared(std::string(statement), company_id, id).affected_rows() > 0;
}

bool NotificationStore::mark_read(const std::string& company_id, const std::string& id) {
    return changed(kMarkRead.name, company_id, id);
}

bool NotificationStore::mark_viewed_on_toast(const std::string& company_id, const std::string& id) {
    return changed(kMarkViewed.name, company_id, id);
}

bool NotificationStore::mark_processed(const std::string& company_id, const std::string& id,
                                       const std::optional<std::string>& ref) {
    // Runs its statement directly because the ref is a third parameter that changed() cannot pass.
    return tx_.exec_prepared(name(kMarkProcessed), company_id, id, db::nullable(ref))
               .affected_rows() > 0;
}

void NotificationStore::mark_all_read(const std::string& company_id) {
    tx_.exec_prepared(name(kMarkAllRead), company_id);
}

bool NotificationStore::remove(const std::string& company_id, const std::string& id) {
    return changed(kRemove.name, company_id, id);
}

void NotificationStore::clear(const std::string& company_id) {
    tx_.exec_prepared(name(kClear), company_id);
}

http::Json NotificationStore::exchange_rates() {
    return http::Json{{"rates", http::Json::parse(tx_.exec_prepared1(name(kRates))[0].c_str())}};
}

std::optional<http::Json> NotificationStore::gold_price() {
    // A query that may return no row must not use exec_prepared1, which throws unless there is
    // exactly one.
    const auto r = tx_.exec_prepared(name(kGold));
    if (r.empty())
        return std::nullopt;
    return http::Json::parse(r[0][0].c_str());
}

}  // namespace brenvika::notifications
