// The company family's routes: read the body, call the service, shape the answer.

#include <algorithm>
#include <optional>

#include "company/family.hpp"
#include "company/store.hpp"
#include "http/body.hpp"
#include "text.hpp"

namespace brenvika::company {

namespace {

using http::Access;
using http::BodyReader;
using http::Context;
using http::ErrorDetail;
using http::Json;
using http::Result;

// Compares with '0' and '9' directly, so the locale plays no part and bytes of non-ASCII digits
// are refused.
bool digits(const std::string& text, std::size_t count) {
    return text.size() == count &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Every PIN field holds exactly four digits.
std::optional<http::ApiError> bad_pins(
    std::initializer_list<std::pair<const char*, const std::optional<std::string>*>> pins) {
    // Faults are collected rather than returned at the first, so a form with two malformed PINs
    // reports both fields. An absent value is no fault here: whether current_pin is needed depends
    // on the stored PIN, which only the service knows.
    std::vector<ErrorDetail> faults;
    for (const auto& [field, value] : pins) {
        if (*value && !digits(**value, 4))
            faults.push_back({"PIN 4 haneli olmalı.", field, "INVALID_FORMAT"});
    }
    if (faults.empty())
        return std::nullopt;
    return http::errors::validation(std::move(faults));
}

// An operation with nothing to report still answers with an empty JSON object.
Result done(std::expected<void, http::ApiError> outcome) {
    if (!outcome)
        return std::unexpected(std::move(outcome.error()));
    return http::ok(Json::object());
}

}  // namespace

namespace {

// Four digits have only 10,000 values: the lock after five failures guards them, the hash only
// slows a copied database down. Measured here: about 65 ms per check alone.
constexpr auth::HashCost kPinCost{8, 16u << 20};
constexpr unsigned kPinChecksAtOnce = 8;

}  // namespace

// hasher_ is declared before service_ and so is built first; the service keeps a reference to it,
// so that order must stay. The code key is hmac_key, or jwt_secret when that is empty. Stored
// reset codes are compared with digests made with this key, so changing the value in use makes
// codes already mailed fail.
CompanyFamily::CompanyFamily(const Deps& deps)
    : hasher_(kPinChecksAtOnce, kPinCost),
      service_(deps.db, hasher_, deps.mailer,
               auth::CodeKey(deps.config.hmac_key.empty() ? deps.config.jwt_secret
                                                          : deps.config.hmac_key),
               deps.clock) {}

std::vector<db::Statement> CompanyFamily::statements() const {
    const auto s = CompanyStore::statements();
    return {s.begin(), s.end()};
}

// The handlers capture this and run later, so the family must outlive the router's use of them.
void CompanyFamily::add_routes(http::Router& router) {
    const auto readers = Access::signed_in();
    const auto owner = Access::roles({Role::owner});

    router.implement("getCompany", readers, [this](const Context& c) -> Result {
        auto found = service_.company(c.who());
        if (!found)
            return std::unexpected(std::move(found.error()));
        return http::ok(std::move(*found));
    });
    router.implement("getSubCompanies", readers, [this](const Context& c) -> Result {
        auto found = service_.branches(c.who());
        if (!found)
            return std::unexpected(std::move(found.error()));
        return http::ok(Json(std::move(*found)));
    });
    router.implement(
        "getBranchBalances", Access::roles({Role::owner, Role::viewer}),
        [this](const Context& c) { return http::answer(service_.branch_balances(c.who())); });
    // Any user may check the PIN, also while a branch is viewed: it opens figures, changes none.
    router.implement("verifyBalancePin", Access::check(), [this](const Context& c) -> Result {
        // Wrapped in an optional only because bad_pins takes pointers to optionals. It is filled
        // whenever read_body succeeds, which is why **pin below needs no further check.
        auto pin = http::read_body(c.request.body, [](BodyReader& b) {
            return std::optional<std::string>(b.text("pin"));
        });
        if (!pin)
            return std::unexpected(std::move(pin.error()));
        if (auto bad = bad_pins({{"pin", &*pin}}))
            return std::unexpected(std::move(*bad));
        // A wrong PIN is a normal answer with valid set to false. The error path is for a PIN that
        // is unset or locked, or a failed transaction.
        auto valid = service_.verify_pin(c.who(), **pin);
        if (!valid)
            return std::unexpected(std::move(valid.error()));
        return http::ok(Json{{"valid", *valid}});
    });
    router.implement("setBalancePin", owner, [this](const Context& c) -> Result {
        struct Form {
            std::optional<std::string> pin, current_pin, reset_ticket;
        };
        auto form = http::read_body(c.request.body, [](BodyReader& b) {
            return Form{b.text("new_pin"), b.optional_text("current_pin"),
                        b.optional_text("reset_ticket")};
        });
        if (!form)
            return std::unexpected(std::move(form.error()));
        // The fields are checked for shape before the service runs, so a malformed current_pin
        // costs no hash and does not count as a failed attempt.
        if (auto bad = bad_pins({{"new_pin", &form->pin}, {"current_pin", &form->current_pin}}))
            return std::unexpected(std::move(*bad));
        // The pin field is an optional just for bad_pins; new_pin was read as required text, so it
        // can be dereferenced here.
        return done(
            service_.set_pin(c.who(), NewPin{*form->pin, form->current_pin, form->reset_ticket}));
    });
    router.implement("requestBalancePinReset", owner,
                     [this](const Context& c) { return done(service_.request_reset(c.who())); });
    router.implement("verifyBalancePinResetCode", owner, [this](const Context& c) -> Result {
        auto code = http::read_body(c.request.body, [](BodyReader& b) { return b.text("code"); });
        if (!code)
            return std::unexpected(std::move(code.error()));
        // Codes are often pasted from the mail with spaces around them: " 123456 " is taken as
        // 123456. PINs are not trimmed, so " 1234" is a fault.
        const std::string trimmed(text::trim(*code));
        // The length must match the number of digits that request_reset generates. A malformed
        // code stops here and uses up none of the code's attempts.
        if (!digits(trimmed, 6))
            return std::unexpected(
                http::errors::validation({{"Kod 6 haneli olmalı.", "code", "INVALID_FORMAT"}}));
        auto ticket = service_.verify_reset_code(c.who(), trimmed);
        if (!ticket)
            return std::unexpected(std::move(ticket.error()));
        return http::ok(Json{{"reset_ticket", *ticket}});
    });
}

}  // namespace brenvika::company
