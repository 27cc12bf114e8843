/*
 * Decides who may sign in and who is behind a request. Registration and login both end in
 * open_session, which stores a session row and signs a token naming it; resolve() goes the other
 * way, from token to session row to Caller, and session() and logout() then work from that Caller.
 * Each database step runs in its own short transaction, and password hashing stays outside them.
 * Names and addresses are trimmed and lowercased before lookup, so login and the availability
 * checks compare the same form.
 */
#include "auth/auth_service.hpp"

#include "auth/company_store.hpp"
#include "auth/email_verification.hpp"
#include "auth/errors.hpp"
#include "auth/user_store.hpp"
#include "log.hpp"
#include "text.hpp"

namespace brenvika::auth {

// The session row is written first because the token carries its id and its times. Nothing is
// committed here: if the caller's transaction rolls back, the signed token names a session that
// does not exist and must not be handed out.
SignIn open_session(pqxx::transaction_base& tx, const TokenSigner& signer, UserRow user,
                    std::chrono::seconds lifetime, const Client& client) {
    auto session = SessionStore(tx).open(user.id, lifetime, client.platform, client.address);
    std::string token = signer.sign(TokenClaims{user.id, user.company_id, user.role, session.id,
                                                session.created_at, session.expires_at});
    // `user` is moved only now, after the claims have read its id, company and role.
    return SignIn{std::move(token), std::move(user), std::move(session)};
}

AuthService::AuthService(db::Database& db, PasswordHasher& hasher, const TokenSigner& signer,
                         LoginThrottle& throttle, AuthSettings settings, Clock now,
                         EmailVerification* verification)
    : db_(db),
      hasher_(hasher),
      signer_(signer),
      throttle_(throttle),
      settings_(settings),
      now_(std::move(now)),
      verification_(verification) {}

std::expected<bool, ApiError> AuthService::setup_required() {
    const auto any = db_.transact<bool>([](pqxx::work& tx) -> std::expected<bool, ApiError> {
        return CompanyStore(tx).any_exists();
    });
    if (!any)
        return std::unexpected(any.error());
    return !*any;
}

// Works in the order validate, hash, write, mail. Everything written shares one transaction, so a
// refusal or failure leaves neither a company without an owner nor an owner without a session.
std::expected<SignIn, ApiError> AuthService::create_company(const RegistrationForm& raw,
                                                            const Client& client, bool first_only) {
    auto form = check_registration(raw);
    if (!form)
        return std::unexpected(form.error());

    // Hashing takes a while: do it before holding a connection or the registration lock.
    auto hash = hasher_.hash(form->password);
    if (!hash) {
        log::error("auth", "{}", hash.error());
        return std::unexpected(http::errors::internal());
    }

    const bool confirm_by_mail = verification_ != nullptr && verification_->available();
    auto issued = db_.transact<SignIn>([&](pqxx::work& tx) -> std::expected<SignIn, ApiError> {
        CompanyStore companies(tx);
        UserStore users(tx);
        // Must come before the checks below. If two setups arrive together, the second waits here
        // until the first has committed, then finds its company and is refused; with the lock
        // taken later, both could see an empty table.
        companies.lock_registrations();
        if (first_only && companies.any_exists()) {
            return std::unexpected(errors::setup_already_completed());
        }
        if (users.username_taken(form->username))
            return std::unexpected(errors::username_taken());
        if (users.email_taken(form->email))
            return std::unexpected(errors::email_taken());

        const auto company = companies.insert(form->company_name, *form->base_currency);
        // A typed address is only a claim: a mailed link or Google confirms it, never the form.
        auto user = users.insert(NewUser{company.id, form->username, form->email, form->owner_name,
                                         "OWNER", *hash, false, std::nullopt});
        return open_session(tx, signer_, std::move(user), settings_.token_lifetime, client);
    });
    if (!issued)
        return std::unexpected(issued.error());

    // Logging and mailing wait for the commit, so a rolled-back registration sends no link.
    log::info("auth", "company {} registered with owner {} ({})", issued->user.company_id,
              issued->user.id, first_only ? "setup" : "register");
    // A link that did not go out can be asked for again from the verification notice.
    if (confirm_by_mail)
        (void)verification_->send_link(issued->user);
    return issued;
}

// Uses two transactions with the password check between them. The first commits the counted
// attempt, so a wrong password stays counted; the second clears the count and opens the session.
// No connection is held during the slow hash.
std::expected<SignIn, ApiError> AuthService::login(const std::string& typed_identity,
                                                   const std::string& password,
                                                   const Client& client) {
    const std::string identity = text::to_lower(text::trim(typed_identity));

    // The account is found first so that its name and its address share one count; the attempt
    // is counted before the password is looked at.
    struct Counted {
        std::optional<UserRow> user;
        std::string key;
        std::optional<std::chrono::seconds> refused_for;
    };
    auto counted = db_.transact<Counted>([&](pqxx::work& tx) -> std::expected<Counted, ApiError> {
        Counted c{UserStore(tx).find_for_login(identity), {}, {}};
        // A known account is counted by its id, whichever identity was typed. An unknown one is
        // counted by the text itself: " Ghost " becomes the key "name:ghost", so guesses at names
        // that do not exist are throttled too.
        c.key = c.user ? account_key(c.user->id) : "name:" + identity;
        c.refused_for = throttle_.count_attempt(tx, client.address, c.key);
        return c;
    });
    if (!counted)
        return std::unexpected(counted.error());
    // A throttled attempt ends before any hashing, even when the password is right. The wait is
    // passed on in seconds.
    if (counted->refused_for) {
        log::info("auth", "sign-in from {} refused: too many failures", client.address);
        return std::unexpected(
            errors::too_many_attempts(static_cast<long>(counted->refused_for->count())));
    }
    const auto& found = counted->user;

    // Same work whether or not the user exists, and one answer for every failure.
    bool accepted = false;
    if (found && found->password_hash) {
        // The hash is verified before is_active is looked at, so a disabled account costs the same
        // work and gets the same answer as a wrong password.
        accepted = hasher_.verify(*found->password_hash, password) && found->is_active;
    } else {
        // Also taken by an account that has no password hash, which therefore cannot sign in with
        // a password.
        hasher_.verify_nothing(password);
    }
    if (!accepted) {
        log::info("auth", "sign-in from {} refused", client.address);
        return std::unexpected(errors::invalid_credentials());
    }

    // `found` is certain to hold a user here, since `accepted` can become true only in the branch
    // that tested it. If this transaction fails, the attempt stays counted.
    auto signed_in = db_.transact<SignIn>([&](pqxx::work& tx) -> std::expected<SignIn, ApiError> {
        LoginThrottle::forget(tx, client.address, counted->key);
        UserStore(tx).record_login(found->id);
        return open_session(tx, signer_, *found, settings_.token_lifetime, client);
    });
    if (!signed_in)
        return std::unexpected(signed_in.error());
    log::debug("auth", "user {} signed in from {}", signed_in->user.id, client.address);
    return signed_in;
}

// Checks run from cheap to costly: header shape, then signature and expiry, then the database. The
// claims only locate the session; role and company come from the row found, not from the token.
std::expected<Caller, ApiError> AuthService::resolve(const Credentials& credentials) {
    const auto& header = credentials.authorization;
    if (!header || text::trim(*header).empty())
        return std::unexpected(http::errors::unauthorized());
    const std::string_view value = text::trim(*header);
    constexpr std::string_view scheme = "bearer ";
    // The scheme is matched in any letter case and is 7 characters with its space, so the value
    // needs at least 8: "Bearer x" passes on to verification, a bare "Bearer" is refused.
    if (value.size() <= scheme.size() || text::to_lower(value.substr(0, scheme.size())) != scheme) {
        return std::unexpected(errors::token_invalid());
    }
    const auto claims = signer_.verify(text::trim(value.substr(scheme.size())), now_());
    if (!claims) {
        if (claims.error() == TokenError::expired)
            return std::unexpected(errors::token_expired());
        log::debug("auth", "token refused: {}",
                   claims.error() == TokenError::bad_signature ? "bad signature" : "malformed");
        return std::unexpected(errors::token_invalid());
    }

    const std::string scope(text::trim(credentials.active_company.value_or("")));
    struct Found {
        std::optional<ActiveSession> session;
        bool in_scope = true;
    };
    auto found = db_.transact<Found>([&](pqxx::work& tx) -> std::expected<Found, ApiError> {
        Found f{SessionStore(tx).find_active(claims->session_id, claims->user_id)};
        // A branch may be viewed from the company it belongs to, and from nowhere else.
        if (f.session && !scope.empty() && scope != f.session->user.company_id)
            f.in_scope = CompanyStore(tx).is_branch_of(scope, f.session->user.company_id);
        return f;
    });
    if (!found)
        return std::unexpected(found.error());
    if (!found->session)
        return std::unexpected(errors::token_invalid());
    const auto& s = *found->session;
    // A stored role that parse_role does not know is refused and logged as an error, rather than
    // mapped to some default.
    const auto role = parse_role(s.user.role);
    if (!role) {
        log::error("auth", "user {} has the unknown role {}", s.user.id, s.user.role);
        return std::unexpected(http::errors::forbidden());
    }
    if (!found->in_scope)
        return std::unexpected(http::errors::forbidden());
    // Carries two companies: the user's own, then the one being viewed. They are equal when no
    // other company was asked for.
    return Caller{s.user.id, s.session.id, *role, s.user.company_id,
                  scope.empty() ? s.user.company_id : scope};
}

// Reads the session again instead of relying on the Caller, which holds only ids and the role.
std::expected<ActiveSession, ApiError> AuthService::session(const Caller& caller) {
    auto found = db_.transact<std::optional<ActiveSession>>(
        [&](pqxx::work& tx) -> std::expected<std::optional<ActiveSession>, ApiError> {
            return SessionStore(tx).find_active(caller.session_id, caller.user_id);
        });
    if (!found)
        return std::unexpected(found.error());
    // Ended since the caller was resolved.
    if (!*found)
        return std::unexpected(errors::token_invalid());
    return std::move(**found);
}

std::expected<void, ApiError> AuthService::logout(const Caller& caller) {
    const auto done = db_.transact<bool>([&](pqxx::work& tx) -> std::expected<bool, ApiError> {
        SessionStore(tx).revoke(caller.session_id);
        return true;
    });
    if (!done)
        return std::unexpected(done.error());
    return {};
}

// The answer is a hint, not a reservation: another registration may take the name afterwards,
// which is why create_company checks again under its lock.
std::expected<bool, ApiError> AuthService::username_available(const std::string& typed) {
    const std::string username = text::to_lower(text::trim(typed));
    // A name that may not be used is not available either.
    if (!is_valid_username(username))
        return false;
    const auto taken = db_.transact<bool>([&](pqxx::work& tx) -> std::expected<bool, ApiError> {
        return UserStore(tx).username_taken(username);
    });
    if (!taken)
        return std::unexpected(taken.error());
    return !*taken;
}

// As for names, a malformed address is reported as not available without a query, and a database
// failure comes back as an error, not as false.
std::expected<bool, ApiError> AuthService::email_available(const std::string& typed) {
    const std::string email = text::to_lower(text::trim(typed));
    if (!is_valid_email(email))
        return false;
    const auto taken = db_.transact<bool>([&](pqxx::work& tx) -> std::expected<bool, ApiError> {
        return UserStore(tx).email_taken(email);
    });
    if (!taken)
        return std::unexpected(taken.error());
    return !*taken;
}

}  // namespace brenvika::auth
