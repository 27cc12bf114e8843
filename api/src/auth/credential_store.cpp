/*
 * Stores the short-lived and single-use credentials: emailed reset codes, reset tokens, recovery
 * codes and email verifications. Lookups go by email, user or hash and, where a credential is
 * about to be spent, lock the rows until the caller's transaction ends; the caller then marks the
 * row by the id it was given. Lookup and marking must therefore share one transaction, or two
 * requests could spend the same credential. Lifetimes are counted on the database clock, not the
 * service's.
 */
#include "auth/credential_store.hpp"

namespace brenvika::auth {

namespace {

// Rows stay for a day after they expire, so recent codes can still be counted by
// kCodeRequestsSince, and an expired token can still be told from an unknown one.
constexpr db::Statement kPruneCodes{"cred.prune_codes", R"sql(
    DELETE FROM password_reset_codes WHERE expires_at < now() - interval '1 day'
)sql"};
constexpr db::Statement kPruneTokens{"cred.prune_tokens", R"sql(
    DELETE FROM password_reset_tokens WHERE expires_at < now() - interval '1 day'
)sql"};
constexpr db::Statement kPruneVerifications{"cred.prune_verifications", R"sql(
    DELETE FROM email_verifications WHERE expires_at < now() - interval '1 day'
)sql"};

// Counts consumed and expired codes too, since it measures requests and not usable codes. With a
// window of 3600 it covers the last hour.
constexpr db::Statement kCodeRequestsSince{"cred.code_requests_since", R"sql(
    SELECT count(*) FROM password_reset_codes
    WHERE email = $1 AND created_at > now() - make_interval(secs => $2)
)sql"};
// Marks the codes instead of deleting them: deleted rows would drop out of the request count and
// reset it.
constexpr db::Statement kRetireCodes{"cred.retire_codes", R"sql(
    UPDATE password_reset_codes SET consumed_at = now() WHERE email = $1 AND consumed_at IS NULL
)sql"};
constexpr db::Statement kInsertCode{"cred.insert_code", R"sql(
    INSERT INTO password_reset_codes (email, user_id, code_hash, expires_at)
    VALUES ($1, $2, $3, now() + make_interval(secs => $4))
)sql"};
// Returns the newest open code only. The row lock makes simultaneous tries take turns, so each one
// sees the attempts counted before it.
constexpr db::Statement kCurrentCode{"cred.current_code", R"sql(
    SELECT id, user_id, code_hash, attempts FROM password_reset_codes
    WHERE email = $1 AND consumed_at IS NULL AND expires_at > now()
    ORDER BY created_at DESC
    LIMIT 1
    FOR UPDATE
)sql"};
// Adds in SQL rather than writing back a number read earlier, so no increment is lost.
constexpr db::Statement kCountFailedAttempt{"cred.count_failed_attempt", R"sql(
    UPDATE password_reset_codes SET attempts = attempts + 1 WHERE id = $1
)sql"};
constexpr db::Statement kConsumeCode{"cred.consume_code", R"sql(
    UPDATE password_reset_codes SET consumed_at = now() WHERE id = $1
)sql"};

constexpr db::Statement kInsertResetToken{"cred.insert_reset_token", R"sql(
    INSERT INTO password_reset_tokens (user_id, token_hash, expires_at)
    VALUES ($1, $2, now() + make_interval(secs => $3))
)sql"};
// `used` and `expired` are returned as flags instead of filtering such rows out, so the caller can
// tell the cases apart. The constant email column is there because token_row reads the same five
// columns from both token queries.
constexpr db::Statement kResetToken{"cred.reset_token", R"sql(
    SELECT id, user_id, '' AS email, used_at IS NOT NULL AS used, expires_at <= now() AS expired
    FROM password_reset_tokens WHERE token_hash = $1
    FOR UPDATE
)sql"};
constexpr db::Statement kUseResetToken{"cred.use_reset_token", R"sql(
    UPDATE password_reset_tokens SET used_at = now() WHERE id = $1
)sql"};
// Spares tokens already used, so opening a spent one again still finds its row and reports it as
// used.
constexpr db::Statement kDropOtherTokens{"cred.drop_other_tokens", R"sql(
    DELETE FROM password_reset_tokens WHERE user_id = $1 AND used_at IS NULL
)sql"};
// Matches by user where kRetireCodes matches by email, so it also reaches codes sent to another
// address of the same user. Codes stored without a user are not touched.
constexpr db::Statement kRetireUserCodes{"cred.retire_user_codes", R"sql(
    UPDATE password_reset_codes SET consumed_at = now() WHERE user_id = $1 AND consumed_at IS NULL
)sql"};

constexpr db::Statement kDeleteRecoveryCodes{"cred.delete_recovery_codes", R"sql(
    DELETE FROM recovery_codes WHERE user_id = $1
)sql"};
constexpr db::Statement kInsertRecoveryCode{"cred.insert_recovery_code", R"sql(
    INSERT INTO recovery_codes (user_id, code_hash) VALUES ($1, $2)
)sql"};
// Selects by user and not by hash, which leaves the comparison to the caller. All unused rows are
// locked, so two requests with the same code cannot both find it unused.
constexpr db::Statement kUnusedRecoveryCodes{"cred.unused_recovery_codes", R"sql(
    SELECT id, code_hash FROM recovery_codes WHERE user_id = $1 AND used_at IS NULL
    FOR UPDATE
)sql"};
constexpr db::Statement kUseRecoveryCode{"cred.use_recovery_code", R"sql(
    UPDATE recovery_codes SET used_at = now() WHERE id = $1
)sql"};
constexpr db::Statement kRemainingRecoveryCodes{"cred.remaining_recovery_codes", R"sql(
    SELECT count(*) FROM recovery_codes WHERE user_id = $1 AND used_at IS NULL
)sql"};

constexpr db::Statement kInsertVerification{"cred.insert_verification", R"sql(
    INSERT INTO email_verifications (user_id, email, token_hash, expires_at)
    VALUES ($1, $2, $3, now() + make_interval(secs => $4))
)sql"};
// Here the email is a stored one: the address the link was sent for, which may differ from the
// user's present address.
constexpr db::Statement kVerification{"cred.verification", R"sql(
    SELECT id, user_id, email, used_at IS NOT NULL AS used, expires_at <= now() AS expired
    FROM email_verifications WHERE token_hash = $1
    FOR UPDATE
)sql"};
constexpr db::Statement kUseVerification{"cred.use_verification", R"sql(
    UPDATE email_verifications SET used_at = now() WHERE id = $1
)sql"};

// A new statement must be listed here as well as declared: calls refer to statements by name, and
// this array is what statements() offers for registration.
constexpr db::Statement kStatements[] = {kPruneCodes,
                                         kPruneTokens,
                                         kPruneVerifications,
                                         kCodeRequestsSince,
                                         kRetireCodes,
                                         kInsertCode,
                                         kCurrentCode,
                                         kCountFailedAttempt,
                                         kConsumeCode,
                                         kInsertResetToken,
                                         kResetToken,
                                         kUseResetToken,
                                         kDropOtherTokens,
                                         kRetireUserCodes,
                                         kDeleteRecoveryCodes,
                                         kInsertRecoveryCode,
                                         kUnusedRecoveryCodes,
                                         kUseRecoveryCode,
                                         kRemainingRecoveryCodes,
                                         kInsertVerification,
                                         kVerification,
                                         kUseVerification};

std::string name(const db::Statement& s) {
    return std::string(s.name);
}

long long seconds(std::chrono::seconds s) {
    return static_cast<long long>(s.count());
}

// Shared by reset tokens and verifications. An empty result means the hash is unknown; a used or
// expired token still yields a row, so callers must check both flags.
std::optional<OneTimeTokenRow> token_row(const pqxx::result& result) {
    if (result.empty())
        return std::nullopt;
    const auto& row = result[0];
    return OneTimeTokenRow{row["id"].as<std::string>(), row["user_id"].as<std::string>(),
                           row["email"].as<std::string>(), row["used"].as<bool>(),
                           row["expired"].as<bool>()};
}

}  // namespace

std::span<const db::Statement> CredentialStore::statements() {
    return kStatements;
}

// Sweeps the three tables for all users, not just the one being served. Recovery codes have no
// expiry and are left alone.
void CredentialStore::prune() {
    tx_.exec_prepared0(name(kPruneCodes));
    tx_.exec_prepared0(name(kPruneTokens));
    tx_.exec_prepared0(name(kPruneVerifications));
}

int CredentialStore::code_requests_since(std::string_view email, std::chrono::seconds window) {
    return tx_.exec_prepared1(name(kCodeRequestsSince), std::string(email), seconds(window))[0]
        .as<int>();
}

void CredentialStore::retire_codes(std::string_view email) {
    tx_.exec_prepared0(name(kRetireCodes), std::string(email));
}

// Both the user and the hash may be absent and are then stored as NULL. Such a row still counts as
// a request for that email, so the limit applies to it as well.
void CredentialStore::insert_code(std::string_view email, const std::optional<std::string>& user_id,
                                  const std::optional<std::string>& code_hash,
                                  std::chrono::seconds lifetime) {
    tx_.exec_prepared0(name(kInsertCode), std::string(email), db::nullable(user_id),
                       db::nullable(code_hash), seconds(lifetime));
}

// Unset columns become empty optionals, so the caller must test code_hash before comparing.
// nullopt means that no open, unexpired code exists for the address. The number of attempts is
// only reported; the limit is for the caller to apply.
std::optional<ResetCodeRow> CredentialStore::current_code(std::string_view email) {
    const auto result = tx_.exec_prepared(name(kCurrentCode), std::string(email));
    if (result.empty())
        return std::nullopt;
    const auto& row = result[0];
    ResetCodeRow out;
    out.id = row["id"].as<std::string>();
    if (!row["user_id"].is_null())
        out.user_id = row["user_id"].as<std::string>();
    if (!row["code_hash"].is_null())
        out.code_hash = row["code_hash"].as<std::string>();
    out.attempts = row["attempts"].as<int>();
    return out;
}

// Takes the id that current_code returned. The increment lasts only if the transaction commits, so
// a failed try must not be rolled back.
void CredentialStore::count_failed_attempt(std::string_view code_id) {
    tx_.exec_prepared0(name(kCountFailedAttempt), std::string(code_id));
}

void CredentialStore::consume_code(std::string_view code_id) {
    tx_.exec_prepared0(name(kConsumeCode), std::string(code_id));
}

void CredentialStore::insert_reset_token(std::string_view user_id, std::string_view token_hash,
                                         std::chrono::seconds lifetime) {
    tx_.exec_prepared0(name(kInsertResetToken), std::string(user_id), std::string(token_hash),
                       seconds(lifetime));
}

std::optional<OneTimeTokenRow> CredentialStore::reset_token(std::string_view token_hash) {
    return token_row(tx_.exec_prepared(name(kResetToken), std::string(token_hash)));
}

void CredentialStore::use_reset_token(std::string_view token_id) {
    tx_.exec_prepared0(name(kUseResetToken), std::string(token_id));
}

// Voids what could still reset this user's password: unused tokens are deleted and open codes are
// retired. Call use_reset_token first for the token being spent; otherwise its row is deleted here
// and the later update finds nothing to mark.
void CredentialStore::void_reset_state(std::string_view user_id) {
    tx_.exec_prepared0(name(kDropOtherTokens), std::string(user_id));
    tx_.exec_prepared0(name(kRetireUserCodes), std::string(user_id));
}

// The old set goes before the new one is written, used codes included. Both steps are in the
// caller's transaction, so a failure halfway brings the old codes back. An empty list leaves the
// user with none.
void CredentialStore::replace_recovery_codes(std::string_view user_id,
                                             const std::vector<std::string>& hashes) {
    tx_.exec_prepared0(name(kDeleteRecoveryCodes), std::string(user_id));
    for (const auto& hash : hashes)
        tx_.exec_prepared0(name(kInsertRecoveryCode), std::string(user_id), hash);
}

// The ids go with the hashes so that the one that matches can be passed to use_recovery_code. A
// user without unused codes gets an empty vector.
std::vector<RecoveryCodeRow> CredentialStore::unused_recovery_codes(std::string_view user_id) {
    std::vector<RecoveryCodeRow> out;
    for (const auto& row : tx_.exec_prepared(name(kUnusedRecoveryCodes), std::string(user_id))) {
        out.push_back({row["id"].as<std::string>(), row["code_hash"].as<std::string>()});
    }
    return out;
}

void CredentialStore::use_recovery_code(std::string_view code_id) {
    tx_.exec_prepared0(name(kUseRecoveryCode), std::string(code_id));
}

// count(*) yields one row even when nothing matches, so exactly one row can be demanded and the
// answer is then 0.
int CredentialStore::remaining_recovery_codes(std::string_view user_id) {
    return tx_.exec_prepared1(name(kRemainingRecoveryCodes), std::string(user_id))[0].as<int>();
}

// Adds a row without voiding earlier links, so several may be open for one user until each is used
// or expires.
void CredentialStore::insert_verification(std::string_view user_id, std::string_view email,
                                          std::string_view token_hash,
                                          std::chrono::seconds lifetime) {
    tx_.exec_prepared0(name(kInsertVerification), std::string(user_id), std::string(email),
                       std::string(token_hash), seconds(lifetime));
}

// Locks the row found, so use_verification should follow in the same transaction; a second opening
// of the link then waits and finds it used.
std::optional<OneTimeTokenRow> CredentialStore::verification(std::string_view token_hash) {
    return token_row(tx_.exec_prepared(name(kVerification), std::string(token_hash)));
}

void CredentialStore::use_verification(std::string_view verification_id) {
    tx_.exec_prepared0(name(kUseVerification), std::string(verification_id));
}

}  // namespace brenvika::auth
