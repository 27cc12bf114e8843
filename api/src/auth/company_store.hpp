#pragma once
// Data class of the company aggregate (tenants and their branches).

#include <pqxx/pqxx>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "db/database.hpp"

namespace brenvika::auth {

struct CompanyRow {
    std::string id;
    std::optional<std::string> parent_company_id;
    std::string name;
    std::string base_currency;
    std::int64_t created_at = 0;  // Unix seconds

    bool is_main() const { return !parent_company_id.has_value(); }
};

class CompanyStore {
  public:
    static std::span<const db::Statement> statements();

    explicit CompanyStore(pqxx::transaction_base& tx) : tx_(tx) {}

    bool any_exists();
    // Serialises company registrations until the transaction ends, so that "is this name free?"
    // and the insert that follows cannot interleave with another registration.
    void lock_registrations();
    CompanyRow insert(std::string_view name, std::string_view base_currency);
    bool is_branch_of(std::string_view branch_id, std::string_view company_id);

    static CompanyRow from_row(const pqxx::row& row, std::string_view prefix = "");

  private:
    pqxx::transaction_base& tx_;
};

}  // namespace brenvika::auth
