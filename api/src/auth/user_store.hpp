/*
 * Reads and writes user accounts through a transaction that the caller opens and ends. Each lookup
 * gives an optional UserRow, empty when no user matches, while insert takes a NewUser and returns
 * a full row. UserStore keeps nothing but a reference to that transaction, so what it writes lasts
 * only if the caller commits.
 */
#pragma once
// Data class of the user aggregate.

#include <pqxx/pqxx>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "db/database.hpp"

namespace brenvika::auth {

struct UserRow {
    std::string id;
    std::string company_id;
    std::string username;
    std::optional<std::string> email;
    std::string name;
    std::string role;  // OWNER, VIEWER or CRAFTSMAN
    // May be absent, as may google_subject: check before comparing a password with it.
    std::optional<std::string> password_hash;
    bool email_verified = false;
    bool is_active = true;
    std::int64_t created_at = 0;
    std::optional<std::string> google_subject;
};

// Has no id, is_active or created_at: the caller of insert cannot choose them and reads them from
// the returned UserRow.
struct NewUser {
    std::string company_id;
    std::string username;
    std::optional<std::string> email;
    std::string name;
    std::string role;
    std::optional<std::string> password_hash;
    bool email_verified = false;
    std::optional<std::string> google_subject;
};

class UserStore {
  public:
    static std::span<const db::Statement> statements();

    explicit UserStore(pqxx::transaction_base& tx) : tx_(tx) {}

    // By sign-in name or e-mail address (both stored lower-cased).
    std::optional<UserRow> find_for_login(std::string_view identity);
    std::optional<UserRow> find(std::string_view id);
    std::optional<UserRow> find_by_username(std::string_view username);
    std::optional<UserRow> find_by_email(std::string_view email);
    std::optional<UserRow> find_by_google_subject(std::string_view subject);
    bool username_taken(std::string_view username);
    bool email_taken(std::string_view email);
    UserRow insert(const NewUser& user);
    void record_login(std::string_view user_id);
    void set_password(std::string_view user_id, std::string_view password_hash);
    void link_google(std::string_view user_id, std::string_view subject);
    // Only while the address is still the one that was confirmed; false when it changed since.
    bool mark_email_verified(std::string_view user_id, std::string_view email);

    static UserRow from_row(const pqxx::row& row, std::string_view prefix = "");

  private:
    // Not owned: the transaction must outlive the store.
    pqxx::transaction_base& tx_;
};

}  // namespace brenvika::auth
