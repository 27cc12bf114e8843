#pragma once
// Data class of sessions: one row per issued access token.

#include <pqxx/pqxx>

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "auth/company_store.hpp"
#include "auth/user_store.hpp"
#include "db/database.hpp"

namespace brenvika::auth {

struct SessionRow {
    std::string id;
    std::string user_id;
    std::int64_t created_at = 0;
    std::int64_t expires_at = 0;
};

// A live session with its user and the user's company.
struct ActiveSession {
    SessionRow session;
    UserRow user;
    CompanyRow company;
};

class SessionStore {
  public:
    static std::span<const db::Statement> statements();

    explicit SessionStore(pqxx::transaction_base& tx) : tx_(tx) {}

    SessionRow open(std::string_view user_id, std::chrono::seconds lifetime,
                    const std::optional<std::string>& client_platform,
                    const std::optional<std::string>& remote_addr);
    // Not revoked, not expired, and its user still active.
    std::optional<ActiveSession> find_active(std::string_view session_id, std::string_view user_id);
    void revoke(std::string_view session_id);
    // Every session of the user (its password changed).
    void revoke_all(std::string_view user_id);

  private:
    pqxx::transaction_base& tx_;
};

}  // namespace brenvika::auth
