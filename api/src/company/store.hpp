#pragma once
// Data class of the company as the company family sees it: the record, its branches, the balance
// PIN and the codes and tickets of its reset. Times are Unix seconds from the service's clock.

#include <pqxx/pqxx>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "db/database.hpp"
#include "http/reply.hpp"

namespace brenvika::company {

struct PinState {
    std::optional<std::string> hash;
    std::int64_t failures = 0;
    bool locked = false;  // locked at the time asked for
};

struct ResetCode {
    std::string id;
    std::string code_hash;
    std::int64_t attempts = 0;
    bool expired = false;
};

class CompanyStore {
  public:
    static std::span<const db::Statement> statements();

    explicit CompanyStore(pqxx::transaction_base& tx) : tx_(tx) {}

    std::optional<http::Json> find(const std::string& company_id);
    std::vector<http::Json> branches(const std::string& company_id);
    // `branches` (each with its figures) and their `total`.
    http::Json branch_balances(const std::string& company_id);

    PinState pin(const std::string& company_id, std::int64_t now);
    // Counts a wrong PIN; the limit-th within a lock period locks until `locked_until`.
    void pin_failed(const std::string& company_id, std::int64_t now, std::int64_t limit,
                    std::int64_t locked_until);
    void pin_passed(const std::string& company_id);
    void set_pin(const std::string& company_id, const std::string& hash);

    std::optional<std::string> email_of(const std::string& user_id);
    std::int64_t codes_since(const std::string& company_id, std::int64_t since);
    void add_code(const std::string& company_id, const std::string& user_id,
                  const std::string& code_hash, std::int64_t now, std::int64_t expires);
    std::optional<ResetCode> latest_code(const std::string& company_id, std::int64_t now);
    void code_attempted(const std::string& code_id);
    void code_used(const std::string& code_id, std::int64_t now);
    void add_ticket(const std::string& company_id, const std::string& ticket_hash,
                    std::int64_t expires);
    // Marks the ticket used; false when it is unknown, used, expired or another company's.
    bool use_ticket(const std::string& company_id, const std::string& ticket_hash,
                    std::int64_t now);

  private:
    pqxx::transaction_base& tx_;
};

}  // namespace brenvika::company
