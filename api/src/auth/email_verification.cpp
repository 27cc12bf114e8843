/*
 * Confirms e-mail addresses with one-time links. send_link stores the digest of a fresh random
 * token, commits it, and only then mails the plain token; verify hashes what comes back, looks up
 * the row by that digest and marks the address confirmed. resend reloads the caller's user row and
 * goes through send_link when a confirmation is still pending. Database failures and refusals both
 * reach callers as ApiError values.
 */
#include "auth/email_verification.hpp"

#include <fmt/format.h>

#include "auth/credential_store.hpp"
#include "auth/errors.hpp"
#include "auth/one_time.hpp"
#include "log.hpp"
#include "text.hpp"

namespace brenvika::auth {

using http::ApiError;

EmailVerification::EmailVerification(db::Database& db, providers::Mailer& mailer,
                                     std::string link_base, std::chrono::seconds link_lifetime)
    : db_(db), mailer_(mailer), link_base_(std::move(link_base)), link_lifetime_(link_lifetime) {}

std::expected<void, ApiError> EmailVerification::send_link(const UserRow& user) {
    if (!mailer_.configured())
        return std::unexpected(errors::mail_unavailable());
    if (!user.email)
        return std::unexpected(
            http::errors::validation({{"Hesabın e-posta adresi yok.", "email"}}));
    // The plain token goes only into the mailed link. The row gets its SHA-256, so verify has to
    // apply the same hash to find it.
    const std::string token = random_token();
    // The row is stored before the mail leaves, so the link already works when it arrives, and no
    // transaction stays open during the send. If sending fails the row stays behind until it
    // expires and prune drops it.
    auto stored = db_.transact<bool>([&](pqxx::work& tx) -> std::expected<bool, ApiError> {
        CredentialStore store(tx);
        store.prune();
        store.insert_verification(user.id, *user.email, sha256_hex(token), link_lifetime_);
        return true;
    });
    if (!stored)
        return std::unexpected(stored.error());

    const std::string link = fmt::format("{}/auth/verify-email?token={}", link_base_, token);
    // The cast cuts down to whole hours: the default lifetime prints 48, while 90 minutes would
    // print 1.
    const providers::MailMessage message{
        *user.email, "Brenvika e-posta doğrulama",
        fmt::format("Merhaba {},\n\n"
                    "E-posta adresinizi doğrulamak için bu bağlantıyı açın:\n{}\n\n"
                    "Bağlantı {} saat geçerlidir. Bu hesabı siz açmadıysanız bu e-postayı dikkate "
                    "almayın.\n",
                    user.name, link,
                    std::chrono::duration_cast<std::chrono::hours>(link_lifetime_).count())};
    if (auto sent = mailer_.send(message); !sent) {
        log::warn("auth", "verification mail for user {} not sent: {}", user.id, sent.error());
        return std::unexpected(errors::mail_send_failed());
    }
    log::info("auth", "verification link sent for user {}", user.id);
    return {};
}

std::expected<bool, ApiError> EmailVerification::resend(const Caller& caller) {
    auto user = db_.transact<std::optional<UserRow>>(
        [&](pqxx::work& tx) -> std::expected<std::optional<UserRow>, ApiError> {
            return UserStore(tx).find(caller.user_id);
        });
    if (!user)
        return std::unexpected(user.error());
    // Two layers are unwrapped here: the outer one failed on a database error, the inner one is
    // empty when the caller's user id no longer finds a row.
    if (!*user)
        return std::unexpected(errors::token_invalid());
    // Only ever to the address on record, whatever the request names: nobody can make the
    // service mail a stranger.
    if (!pending(**user))
        return false;
    if (auto sent = send_link(**user); !sent)
        return std::unexpected(sent.error());
    return true;
}

std::expected<void, ApiError> EmailVerification::verify(const std::string& token) {
    if (text::trim(token).empty())
        return std::unexpected(errors::verification_link_invalid());
    // Trimmed first, because a stray space or newline from a copied link would change the digest
    // and miss the row.
    const std::string digest = sha256_hex(text::trim(token));
    enum class Outcome { verified, invalid, expired };
    auto outcome = db_.transact<Outcome>([&](pqxx::work& tx) -> std::expected<Outcome, ApiError> {
        CredentialStore store(tx);
        // The lookup locks the row for the rest of the transaction, so two simultaneous openings
        // of one link cannot both see it unused.
        const auto row = store.verification(digest);
        // Used is tested before expired, so a link that is both is reported as invalid.
        if (!row || row->used)
            return Outcome::invalid;
        if (row->expired)
            return Outcome::expired;
        store.use_verification(row->id);
        // A link for an address the user has since replaced confirms nothing.
        return UserStore(tx).mark_email_verified(row->user_id, row->email) ? Outcome::verified
                                                                           : Outcome::invalid;
    });
    if (!outcome)
        return std::unexpected(outcome.error());
    switch (*outcome) {
        case Outcome::invalid:
            return std::unexpected(errors::verification_link_invalid());
        case Outcome::expired:
            return std::unexpected(errors::verification_link_expired());
        case Outcome::verified:
            break;
    }
    return {};
}

}  // namespace brenvika::auth
