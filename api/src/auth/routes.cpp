// The sign-in family's routes: read the body, call the service, shape the answer.

#include "auth/family.hpp"
#include "http/body.hpp"
#include "text.hpp"

namespace brenvika::auth {

namespace {

using http::Access;
using http::BodyReader;
using http::Context;
using http::Json;
using http::Result;

// Describes the caller for the services that open sessions. The header is free text chosen by the
// client, so it is shortened here; without the header the platform stays an empty optional, not an
// empty string.
Client client_of(const http::Request& request) {
    std::optional<std::string> platform;
    if (const auto header = request.header("X-Client-Platform"))
        platform = std::string(text::utf8_prefix(*header, 32));
    return Client{request.remote_addr, std::move(platform)};
}

// The answer of every sign-in and registration: the access token and who it is for.
Json sign_in_json(const SignIn& s) {
    // The company is the one in the user's own row. The expiry comes from the session row in Unix
    // seconds and is written out as RFC 3339 text, as in the other shapes here.
    return Json{{"token", s.token},
                {"user_id", s.user.id},
                {"name", s.user.name},
                {"role", s.user.role},
                {"company_id", s.user.company_id},
                {"expires_at", text::rfc3339_utc(s.session.expires_at)}};
}

// Describes a session that already exists, so unlike sign_in_json it carries the session's id and
// start but no token.
Json session_json(const ActiveSession& s) {
    return Json{{"session_id", s.session.id},
                {"user_id", s.user.id},
                {"company_id", s.user.company_id},
                {"username", s.user.username},
                {"name", s.user.name},
                {"role", s.user.role},
                {"issued_at", text::rfc3339_utc(s.session.created_at)},
                {"expires_at", text::rfc3339_utc(s.session.expires_at)}};
}

// `email_verified` tells the interface whether to hold the user at the verification notice.
Json me_json(const ActiveSession& s, bool confirmation_pending) {
    const auto& u = s.user;
    const auto& c = s.company;
    // The company fields are read from the session's company, not from the user row. An account
    // without an address gives a JSON null, and the password hash and Google subject are reduced
    // to booleans so that the values themselves stay out of the answer.
    return Json{{"id", u.id},
                {"user_id", u.id},
                {"username", u.username},
                {"name", u.name},
                {"email", u.email ? Json(*u.email) : Json(nullptr)},
                {"role", u.role},
                {"company_id", c.id},
                {"company_name", c.name},
                {"base_currency", c.base_currency},
                {"is_main", c.is_main()},
                {"email_verified", !confirmation_pending},
                {"has_password", u.password_hash.has_value()},
                {"google_linked", u.google_subject.has_value()},
                {"deletion_scheduled_for", nullptr},
                {"created_at", text::rfc3339_utc(u.created_at)}};
}

// A service outcome as an answer: `shape` turns the value into the answer's data.
template <typename T, typename Shape>
Result answer(std::expected<T, ApiError> outcome, Shape&& shape, int status = 200) {
    // `shape` runs only on success, so the shaping functions may rely on a value being there. A
    // failure passes through untouched and `status` has no part in it.
    if (!outcome)
        return std::unexpected(std::move(outcome.error()));
    return http::ok(shape(*outcome), status);
}
// For services that return no value. A call with expected<void> and a Json matches the template
// above equally well; the plain function wins that tie, so the Json is not mistaken for a callable
// shape. The data is built before the outcome is known and dropped on failure.
Result answer(std::expected<void, ApiError> outcome, Json data) {
    if (!outcome)
        return std::unexpected(std::move(outcome.error()));
    return http::ok(std::move(data));
}

Json available_json(bool available) {
    return Json{{"available", available}};
}

Json token_json(const std::string& token) {
    return Json{{"token", token}};
}

// One handler for both "setup" and "register", which differ only in `first_only`. It holds a
// reference to the service, so the service must outlive the router that keeps the handler.
struct Registration {
    AuthService& auth;
    bool first_only;
    Result operator()(const Context& c) const {
        // Braced initialisation evaluates its parts from left to right, so the fields are read in
        // the listed order, which must also match the member order of RegistrationForm. Only
        // base_currency may be left out.
        auto form = http::read_body(c.request.body, [](BodyReader& b) {
            return RegistrationForm{b.text("company_name"), b.text("owner_name"),
                                    b.text("username"),     b.text("email"),
                                    b.text("password"),     b.optional_text("base_currency")};
        });
        if (!form)
            return std::unexpected(form.error());
        // 201 because a company was created; the answer is that of a sign-in, so the new owner
        // needs no separate login.
        return answer(auth.create_company(*form, client_of(c.request), first_only), sign_in_json,
                      201);
    }
};

}  // namespace

// Binds each operation name to a lambda that reads the body or query, calls one service and shapes
// the outcome. The handlers capture `this`, so the AuthFamily object must stay alive for as long
// as the router can serve requests.
void AuthFamily::add_routes(http::Router& router) {
    // Tells the router how to turn a request's headers into a caller; the handlers below that use
    // c.who() build on its result. X-Active-Company travels with the token so that both are judged
    // together.
    router.resolve_callers_with([this](const http::Request& r) {
        return auth_.resolve(Credentials{r.header("Authorization"), r.header("X-Active-Company")});
    });
    const auto anyone = Access::anyone();
    const auto signed_in = Access::signed_in();
    // The caller's own session, codes and address: every role, also while a branch is viewed.
    const auto own = Access::own();

    router.implement("getSetupStatus", anyone, [this](const Context&) {
        return answer(auth_.setup_required(), [](bool required) {
            return Json{{"setup_required", required}};
        });
    });
    router.implement("setup", anyone, Registration{auth_, true});
    router.implement("register", anyone, Registration{auth_, false});
    // The return type is spelled out because the lambda returns an std::unexpected in one place
    // and a Result in another, which cannot be deduced. The handlers below that read a body do the
    // same.
    router.implement("login", anyone, [this](const Context& c) -> Result {
        struct Login {
            std::string username, password;
        };
        // A body that cannot be read ends the request before the service is called, so such a
        // request never reaches the login itself.
        auto form = http::read_body(c.request.body, [](BodyReader& b) {
            return Login{b.text("username"), b.text("password")};
        });
        if (!form)
            return std::unexpected(form.error());
        return answer(auth_.login(form->username, form->password, client_of(c.request)),
                      sign_in_json);
    });
    router.implement("getSession", signed_in, [this](const Context& c) {
        return answer(auth_.session(c.who()), session_json);
    });
    // The session is loaded first and the verification service is then asked about its user; the
    // second step is skipped when the first fails.
    router.implement("getMe", signed_in, [this](const Context& c) {
        return answer(auth_.session(c.who()), [this](const ActiveSession& s) {
            return me_json(s, verification_.pending(s.user));
        });
    });
    // Operations that change something of the caller's own are given `own`, here and for the
    // recovery codes and the verification mail, while the plain reads use `signed_in`.
    router.implement("logout", own, [this](const Context& c) {
        return answer(auth_.logout(c.who()), Json{{"logged_out", true}});
    });
    // A missing parameter is passed on as an empty string, so the service decides the answer for
    // it; the address check below does likewise.
    router.implement("checkUsernameAvailable", signed_in, [this](const Context& c) {
        return answer(auth_.username_available(c.request.query_value("username").value_or("")),
                      available_json);
    });
    router.implement("checkEmailAvailable", signed_in, [this](const Context& c) {
        return answer(auth_.email_available(c.request.query_value("email").value_or("")),
                      available_json);
    });

    // First step of the mailed way back in: this sends the code, verifyResetCode trades it for a
    // token, and resetPassword spends the token. The answer is the same fixed object for known and
    // unknown addresses and must stay free of anything that differs between them.
    router.implement("forgotPassword", anyone, [this](const Context& c) -> Result {
        auto email = http::read_body(c.request.body, [](BodyReader& b) { return b.text("email"); });
        if (!email)
            return std::unexpected(email.error());
        return answer(reset_.forgot_password(*email), Json{{"requested", true}});
    });
    // The address is sent again along with the code, since the six digits alone do not say whose
    // code it is.
    router.implement("verifyResetCode", anyone, [this](const Context& c) -> Result {
        struct Code {
            std::string email, code;
        };
        auto form = http::read_body(c.request.body, [](BodyReader& b) {
            return Code{b.text("email"), b.text("code")};
        });
        if (!form)
            return std::unexpected(form.error());
        return answer(reset_.verify_code(form->email, form->code), token_json);
    });
    // Takes the token from verifyResetCode or redeemRecoveryCode alike. The caller is not signed
    // in, so the token alone says whose password changes, and the answer carries no access token.
    router.implement("resetPassword", anyone, [this](const Context& c) -> Result {
        struct NewPassword {
            std::string token, new_password;
        };
        auto form = http::read_body(c.request.body, [](BodyReader& b) {
            return NewPassword{b.text("token"), b.text("new_password")};
        });
        if (!form)
            return std::unexpected(form.error());
        return answer(reset_.reset_password(form->token, form->new_password),
                      Json{{"password_reset", true}});
    });
    // The way in without mail. The bare remote address is passed because failures are counted by
    // it; the result is the same kind of token as verifyResetCode gives.
    router.implement("redeemRecoveryCode", anyone, [this](const Context& c) -> Result {
        struct Recovery {
            std::string username, code;
        };
        auto form = http::read_body(c.request.body, [](BodyReader& b) {
            return Recovery{b.text("username"), b.text("code")};
        });
        if (!form)
            return std::unexpected(form.error());
        return answer(
            reset_.redeem_recovery_code(form->username, form->code, c.request.remote_addr),
            token_json);
    });
    // This answer is the one place where the codes are shown, and calling it again voids the
    // earlier set.
    router.implement("generateRecoveryCodes", own, [this](const Context& c) {
        return answer(reset_.generate_recovery_codes(c.who()),
                      [](const std::vector<std::string>& codes) {
                          return Json{{"codes", codes}};
                      });
    });
    // Gives the count only: 3 unused codes answer has_codes true and remaining 3, none left
    // answers false and 0.
    router.implement("recoveryCodesStatus", signed_in, [this](const Context& c) {
        return answer(reset_.recovery_codes_status(c.who()), [](int remaining) {
            return Json{{"has_codes", remaining > 0}, {"remaining", remaining}};
        });
    });

    router.implement("resendVerify", own, [this](const Context& c) {
        return answer(verification_.resend(c.who()), [](bool sent) {
            return Json{{"sent", sent}, {"email_verified", !sent}};
        });
    });
    // Registered with its own method and path through `add`, as it is not in the catalogue that
    // `implement` draws on. It is a GET open to anyone because it is followed from a mail, where
    // no Authorization header is sent; the token in the query identifies the address.
    router.add("GET", kVerifyEmailPath, "verifyEmail", anyone, [this](const Context& c) {
        return answer(verification_.verify(c.request.query_value("token").value_or("")),
                      Json{{"email_verified", true}});
    });

    // Trades the authorization code for an ID token and opens no session; the client then sends
    // that token to googleLogin or googleRegister. In OAuth with PKCE, code_verifier and
    // redirect_uri have to match those of the authorization request, so both come from the client.
    router.implement("googleDesktopExchange", anyone, [this](const Context& c) -> Result {
        struct Exchange {
            std::string code, code_verifier, redirect_uri;
        };
        auto form = http::read_body(c.request.body, [](BodyReader& b) {
            return Exchange{b.text("code"), b.text("code_verifier"), b.text("redirect_uri")};
        });
        if (!form)
            return std::unexpected(form.error());
        return answer(google_.desktop_exchange(form->code, form->code_verifier, form->redirect_uri,
                                               client_of(c.request)),
                      [](const std::string& id_token) {
                          return Json{{"id_token", id_token}};
                      });
    });
    router.implement("googleLogin", anyone, [this](const Context& c) -> Result {
        auto id_token =
            http::read_body(c.request.body, [](BodyReader& b) { return b.text("id_token"); });
        if (!id_token)
            return std::unexpected(id_token.error());
        return answer(google_.login(*id_token, client_of(c.request)), sign_in_json);
    });
    // Only the company name is asked for besides the ID token. The outcome has the same shape and
    // the same 201 as the password registration above.
    router.implement("googleRegister", anyone, [this](const Context& c) -> Result {
        struct Register {
            std::string id_token, company_name;
        };
        auto form = http::read_body(c.request.body, [](BodyReader& b) {
            return Register{b.text("id_token"), b.text("company_name")};
        });
        if (!form)
            return std::unexpected(form.error());
        return answer(
            google_.register_company(form->id_token, form->company_name, client_of(c.request)),
            sign_in_json, 201);
    });
}

}  // namespace brenvika::auth
