#pragma once
// The report rules: every figure is summed from the postings in SQL over the period's bounds in
// the company zone. Knows no HTTP type.

#include <expected>
#include <string>

#include "caller.hpp"
#include "clock.hpp"
#include "db/database.hpp"
#include "http/reply.hpp"
#include "providers/drive.hpp"
#include "reports/period.hpp"

namespace brenvika::reports {

class ReportService {
  public:
    ReportService(db::Database& db, const Clock& clock, providers::DriveSheets& drive)
        : db_(db), clock_(clock), drive_(drive) {}

    // Newest first, with the running balances, the opening and closing balances and the gold
    // moved per fineness; ACCOUNT_NOT_FOUND for an account outside the company in view.
    std::expected<http::Json, http::ApiError> account_statement(const Caller& who,
                                                                const std::string& account_id,
                                                                const Range& range);
    std::expected<http::Json, http::ApiError> income_expense(const Caller& who, const Range& range);
    std::expected<http::Json, http::ApiError> activity_summary(const Caller& who,
                                                               const Range& range);
    // {file_name} when the provider names the file it made.
    std::expected<http::Json, http::ApiError> export_sheet(const providers::Sheet& sheet);

  private:
    std::string now_utc() const;

    db::Database& db_;
    const Clock& clock_;
    providers::DriveSheets& drive_;
};

}  // namespace brenvika::reports
