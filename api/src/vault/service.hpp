#pragma once
// The vault's rules: the balance sheet, the flows of a year or of all time, the trend and the
// opening balances, all summed from the postings in the company zone. Knows no HTTP type.

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "caller.hpp"
#include "clock.hpp"
#include "db/database.hpp"
#include "http/reply.hpp"

namespace brenvika::vault {

// A year as the query gives it: digits only, 1900 to 9999.
std::optional<int> parse_year(const std::string& text);

struct OpeningForm {
    std::optional<std::string> gold_grams, cash_tl;
    // Foreign currencies by code; the base currency is cash_tl.
    std::vector<std::pair<std::string, std::optional<std::string>>> forex;
};

class VaultService {
  public:
    VaultService(db::Database& db, const Clock& clock) : db_(db), clock_(clock) {}

    std::expected<http::Json, http::ApiError> balance_sheet(const Caller& who);
    std::expected<http::Json, http::ApiError> gold_balance(const Caller& who);
    std::expected<http::Json, http::ApiError> cash_balance(const Caller& who);
    // All time without a year.
    std::expected<http::Json, http::ApiError> profit_loss(const Caller& who,
                                                          std::optional<int> year);
    std::expected<http::Json, http::ApiError> yearly_summary(const Caller& who, int year);
    // "week" and "month": the last 7 or 30 days by day; "year": the last 12 months by month.
    std::expected<http::Json, http::ApiError> trend(const Caller& who, const std::string& period);
    std::expected<http::Json, http::ApiError> opening(const Caller& who);
    // Replaces the company's opening entry: the old one is reversed, a new one posted.
    std::expected<void, http::ApiError> set_opening(const Caller& who, const OpeningForm& form);

  private:
    std::string now_utc() const;

    db::Database& db_;
    const Clock& clock_;
};

}  // namespace brenvika::vault
