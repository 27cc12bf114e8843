#pragma once
// Data class of the vault: the balance sheet, the flows of a period and the opening balances,
// each summed from the postings in SQL and answered as the JSON the interface reads.

#include <pqxx/pqxx>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "db/database.hpp"
#include "http/reply.hpp"

namespace brenvika::vault {

// [from, to) as calendar days of the company zone ("2025-01-01"); none for all time.
struct Period {
    std::optional<std::string> from, to;
};

class VaultStore {
  public:
    static std::span<const db::Statement> statements();

    explicit VaultStore(pqxx::transaction_base& tx) : tx_(tx) {}

    http::Json balance_sheet(const std::string& company_id);
    http::Json profit_loss(const std::string& company_id, const Period& period);
    http::Json yearly_summary(const std::string& company_id, const Period& period);
    // The first local day of the trend ending today (`now_utc`) for "week", "month" or "year".
    std::string trend_start(const std::string& company_id, const std::string& now_utc,
                            const std::string& period);
    // `steps` points of one `step` ("1 day", "1 month") each, from the period's start.
    http::Json trend(const std::string& company_id, const Period& period, int steps,
                     const std::string& step);
    http::Json opening(const std::string& company_id);
    // The live account-less opening entries, locked.
    std::vector<std::string> opening_ids(const std::string& company_id);
    std::string base_currency(const std::string& company_id);

  private:
    pqxx::transaction_base& tx_;
};

}  // namespace brenvika::vault
