#pragma once
// Data class of the reports: statements of named prepared statements that answer the JSON the
// interface reads.

#include <pqxx/pqxx>

#include <span>
#include <string>

#include "db/database.hpp"
#include "http/reply.hpp"
#include "reports/period.hpp"

namespace brenvika::reports {

class ReportStore {
  public:
    static std::span<const db::Statement> statements();

    explicit ReportStore(pqxx::transaction_base& tx) : tx_(tx) {}

    bool has_account(const std::string& company_id, const std::string& account_id);
    http::Json account_statement(const std::string& company_id, const std::string& account_id,
                                 const Range& range);
    http::Json income_expense(const std::string& company_id, const Range& range);
    // `now_utc` decides whether a range that ends today is "today", "this week" and so on.
    http::Json activity_summary(const std::string& company_id, const Range& range,
                                const std::string& now_utc);

  private:
    pqxx::transaction_base& tx_;
};

}  // namespace brenvika::reports
