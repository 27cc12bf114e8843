/*
 * Checks the query values and runs each dashboard read in its own database transaction, scoped to
 * the caller's active company. The store does the sums; this layer adds the clock's time, from
 * which the statement works out today.
 */
#include "dashboard/service.hpp"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <charconv>

#include "dashboard/store.hpp"

namespace brenvika::dashboard {

namespace {

using http::ApiError;
using http::Json;

// The text of the INVALID_DAYS error states this limit too, so change both together.
constexpr int kMaxDays = 90;

}  // namespace

std::optional<int> parse_days(const std::optional<std::string>& text) {
    if (!text)
        return 30;
    int days = 0;
    const auto r = std::from_chars(text->data(), text->data() + text->size(), days);
    // The empty test comes first because front() needs a character. from_chars would accept "-5"
    // and stop early on "7d", hence the sign and end checks; "007" passes as 7.
    if (text->empty() || text->front() == '-' || text->front() == '+' || r.ec != std::errc() ||
        r.ptr != text->data() + text->size() || days < 1 || days > kMaxDays)
        return std::nullopt;
    return days;
}

bool known_category(const std::string& category) {
    return category == "cari" || category == "workshop" || category == "expense";
}

std::string DashboardService::now_utc() const {
    // The microsecond cast fixes the seconds at six decimals, as in "05.123456"; the Z marks the
    // text as UTC for the timestamptz cast.
    const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(clock_.now());
    return fmt::format("{:%Y-%m-%dT%H:%M:%S}Z", now);
}

std::expected<Json, ApiError> DashboardService::stats(const Caller& who) {
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        return DashboardStore(tx).stats(who.active_company_id);
    });
}

std::expected<Json, ApiError> DashboardService::daily_net(const Caller& who,
                                                          const DailyNetQuery& query) {
    const auto now = now_utc();
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        return DashboardStore(tx).daily_net(who.active_company_id, now, query.days, query.category);
    });
}

}  // namespace brenvika::dashboard
