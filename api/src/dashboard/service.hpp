#pragma once
// The dashboard's figures, summed in SQL from the ledger's postings and sums. Knows no HTTP type.

#include <expected>
#include <optional>
#include <string>

#include "caller.hpp"
#include "clock.hpp"
#include "db/database.hpp"
#include "http/reply.hpp"

namespace brenvika::dashboard {

// The day nets asked for: a count of days ending today, and one feed category or all.
struct DailyNetQuery {
    int days = 30;
    std::optional<std::string> category;  // "cari", "workshop" or "expense"
};

// `days` as the query gives it: digits only, 1 to 90; 30 when absent.
std::optional<int> parse_days(const std::optional<std::string>& text);
bool known_category(const std::string& category);

class DashboardService {
  public:
    DashboardService(db::Database& db, const Clock& clock) : db_(db), clock_(clock) {}

    std::expected<http::Json, http::ApiError> stats(const Caller& who);
    // `days` entries, oldest first, the last one today in the company zone.
    std::expected<http::Json, http::ApiError> daily_net(const Caller& who,
                                                        const DailyNetQuery& query);

  private:
    std::string now_utc() const;

    db::Database& db_;
    const Clock& clock_;
};

}  // namespace brenvika::dashboard
