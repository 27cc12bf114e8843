/*
 * Offers two ways back into an account without its password: a mailed code or link, and a recovery
 * code. Both lead to a reset token, stored only as its SHA-256, which reset_password trades for a
 * new password. forgot_password mails a six-digit code, which verify_code exchanges for a token,
 * together with a link that already carries one. redeem_recovery_code gets its token from a user
 * name and a recovery code. Sending mail and hashing passwords are kept outside the database
 * transactions.
 */
#include "auth/password_reset.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "auth/credential_store.hpp"
#include "auth/errors.hpp"
#include "auth/registration.hpp"
#include "auth/session_store.hpp"
#include "auth/user_store.hpp"
#include "log.hpp"
#include "text.hpp"

namespace brenvika::auth {

using http::ApiError;

namespace {

constexpr int kCodeDigits = 6;
// Stands in for a user id where there is no user, so an unknown name costs the same work.
constexpr std::string_view kNobody = "00000000-0000-0000-0000-000000000000";

// Compares with '0' and '9' directly, so only ASCII digits pass, whatever the locale.
bool six_digits(std::string_view code) {
    return code.size() == kCodeDigits &&
           std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Carries the plain code and link token out of the transaction to the mail; the database is given
// only their digests.
struct ResetMail {
    std::string user_id;
    std::string to;
    std::string name;
    std::string code;
    std::string link_token;
};

}  // namespace

PasswordReset::PasswordReset(db::Database& db, PasswordHasher& hasher, LoginThrottle& throttle,
                             providers::Mailer& mailer, CodeKey key, ResetSettings settings)
    : db_(db),
      hasher_(hasher),
      throttle_(throttle),
      mailer_(mailer),
      key_(std::move(key)),
      settings_(settings) {}

// Binds the code to its address: the same six digits sent to two addresses have different digests.
// The newline marks where the address ends.
std::string PasswordReset::code_digest(std::string_view email, std::string_view code) const {
    std::string value(email);
    value += '\n';
    value += code;
    return key_.digest("reset-code", value);
}

// Binds a recovery code to its user, so equal codes of two users are stored differently. The
// purpose also keeps these digests apart from those of mailed codes.
std::string PasswordReset::recovery_digest(std::string_view user_id, std::string_view code) const {
    std::string value(user_id);
    value += '\n';
    value += code;
    return key_.digest("recovery-code", value);
}

// Succeeds alike for a known address, an unknown one, an inactive account and a request over the
// hourly limit; the transaction yields a mail only when there is one to send.
std::expected<void, ApiError> PasswordReset::forgot_password(const std::string& typed_email) {
    const std::string email = text::to_lower(text::trim(typed_email));
    if (!is_valid_email(email))
        return std::unexpected(
            http::errors::validation({{"Geçerli bir e-posta adresi girin.", "email"}}));
    // Checked before any lookup, so this error says nothing about the address.
    if (!mailer_.configured())
        return std::unexpected(errors::password_reset_unavailable());

    auto mail = db_.transact<std::optional<ResetMail>>(
        [&](pqxx::work& tx) -> std::expected<std::optional<ResetMail>, ApiError> {
            CredentialStore store(tx);
            store.prune();
            // With a limit of 3, a fourth request within the hour adds no code and sends no mail,
            // yet the caller sees success.
            if (store.code_requests_since(email, std::chrono::hours(1)) >=
                settings_.code_requests_per_hour) {
                return std::nullopt;
            }
            // Earlier codes are retired before the new one goes in: the call names only the
            // address and could not tell old from new afterwards.
            store.retire_codes(email);
            const auto user = UserStore(tx).find_by_email(email);
            if (!user || !user->is_active) {
                // Recorded all the same: guesses against this address then run out alike.
                store.insert_code(email, std::nullopt, std::nullopt, settings_.code_lifetime);
                return std::nullopt;
            }
            ResetMail m{user->id, email, user->name, random_digits(kCodeDigits), random_token()};
            store.insert_code(email, user->id, code_digest(email, m.code), settings_.code_lifetime);
            store.insert_reset_token(user->id, sha256_hex(m.link_token), settings_.link_lifetime);
            return m;
        });
    if (!mail)
        return std::unexpected(mail.error());
    if (*mail) {
        // The transaction has ended by now, so a slow mail server holds up no row locks, and a
        // failed send leaves the stored code and token in place.
        const auto& m = **mail;
        const providers::MailMessage message{
            m.to, "Brenvika şifre sıfırlama kodu",
            fmt::format(
                "Merhaba {},\n\n"
                "Şifrenizi sıfırlamak için doğrulama kodunuz: {}\n"
                "Kod {} dakika geçerlidir.\n\n"
                "Ya da bu bağlantıyı Brenvika uygulamasında açın:\n"
                "brenvika://reset-password?token={}\n\n"
                "Bu isteği siz yapmadıysanız bu e-postayı dikkate almayın; şifreniz "
                "değişmez.\n",
                m.name, m.code,
                std::chrono::duration_cast<std::chrono::minutes>(settings_.code_lifetime).count(),
                m.link_token)};
        // The answer stays the same either way: it must not tell that the account exists.
        if (auto sent = mailer_.send(message); !sent) {
            // Only the user's id and the mailer's error are logged, not the code or the link
            // token.
            log::warn("auth", "reset mail for user {} not sent: {}", m.user_id, sent.error());
        } else {
            log::info("auth", "reset code sent for user {}", m.user_id);
        }
    }
    return {};
}

// Exchanges a mailed code for a reset token. The transaction reports its outcome as an ordinary
// value, so a wrong guess is a normal result whose attempt is recorded, and it is turned into an
// error only afterwards.
std::expected<std::string, ApiError> PasswordReset::verify_code(const std::string& typed_email,
                                                                const std::string& typed_code) {
    const std::string email = text::to_lower(text::trim(typed_email));
    const std::string code(text::trim(typed_code));
    // A malformed code is turned away before the database is asked, so it does not use up an
    // attempt.
    if (!six_digits(code))
        return std::unexpected(errors::reset_code_invalid());
    const std::string candidate = code_digest(email, code);

    enum class Outcome { invalid, exhausted, verified };
    struct Verified {
        Outcome outcome = Outcome::invalid;
        std::string token;
    };
    const std::string token = random_token();
    auto result = db_.transact<Verified>([&](pqxx::work& tx) -> std::expected<Verified, ApiError> {
        CredentialStore store(tx);
        const auto row = store.current_code(email);
        if (!row)
            return Verified{};
        // Checked before the comparison: once the attempts are used up, even the right code is
        // refused.
        if (row->attempts >= settings_.code_attempts)
            return Verified{Outcome::exhausted, {}};
        // Where no code was sent the guess is compared with something all the same.
        const std::string stored = row->code_hash.value_or(std::string(candidate.size(), '0'));
        const bool match = same_digest(stored, candidate) && row->code_hash && row->user_id;
        if (!match) {
            store.count_failed_attempt(row->id);
            // row->attempts was read before this failure was counted, hence the + 1. With 5
            // attempts allowed, a row showing 4 makes this the fifth failure, and the answer is
            // already "exhausted".
            return Verified{row->attempts + 1 >= settings_.code_attempts ? Outcome::exhausted
                                                                         : Outcome::invalid,
                            {}};
        }
        // Spending the code and recording the token share one transaction, so neither takes effect
        // without the other.
        store.consume_code(row->id);
        store.insert_reset_token(*row->user_id, sha256_hex(token), settings_.token_lifetime);
        return Verified{Outcome::verified, token};
    });
    if (!result)
        return std::unexpected(result.error());
    switch (result->outcome) {
        case Outcome::invalid:
            return std::unexpected(errors::reset_code_invalid());
        case Outcome::exhausted:
            return std::unexpected(errors::reset_code_exhausted());
        case Outcome::verified:
            break;
    }
    return result->token;
}

// Sets a new password against a token from any of the flows. The token is checked twice, first to
// answer early and again in the transaction that uses it, because it may be spent or expire while
// the password is being hashed.
std::expected<void, ApiError> PasswordReset::reset_password(const std::string& token,
                                                            const std::string& password) {
    if (text::trim(token).empty())
        return std::unexpected(errors::reset_token_invalid());
    const std::string digest = sha256_hex(text::trim(token));

    const auto check =
        [](const std::optional<OneTimeTokenRow>& row) -> std::expected<OneTimeTokenRow, ApiError> {
        if (!row)
            return std::unexpected(errors::reset_token_invalid());
        // Used is tested before expired, so a token that is both is reported as used.
        if (row->used)
            return std::unexpected(errors::reset_token_used());
        if (row->expired)
            return std::unexpected(errors::reset_token_expired());
        return *row;
    };
    // The token's fate is told before the password's: a dead link needs a new request whatever
    // was typed.
    auto live = db_.transact<OneTimeTokenRow>(
        [&](pqxx::work& tx) { return check(CredentialStore(tx).reset_token(digest)); });
    if (!live)
        return std::unexpected(live.error());
    if (!password_meets_policy(password))
        return std::unexpected(errors::password_too_weak());

    // Hashing is slow and may queue at the hasher's gate, so it runs between the two transactions
    // rather than holding one open.
    auto hash = hasher_.hash(password);
    if (!hash) {
        // The reason goes to the log; the caller gets only a general internal error.
        log::error("auth", "{}", hash.error());
        return std::unexpected(http::errors::internal());
    }
    auto user = db_.transact<UserRow>([&](pqxx::work& tx) -> std::expected<UserRow, ApiError> {
        CredentialStore store(tx);
        // Locked now: of two uses of one token only the first gets past this line.
        auto row = check(store.reset_token(digest));
        if (!row)
            return std::unexpected(row.error());
        UserStore users(tx);
        auto found = users.find(row->user_id);
        // An account deleted or deactivated since the token was issued gets the same answer as an
        // unknown token.
        if (!found || !found->is_active)
            return std::unexpected(errors::reset_token_invalid());
        // From here to the end of the transaction the changes stand or fall together: the new
        // password, the lifted sign-in lock, the spent token, the voided reset state and the
        // revoked sessions.
        users.set_password(found->id, *hash);
        LoginThrottle::clear(tx, account_key(found->id));
        store.use_reset_token(row->id);
        store.void_reset_state(found->id);
        // Sessions opened with the old password must not outlive it.
        SessionStore(tx).revoke_all(found->id);
        return *found;
    });
    if (!user)
        return std::unexpected(user.error());

    log::info("auth", "password of user {} reset", user->id);
    return {};
}

// Exchanges a recovery code for a reset token in two transactions: the first counts the attempt,
// the second compares the code. Being separate, a failure in the second cannot take back the
// count.
std::expected<std::string, ApiError> PasswordReset::redeem_recovery_code(
    const std::string& typed_username, const std::string& typed_code, const std::string& client) {
    const std::string username = text::to_lower(text::trim(typed_username));
    const std::string code = normalise_recovery_code(typed_code);
    // Attempts are counted under the typed name rather than a user id, so names without an account
    // are limited too. The prefix keeps this count apart from that of password sign-ins.
    const std::string identity = "recovery:" + username;

    const std::string token = random_token();
    std::chrono::seconds wait{0};
    // The attempt is counted (and committed) before any code is compared.
    auto counted = db_.transact<bool>([&](pqxx::work& tx) -> std::expected<bool, ApiError> {
        const auto refused = throttle_.count_attempt(tx, client, identity);
        // The wait is carried out through a captured variable because the transaction itself only
        // answers yes or no.
        if (refused)
            wait = *refused;
        return !refused;
    });
    if (!counted)
        return std::unexpected(counted.error());
    if (!*counted) {
        log::info("auth", "recovery code from {} refused: too many failures", client);
        return std::unexpected(errors::too_many_attempts(static_cast<long>(wait.count())));
    }
    auto redeemed = db_.transact<bool>([&](pqxx::work& tx) -> std::expected<bool, ApiError> {
        const auto user = UserStore(tx).find_by_username(username);
        const bool usable = user && user->is_active;
        CredentialStore store(tx);
        // An unknown or inactive user has an empty list, so nothing can match; the digest below is
        // still computed, with kNobody as the id.
        const auto codes =
            usable ? store.unused_recovery_codes(user->id) : std::vector<RecoveryCodeRow>{};
        const std::string candidate = recovery_digest(usable ? user->id : kNobody, code);
        std::optional<std::string> matched;
        for (const auto& c : codes) {
            // Every stored code is compared, so the time taken does not tell which matched.
            if (same_digest(c.code_hash, candidate) && !matched)
                matched = c.id;
        }
        if (!matched)
            return false;
        // The code is spent, the count forgotten and the token stored in one transaction. A match
        // implies a usable user, since only then was the list filled, so user->id can be read
        // here.
        store.use_recovery_code(*matched);
        LoginThrottle::forget(tx, client, identity);
        store.insert_reset_token(user->id, sha256_hex(token), settings_.token_lifetime);
        return true;
    });
    if (!redeemed)
        return std::unexpected(redeemed.error());
    if (!*redeemed)
        return std::unexpected(errors::recovery_code_invalid());
    log::info("auth", "recovery code redeemed from {}", client);
    return token;
}

// Makes a fresh set of codes and returns them in plain text, hyphens included. Only the digests go
// to the store, so the codes cannot be read back from it later.
std::expected<std::vector<std::string>, ApiError> PasswordReset::generate_recovery_codes(
    const Caller& caller) {
    std::vector<std::string> codes;
    std::vector<std::string> digests;
    for (int i = 0; i < settings_.recovery_codes; ++i) {
        codes.push_back(random_recovery_code());
        // The digest is taken over the normalised form, without the hyphen, because
        // redeem_recovery_code normalises what was typed in the same way.
        digests.push_back(recovery_digest(caller.user_id, normalise_recovery_code(codes.back())));
    }
    auto done = db_.transact<bool>([&](pqxx::work& tx) -> std::expected<bool, ApiError> {
        // The new set replaces the old one in a single transaction, so a failure does not leave
        // the user with half of each.
        CredentialStore(tx).replace_recovery_codes(caller.user_id, digests);
        return true;
    });
    if (!done)
        return std::unexpected(done.error());
    log::info("auth", "new recovery codes for user {}", caller.user_id);
    return codes;
}

// Reports how many codes are left, not the codes themselves.
std::expected<int, ApiError> PasswordReset::recovery_codes_status(const Caller& caller) {
    auto remaining = db_.transact<int>([&](pqxx::work& tx) -> std::expected<int, ApiError> {
        return CredentialStore(tx).remaining_recovery_codes(caller.user_id);
    });
    if (!remaining)
        return std::unexpected(remaining.error());
    return *remaining;
}

}  // namespace brenvika::auth
