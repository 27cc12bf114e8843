#pragma once
// Confirming a user's e-mail address: a link with a one-time token is mailed to the address, and
// opening it marks the address verified (Google confirms the addresses it vouches for). Without a
// mail provider nothing can be confirmed here, so nothing is asked of the user: the address stays
// unconfirmed (Google will not link to it) and the user is not held at the verification notice.

#include <chrono>
#include <string>

#include "auth/user_store.hpp"
#include "caller.hpp"
#include "db/database.hpp"
#include "http/error.hpp"
#include "providers/mail.hpp"

namespace brenvika::auth {

class EmailVerification {
  public:
    // `link_base`: the service's public address up to "/api/v1".
    EmailVerification(db::Database& db, providers::Mailer& mailer, std::string link_base,
                      std::chrono::seconds link_lifetime = std::chrono::hours(48));

    bool available() const { return mailer_.configured(); }
    // Whether the user is to be asked to confirm the address: only when it is unconfirmed and a
    // link can be sent.
    bool pending(const UserRow& user) const { return !user.email_verified && available(); }

    // Sends a fresh link to the user's address.
    std::expected<void, http::ApiError> send_link(const UserRow& user);
    // A new link to the caller's own address; false when none is pending.
    std::expected<bool, http::ApiError> resend(const Caller& caller);
    // The token of a mailed link: marks the address confirmed.
    std::expected<void, http::ApiError> verify(const std::string& token);

  private:
    db::Database& db_;
    providers::Mailer& mailer_;
    std::string link_base_;
    std::chrono::seconds link_lifetime_;
};

}  // namespace brenvika::auth
