/*
 * Keeps the sessions table through prepared statements in a transaction the caller owns; nothing
 * here commits. A session is opened with a lifetime, looked up by id together with its user, and
 * ended by setting revoked_at, so rows are never deleted. The lookup joins the user and company,
 * whose columns are decoded by UserStore and CompanyStore.
 */
#include "auth/session_store.hpp"

namespace brenvika::auth {

namespace {

// The expiry is counted on the database clock, the same one kFindActive compares with. Times come
// back as whole Unix seconds.
constexpr db::Statement kOpen{"session.open", R"sql(
    INSERT INTO sessions (user_id, expires_at, client_platform, remote_addr)
    VALUES ($1, now() + make_interval(secs => $2), $3, $4)
    RETURNING id, user_id,
              extract(epoch FROM created_at)::bigint AS created_at,
              extract(epoch FROM expires_at)::bigint AS expires_at
)sql"};

// The u_ and c_ aliases keep the three tables' id and created_at apart; each must match a column
// its from_row reads. Revoked, expired, inactive and mismatched all give no row, so the caller
// cannot tell them apart.
constexpr db::Statement kFindActive{"session.find_active", R"sql(
    SELECT s.id, s.user_id,
           extract(epoch FROM s.created_at)::bigint AS created_at,
           extract(epoch FROM s.expires_at)::bigint AS expires_at,
           u.id AS u_id, u.company_id AS u_company_id, u.username AS u_username,
           u.email AS u_email, u.name AS u_name, u.role AS u_role,
           u.password_hash AS u_password_hash, u.email_verified AS u_email_verified,
           u.is_active AS u_is_active, extract(epoch FROM u.created_at)::bigint AS u_created_at,
           u.google_subject AS u_google_subject,
           c.id AS c_id, c.parent_company_id AS c_parent_company_id, c.name AS c_name,
           c.base_currency AS c_base_currency,
           extract(epoch FROM c.created_at)::bigint AS c_created_at
    FROM sessions s
    JOIN users u ON u.id = s.user_id
    JOIN companies c ON c.id = u.company_id
    WHERE s.id = $1 AND s.user_id = $2
      AND s.revoked_at IS NULL AND s.expires_at > now() AND u.is_active
)sql"};

// The IS NULL condition keeps the first revocation time; revoking again changes nothing and is no
// error.
constexpr db::Statement kRevoke{"session.revoke", R"sql(
    UPDATE sessions SET revoked_at = now() WHERE id = $1 AND revoked_at IS NULL
)sql"};

constexpr db::Statement kRevokeAll{"session.revoke_all", R"sql(
    UPDATE sessions SET revoked_at = now() WHERE user_id = $1 AND revoked_at IS NULL
)sql"};

// Statements are run by name, so a new one must be added here to be offered through statements().
constexpr db::Statement kStatements[] = {kOpen, kFindActive, kRevoke, kRevokeAll};

std::string name(const db::Statement& s) {
    return std::string(s.name);
}

SessionRow session_from_row(const pqxx::row& row) {
    return SessionRow{row["id"].as<std::string>(), row["user_id"].as<std::string>(),
                      row["created_at"].as<std::int64_t>(), row["expires_at"].as<std::int64_t>()};
}

}  // namespace

std::span<const db::Statement> SessionStore::statements() {
    return kStatements;
}

SessionRow SessionStore::open(std::string_view user_id, std::chrono::seconds lifetime,
                              const std::optional<std::string>& client_platform,
                              const std::optional<std::string>& remote_addr) {
    // exec_prepared1 throws unless exactly one row comes back, which the INSERT with RETURNING
    // gives.
    return session_from_row(tx_.exec_prepared1(
        name(kOpen), std::string(user_id), static_cast<long long>(lifetime.count()),
        db::nullable(client_platform), db::nullable(remote_addr)));
}

std::optional<ActiveSession> SessionStore::find_active(std::string_view session_id,
                                                       std::string_view user_id) {
    const auto result =
        tx_.exec_prepared(name(kFindActive), std::string(session_id), std::string(user_id));
    if (result.empty())
        return std::nullopt;
    // One row feeds all three parts: unprefixed columns are the session's.
    const auto& row = result[0];
    return ActiveSession{session_from_row(row), UserStore::from_row(row, "u_"),
                         CompanyStore::from_row(row, "c_")};
}

void SessionStore::revoke(std::string_view session_id) {
    // exec_prepared0 expects no result rows, however many were updated; adding RETURNING to the
    // statement would make it throw.
    tx_.exec_prepared0(name(kRevoke), std::string(session_id));
}

void SessionStore::revoke_all(std::string_view user_id) {
    tx_.exec_prepared0(name(kRevokeAll), std::string(user_id));
}

}  // namespace brenvika::auth
