#pragma once
// The company as its users see it (the record, the branches) and the company's balance PIN: the
// check with its lock after repeated failures, setting it, and the reset by an e-mailed code
// that gives a single-use ticket. Knows no HTTP type.

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "auth/one_time.hpp"
#include "auth/password.hpp"
#include "caller.hpp"
#include "clock.hpp"
#include "db/database.hpp"
#include "http/reply.hpp"
#include "providers/mail.hpp"

namespace brenvika::company {

struct PinSettings {
    int failure_limit = 5;
    std::chrono::seconds lock{std::chrono::minutes(15)};
    std::chrono::seconds code_life{std::chrono::minutes(10)};
    int code_attempts = 5;
    int codes_per_window = 3;
    std::chrono::seconds code_window{std::chrono::minutes(15)};
    std::chrono::seconds ticket_life{std::chrono::minutes(10)};
};

struct NewPin {
    std::string pin;
    std::optional<std::string> current_pin;
    std::optional<std::string> reset_ticket;
};

class CompanyService {
  public:
    CompanyService(db::Database& db, auth::PasswordHasher& hasher, providers::Mailer& mailer,
                   auth::CodeKey key, const Clock& clock, PinSettings settings = {});

    std::expected<http::Json, http::ApiError> company(const Caller& who);
    std::expected<std::vector<http::Json>, http::ApiError> branches(const Caller& who);
    // The balance figures of the user's own company's branches.
    std::expected<http::Json, http::ApiError> branch_balances(const Caller& who);

    // Whether `pin` is the viewed company's PIN; BALANCE_PIN_LOCKED while locked.
    std::expected<bool, http::ApiError> verify_pin(const Caller& who, const std::string& pin);
    std::expected<void, http::ApiError> set_pin(const Caller& who, const NewPin& form);
    std::expected<void, http::ApiError> request_reset(const Caller& who);
    // A right code gives the reset ticket.
    std::expected<std::string, http::ApiError> verify_reset_code(const Caller& who,
                                                                 const std::string& code);

  private:
    std::int64_t now() const { return clock_.unix_seconds(); }

    db::Database& db_;
    auth::PasswordHasher& hasher_;
    providers::Mailer& mailer_;
    auth::CodeKey key_;
    const Clock& clock_;
    PinSettings settings_;
};

}  // namespace brenvika::company
