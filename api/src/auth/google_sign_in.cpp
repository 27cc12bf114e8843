/*
 * Signs users in and registers companies by Google identity. The desktop client first trades its
 * authorization code for an ID token through desktop_exchange; login and register_company then
 * take such a token, have it verified by profile_of, and only afterwards open a database
 * transaction. Both finish with open_session inside that transaction, so the account changes and
 * the new session belong together.
 */
#include "auth/google_sign_in.hpp"

#include <algorithm>

#include "auth/company_store.hpp"
#include "auth/errors.hpp"
#include "auth/one_time.hpp"
#include "auth/user_store.hpp"
#include "log.hpp"
#include "text.hpp"

namespace brenvika::auth {

using http::ApiError;

namespace {

constexpr std::string_view kLoopbackRedirect = "http://127.0.0.1:";
constexpr std::size_t kMaxUsername = 32;

// Maps provider failures to client errors. The unavailable case leaves the switch and shares the
// final return, which therefore also catches a value outside the enumeration.
ApiError google_error(providers::GoogleFailure failure) {
    switch (failure) {
        case providers::GoogleFailure::not_configured:
            return errors::google_not_configured();
        case providers::GoogleFailure::rejected:
            return errors::google_invalid_token();
        case providers::GoogleFailure::unavailable:
            break;
    }
    return errors::google_unavailable();
}

bool blank(std::string_view s) {
    return text::trim(s).empty();
}

// RFC 7636: 43 to 128 characters of the unreserved set.
bool is_code_verifier(std::string_view v) {
    return v.size() >= 43 && v.size() <= 128 && std::all_of(v.begin(), v.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == '_' || c == '~';
           });
}

// Counts characters rather than bytes by skipping UTF-8 continuation bytes, those of the form
// 10xxxxxx. "Şirket" is 7 bytes but counts as 6. Malformed UTF-8 is not detected.
std::size_t code_points(std::string_view s) {
    return static_cast<std::size_t>(std::count_if(
        s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

// Derives a username from the part before the @, keeping only ASCII letters and digits in lower
// case: "Ali.Veli@..." gives "aliveli", or "aliveli2" if that is taken. Text without an @ is used
// whole.
std::string username_from_email(std::string_view email,
                                const std::function<bool(const std::string&)>& taken) {
    std::string base;
    for (const char c : email.substr(0, email.find('@'))) {
        if (text::is_ascii_alnum(std::string_view(&c, 1)))
            base += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    // Usernames need at least 3 characters, so "a" becomes "kullanicia" and a local part with
    // nothing usable becomes "kullanici".
    if (base.size() < 3)
        base = "kullanici" + base;
    // Cutting to 28 leaves four places for digits, so suffixes 2 to 9999 stay within 32. The base
    // is pure ASCII by now, so the cut cannot split a character.
    base.resize(std::min(base.size(), kMaxUsername - 4));
    if (!taken(base))
        return base;
    for (int n = 2;; ++n) {
        auto candidate = base + std::to_string(n);
        if (candidate.size() > kMaxUsername || !taken(candidate))
            return candidate.size() > kMaxUsername ? base + random_digits(4) : candidate;
    }
}

GoogleSignIn::GoogleSignIn(db::Database& db, const TokenSigner& signer,
                           providers::GoogleIdentity& google, AuthSettings settings)
    : db_(db), signer_(signer), google_(google), settings_(settings) {}

std::expected<std::string, ApiError> GoogleSignIn::desktop_exchange(const std::string& code,
                                                                    const std::string& verifier,
                                                                    const std::string& redirect,
                                                                    const Client& client) {
    // Problems are collected instead of returned one at a time, so the client learns of all bad
    // fields at once and Google is not contacted with any of them.
    std::vector<http::ErrorDetail> problems;
    if (blank(code))
        problems.push_back({"code zorunludur.", "code"});
    if (!is_code_verifier(verifier))
        problems.push_back({"code_verifier geçersiz.", "code_verifier"});
    // Only the desktop's own loopback listener may receive codes exchanged here.
    if (!redirect.starts_with(kLoopbackRedirect))
        problems.push_back({"redirect_uri geçersiz.", "redirect_uri"});
    if (!problems.empty())
        return std::unexpected(http::errors::validation(std::move(problems)));

    // Google checks the verifier and redirect against the authorization request that produced the
    // code, so both must be passed on exactly as the client used them.
    auto id_token = google_.exchange_code(code, verifier, redirect);
    if (!id_token) {
        log::info("auth", "Google code exchange from {} refused", client.address);
        return std::unexpected(google_error(id_token.error()));
    }
    return *id_token;
}

std::expected<providers::GoogleProfile, ApiError> GoogleSignIn::profile_of(
    const std::string& id_token) {
    if (blank(id_token))
        return std::unexpected(http::errors::validation({{"id_token zorunludur.", "id_token"}}));
    auto profile = google_.verify_id_token(id_token);
    if (!profile)
        return std::unexpected(google_error(profile.error()));
    // Both callers go on to look up accounts by this address, so an empty or unconfirmed one has
    // to stop here.
    if (!profile->email_verified || profile->email.empty())
        return std::unexpected(errors::google_email_not_verified());
    return *profile;
}

std::expected<SignIn, ApiError> GoogleSignIn::login(const std::string& id_token,
                                                    const Client& client) {
    // Verified before the transaction starts, so no database work waits on the identity provider.
    const auto profile = profile_of(id_token);
    if (!profile)
        return std::unexpected(profile.error());

    auto issued = db_.transact<SignIn>([&](pqxx::work& tx) -> std::expected<SignIn, ApiError> {
        UserStore users(tx);
        // The subject is tried first because it stays the same when the Google address changes; a
        // linked user is still found afterwards. The address only serves to link an account for
        // the first time.
        auto user = users.find_by_google_subject(profile->subject);
        if (!user) {
            user = users.find_by_email(profile->email);
            if (!user)
                return std::unexpected(errors::google_not_registered());
            // Linking needs the address confirmed on our side too, or whoever typed someone
            // else's address at registration would get that person's Google sign-in.
            if (!user->email_verified)
                return std::unexpected(errors::social_link_email_unverified());
            // The subject lookup found nothing, so a subject present here belongs to another
            // Google account and must not be overwritten.
            if (user->google_subject)
                return std::unexpected(errors::google_already_registered());
            users.link_google(user->id, profile->subject);
            // Keeps the loaded row in step with the database, since this same object is moved into
            // the session result.
            user->google_subject = profile->subject;
        }
        if (!user->is_active)
            return std::unexpected(errors::invalid_credentials());
        users.record_login(user->id);
        return open_session(tx, signer_, std::move(*user), settings_.token_lifetime, client);
    });
    if (!issued)
        return std::unexpected(issued.error());
    log::debug("auth", "user {} signed in with Google from {}", issued->user.id, client.address);
    return issued;
}

std::expected<SignIn, ApiError> GoogleSignIn::register_company(const std::string& id_token,
                                                               const std::string& typed_company,
                                                               const Client& client) {
    // Trimmed before counting, so surrounding spaces neither help a one-letter name reach the
    // minimum of 2 nor get stored.
    const std::string company_name(text::trim(typed_company));
    if (code_points(company_name) < 2 || code_points(company_name) > 200) {
        return std::unexpected(http::errors::validation(
            {{"Şirket adı 2 ile 200 karakter arasında olmalıdır.", "company_name"}}));
    }
    const auto profile = profile_of(id_token);
    if (!profile)
        return std::unexpected(profile.error());

    auto issued = db_.transact<SignIn>([&](pqxx::work& tx) -> std::expected<SignIn, ApiError> {
        CompanyStore companies(tx);
        UserStore users(tx);
        // Has to come before the checks below. Taken later, two registrations running together
        // could both find the same address or username free and then both insert it.
        companies.lock_registrations();
        if (users.find_by_google_subject(profile->subject) || users.email_taken(profile->email))
            return std::unexpected(errors::google_already_registered());
        const auto username = username_from_email(
            profile->email, [&](const std::string& name) { return users.username_taken(name); });
        // The company is inserted first because the owner's row needs its id.
        const auto company = companies.insert(company_name, "TRY");
        auto user = users.insert(NewUser{company.id, username, profile->email,
                                         profile->name.empty() ? company_name : profile->name,
                                         "OWNER", std::nullopt, true, profile->subject});
        return open_session(tx, signer_, std::move(user), settings_.token_lifetime, client);
    });
    if (!issued)
        return std::unexpected(issued.error());
    log::info("auth", "company {} registered with Google by owner {}", issued->user.company_id,
              issued->user.id);
    return issued;
}

}  // namespace brenvika::auth
