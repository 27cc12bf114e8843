/*
 * Answers a user's stored interface preferences as one JSON object and merges changes into it.
 * Both routes take the user id from the session's caller, not from the request, so a user reaches
 * only their own row. A write goes through parsing, then bad_values, then a single upsert that
 * returns the merged object. The change event is raised inside the same transaction as the write.
 * Handlers find their SQL by statement name.
 */
#include "preferences/family.hpp"

#include "events/events.hpp"
#include "http/body.hpp"

namespace brenvika::preferences {

namespace {

using http::Access;
using http::ApiError;
using http::Context;
using http::Json;
using http::Result;

// At most one row comes back: the ON CONFLICT (user_id) of the merge needs a unique key on that
// column.
constexpr db::Statement kGet{"preferences.get", R"sql(
    SELECT preferences::text FROM user_preferences WHERE user_id = $1::uuid
)sql"};

// A key sent as null is removed.
constexpr db::Statement kMerge{"preferences.merge", R"sql(
    INSERT INTO user_preferences AS p (user_id, preferences)
    VALUES ($1::uuid, jsonb_strip_nulls($2::jsonb))
    ON CONFLICT (user_id) DO UPDATE
    SET preferences = jsonb_strip_nulls(p.preferences || $2::jsonb), updated_at = now()
    RETURNING preferences::text
)sql"};

// Handed out by statements(); a statement run by name in a handler must be listed here too.
constexpr db::Statement kStatements[] = {kGet, kMerge};

// Minutes of inactivity before the screen locks: 0 (never) to a day.
constexpr std::int64_t kMaxIdleLockMinutes = 24 * 60;

std::optional<ApiError> bad_values(const Json& changes) {
    // A null passes because the merge treats it as a removal; a missing key leaves the stored
    // value alone.
    if (const auto it = changes.find("idle_lock_minutes"); it != changes.end() && !it->is_null()) {
        const bool whole = it->is_number_integer() || it->is_number_unsigned();
        // The type is tested first, since get on a string would throw. 1440 passes, 1441 and 15.0
        // are refused, and an unsigned number too large for int64 turns negative and is refused as
        // well.
        if (!whole || it->get<std::int64_t>() < 0 || it->get<std::int64_t>() > kMaxIdleLockMinutes)
            return http::errors::validation({{"Kilit süresi 0 ile 1440 dakika arasında olmalı.",
                                              "idle_lock_minutes", "OUT_OF_RANGE"}});
    }
    return std::nullopt;
}

}  // namespace

std::vector<db::Statement> PreferencesFamily::statements() const {
    return {std::begin(kStatements), std::end(kStatements)};
}

// The handlers capture this, so the family must outlive the router that holds them.
void PreferencesFamily::add_routes(http::Router& router) {
    router.implement("getUserPreferences", Access::signed_in(), [this](const Context& c) -> Result {
        auto found = db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
            const auto rows = tx.exec_prepared(std::string(kGet.name), c.who().user_id);
            // A user who has never saved anything gets an empty object, not an error.
            return rows.empty() ? Json::object() : Json::parse(rows[0][0].as<std::string>());
        });
        if (!found)
            return std::unexpected(std::move(found.error()));
        return http::ok(std::move(*found));
    });
    // The user's own preferences: every role, also while a branch is viewed.
    router.implement("updateUserPreferences", Access::own(), [this](const Context& c) -> Result {
        auto changes = http::parse_object(c.request.body);
        if (!changes)
            return std::unexpected(std::move(changes.error()));
        if (auto bad = bad_values(*changes))
            return std::unexpected(std::move(*bad));
        auto merged = db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
            // The merge works on top-level keys: stored {"a":1,"b":2} with {"b":null,"c":3} sent
            // becomes {"a":1,"c":3}. A nested object is replaced whole.
            const auto row =
                tx.exec_prepared1(std::string(kMerge.name), c.who().user_id, changes->dump());
            // The user's other sessions follow; the time zone also moves the day boundaries
            // of reports and the vault.
            if (changes->contains("timezone"))
                events::invalidate(tx, c.who(), {"UserPreference", "Report", "Vault"});
            else
                events::invalidate(tx, c.who(), {"UserPreference"});
            return Json::parse(row[0].as<std::string>());
        });
        if (!merged)
            return std::unexpected(std::move(merged.error()));
        return http::ok(std::move(*merged));
    });
}

}  // namespace brenvika::preferences
