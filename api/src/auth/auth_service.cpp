#include "auth/auth_service.hpp"

#include "auth/email_verification.hpp"
#include "auth/registration.hpp"
#include "db/company_store.hpp"
#include "db/credential_store.hpp"
#include "db/user_store.hpp"
#include "log.hpp"
#include "text.hpp"

namespace brenvika::auth {

using http::ApiError;
using http::Json;
using http::Result;
namespace errors = http::errors;

namespace {

struct Issued {
    db::UserRow user;
    db::SessionRow session;
};

}  // namespace

std::optional<std::string> client_platform(const http::Request& request) {
    auto platform = request.header("X-Client-Platform");
    if (platform && platform->size() > 32)
        platform->resize(32);
    return platform;
}

Json sign_in_answer(const TokenSigner& signer, const db::UserRow& user,
                    const db::SessionRow& session) {
    const std::string token = signer.sign(TokenClaims{
        user.id, user.company_id, user.role, session.id, session.created_at, session.expires_at});
    return Json{{"token", token},
                {"user_id", user.id},
                {"name", user.name},
                {"role", user.role},
                {"company_id", user.company_id},
                {"expires_at", text::rfc3339_utc(session.expires_at)}};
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

void AuthService::register_statements(db::Database& db) {
    db.register_statements(db::CompanyStore::statements());
    db.register_statements(db::UserStore::statements());
    db.register_statements(db::SessionStore::statements());
    db.register_statements(db::CredentialStore::statements());
}

Result AuthService::setup_status() {
    const auto any = db_.transact<bool>([](pqxx::work& tx) -> std::expected<bool, ApiError> {
        return db::CompanyStore(tx).any_exists();
    });
    if (!any)
        return std::unexpected(any.error());
    return http::ok(Json{{"setup_required", !*any}});
}

Result AuthService::setup(const http::Request& request) {
    return create_company(request, true);
}

Result AuthService::register_company(const http::Request& request) {
    return create_company(request, false);
}

Result AuthService::create_company(const http::Request& request, bool first_only) {
    const auto body = request.json_object();
    if (!body)
        return std::unexpected(body.error());
    auto form = parse_registration(*body);
    if (!form)
        return std::unexpected(form.error());

    // Hashing takes a while: do it before holding a connection or the registration lock.
    auto hash = hasher_.hash(form->password);
    if (!hash) {
        log::error("auth", "{}", hash.error());
        return std::unexpected(errors::internal());
    }

    const auto platform = client_platform(request);
    const std::optional<std::string> remote = request.remote_addr;
    const bool confirm_by_mail = verification_ != nullptr && verification_->available();
    auto issued = db_.transact<Issued>([&](pqxx::work& tx) -> std::expected<Issued, ApiError> {
        db::CompanyStore companies(tx);
        db::UserStore users(tx);
        companies.lock_registrations();
        if (first_only && companies.any_exists()) {
            return std::unexpected(errors::setup_already_completed());
        }
        if (users.username_taken(form->username))
            return std::unexpected(errors::username_taken());
        if (users.email_taken(form->email))
            return std::unexpected(errors::email_taken());

        const auto company = companies.insert(form->company_name, form->base_currency);
        // Without a way to send mail an address cannot be confirmed: it is taken as given.
        auto user =
            users.insert(db::NewUser{company.id, form->username, form->email, form->owner_name,
                                     "OWNER", *hash, !confirm_by_mail, std::nullopt});
        auto session =
            db::SessionStore(tx).open(user.id, settings_.token_lifetime, platform, remote);
        return Issued{std::move(user), std::move(session)};
    });
    if (!issued)
        return std::unexpected(issued.error());

    log::info("auth", "company {} registered with owner {} ({})", issued->user.company_id,
              issued->user.id, first_only ? "setup" : "register");
    // A link that did not go out can be asked for again from the verification notice.
    if (confirm_by_mail)
        (void)verification_->send_link(issued->user);
    return http::ok(sign_in_answer(signer_, issued->user, issued->session), 201);
}

Result AuthService::login(const http::Request& request) {
    const auto body = request.json_object();
    if (!body)
        return std::unexpected(body.error());
    const auto username = body->find("username");
    const auto password = body->find("password");
    std::vector<http::ErrorDetail> problems;
    if (username == body->end() || !username->is_string()) {
        problems.push_back({"username zorunludur.", "username"});
    }
    if (password == body->end() || !password->is_string()) {
        problems.push_back({"password zorunludur.", "password"});
    }
    if (!problems.empty())
        return std::unexpected(errors::validation(std::move(problems)));

    const std::string identity = text::to_lower(text::trim(username->get<std::string>()));
    const std::string secret = password->get<std::string>();
    const std::string& client = request.remote_addr;

    if (const auto wait = throttle_.blocked_for(client, identity)) {
        log::info("auth", "sign-in from {} refused: too many failures", client);
        return std::unexpected(errors::too_many_attempts(static_cast<long>(wait->count())));
    }

    // A NUL would cut the name short on its way to the database: such a name matches nobody.
    auto found = db_.transact<std::optional<db::UserRow>>(
        [&](pqxx::work& tx) -> std::expected<std::optional<db::UserRow>, ApiError> {
            if (identity.find('\0') != std::string::npos)
                return std::nullopt;
            return db::UserStore(tx).find_for_login(identity);
        });
    if (!found)
        return std::unexpected(found.error());

    // Same work whether or not the user exists, and one answer for every failure.
    bool accepted = false;
    if (*found && (*found)->password_hash) {
        accepted = hasher_.verify(*(*found)->password_hash, secret) && (*found)->is_active;
    } else {
        hasher_.verify_nothing(secret);
    }
    if (!accepted) {
        throttle_.record_failure(client, identity);
        log::info("auth", "sign-in from {} refused", client);
        return std::unexpected(errors::invalid_credentials());
    }
    throttle_.record_success(client, identity);

    const auto& user = **found;
    const auto platform = client_platform(request);
    const std::optional<std::string> remote = request.remote_addr;
    auto session = db_.transact<db::SessionRow>(
        [&](pqxx::work& tx) -> std::expected<db::SessionRow, ApiError> {
            db::UserStore(tx).record_login(user.id);
            return db::SessionStore(tx).open(user.id, settings_.token_lifetime, platform, remote);
        });
    if (!session)
        return std::unexpected(session.error());

    log::debug("auth", "user {} signed in from {}", user.id, client);
    return http::ok(sign_in_answer(signer_, user, *session));
}

std::expected<Principal, ApiError> AuthService::authenticate(const http::Request& request) {
    const auto header = request.header("Authorization");
    if (!header || text::trim(*header).empty())
        return std::unexpected(errors::unauthorized());
    const std::string_view value = text::trim(*header);
    constexpr std::string_view scheme = "bearer ";
    if (value.size() <= scheme.size() || text::to_lower(value.substr(0, scheme.size())) != scheme) {
        return std::unexpected(errors::token_invalid());
    }
    const auto claims = signer_.verify(text::trim(value.substr(scheme.size())), now_());
    if (!claims) {
        if (claims.error() == TokenError::expired)
            return std::unexpected(errors::token_expired());
        log::debug("auth", "token refused from {}: {}", request.remote_addr,
                   claims.error() == TokenError::bad_signature ? "bad signature" : "malformed");
        return std::unexpected(errors::token_invalid());
    }

    auto active = db_.transact<std::optional<db::ActiveSession>>(
        [&](pqxx::work& tx) -> std::expected<std::optional<db::ActiveSession>, ApiError> {
            return db::SessionStore(tx).find_active(claims->session_id, claims->user_id);
        });
    if (!active)
        return std::unexpected(active.error());
    if (!*active)
        return std::unexpected(errors::token_invalid());
    return Principal{std::move(**active)};
}

Result AuthService::session(const Principal& p) {
    return http::ok(Json{{"session_id", p.session.session.id},
                         {"user_id", p.user().id},
                         {"company_id", p.user().company_id},
                         {"username", p.user().username},
                         {"name", p.user().name},
                         {"role", p.user().role},
                         {"issued_at", text::rfc3339_utc(p.session.session.created_at)},
                         {"expires_at", text::rfc3339_utc(p.session.session.expires_at)}});
}

Result AuthService::me(const Principal& p) {
    const auto& u = p.user();
    const auto& c = p.company();
    return http::ok(Json{{"id", u.id},
                         {"user_id", u.id},
                         {"username", u.username},
                         {"name", u.name},
                         {"email", u.email ? Json(*u.email) : Json(nullptr)},
                         {"role", u.role},
                         {"company_id", c.id},
                         {"company_name", c.name},
                         {"base_currency", c.base_currency},
                         {"is_main", c.is_main()},
                         {"email_verified", u.email_verified},
                         {"has_password", u.password_hash.has_value()},
                         {"google_linked", u.google_subject.has_value()},
                         {"deletion_scheduled_for", nullptr},
                         {"created_at", text::rfc3339_utc(u.created_at)}});
}

Result AuthService::logout(const Principal& p) {
    const auto done = db_.transact<bool>([&](pqxx::work& tx) -> std::expected<bool, ApiError> {
        db::SessionStore(tx).revoke(p.session.session.id);
        return true;
    });
    if (!done)
        return std::unexpected(done.error());
    return http::ok(Json{{"logged_out", true}});
}

Result AuthService::username_available(const Principal&, const http::Request& request) {
    const std::string username =
        text::to_lower(text::trim(request.query_value("username").value_or("")));
    // A name that may not be used is not available either.
    if (!is_valid_username(username))
        return http::ok(Json{{"available", false}});
    const auto taken = db_.transact<bool>([&](pqxx::work& tx) -> std::expected<bool, ApiError> {
        return db::UserStore(tx).username_taken(username);
    });
    if (!taken)
        return std::unexpected(taken.error());
    return http::ok(Json{{"available", !*taken}});
}

Result AuthService::email_available(const Principal&, const http::Request& request) {
    const std::string email = text::to_lower(text::trim(request.query_value("email").value_or("")));
    if (!is_valid_email(email))
        return http::ok(Json{{"available", false}});
    const auto taken = db_.transact<bool>([&](pqxx::work& tx) -> std::expected<bool, ApiError> {
        return db::UserStore(tx).email_taken(email);
    });
    if (!taken)
        return std::unexpected(taken.error());
    return http::ok(Json{{"available", !*taken}});
}

}  // namespace brenvika::auth
