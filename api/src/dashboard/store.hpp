#pragma once
// Data class of the dashboard: named statements over the ledger's sums and postings.

#include <pqxx/pqxx>

#include <optional>
#include <span>
#include <string>

#include "db/database.hpp"
#include "http/reply.hpp"

namespace brenvika::dashboard {

class DashboardStore {
  public:
    static std::span<const db::Statement> statements();

    explicit DashboardStore(pqxx::transaction_base& tx) : tx_(tx) {}

    http::Json stats(const std::string& company_id);
    http::Json daily_net(const std::string& company_id, const std::string& now_utc, int days,
                         const std::optional<std::string>& category);

  private:
    pqxx::transaction_base& tx_;
};

}  // namespace brenvika::dashboard
