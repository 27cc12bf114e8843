// The vault family's routes: read the query or body, call the service, shape the answer.

#include "http/body.hpp"
#include "vault/errors.hpp"
#include "vault/family.hpp"
#include "vault/store.hpp"

namespace brenvika::vault {

namespace {

using http::Access;
using http::BodyReader;
using http::Context;
using http::Result;

constexpr int kDigits = 12;

}  // namespace

// The queries run by name as prepared statements. The list leaves here as an owned copy, while the
// store's span points at its static array.
std::vector<db::Statement> VaultFamily::statements() const {
    const auto s = VaultStore::statements();
    return {s.begin(), s.end()};
}

// Reading is open to owners and viewers, setting the opening balance to owners alone. The handlers
// keep `this`, so the family must outlive the router's use of them.
void VaultFamily::add_routes(http::Router& router) {
    const auto readers = Access::roles({Role::owner, Role::viewer});
    const auto owner = Access::roles({Role::owner});

    router.implement("getBalanceSheet", readers, [this](const Context& c) {
        return http::answer(service_.balance_sheet(c.who()));
    });
    router.implement("getGoldBalance", readers, [this](const Context& c) {
        return http::answer(service_.gold_balance(c.who()));
    });
    router.implement("getCashBalance", readers, [this](const Context& c) {
        return http::answer(service_.cash_balance(c.who()));
    });
    router.implement("getProfitLoss", readers, [this](const Context& c) -> Result {
        std::optional<int> year;
        // No year means all time and travels on as nullopt. A year that is given but does not
        // parse, such as "20x5", is an error and does not fall back to all time.
        if (const auto text = c.request.query_value("year")) {
            year = parse_year(*text);
            if (!year)
                return std::unexpected(errors::invalid_year());
        }
        return http::answer(service_.profit_loss(c.who(), year));
    });
    router.implement("getYearlySummary", readers, [this](const Context& c) -> Result {
        // Here the year is required: a missing one becomes the empty text, which parse_year
        // refuses.
        const auto year = parse_year(c.request.query_value("year").value_or(""));
        if (!year)
            return std::unexpected(errors::invalid_year());
        return http::answer(service_.yearly_summary(c.who(), *year));
    });
    router.implement("getVaultTrend", readers, [this](const Context& c) {
        // A missing period becomes the empty text, which matches no shape in the service and ends
        // as the invalid period error.
        return http::answer(service_.trend(c.who(), c.request.query_value("period").value_or("")));
    });
    router.implement("getOpeningBalance", readers,
                     [this](const Context& c) { return http::answer(service_.opening(c.who())); });
    router.implement("setOpeningBalance", owner, [this](const Context& c) -> Result {
        // The currency codes are the keys of `forex`; the reader checks each amount.
        std::vector<std::string> codes;
        // A body that does not parse, or whose `forex` is no object, just leaves `codes` empty;
        // answering errors is left to read_body below. `contains` comes first because reading an
        // absent key of a const JSON object is undefined.
        if (const auto raw = http::parse_object(c.request.body);
            raw && raw->contains("forex") && (*raw)["forex"].is_object())
            for (const auto& [code, _] : (*raw)["forex"].items())
                codes.push_back(code);
        auto form = http::read_body(c.request.body, [&](BodyReader& b) {
            OpeningForm f;
            f.gold_grams = b.optional_decimal("gold_grams", kDigits);
            f.cash_tl = b.optional_decimal("cash_tl", kDigits);
            b.optional_object("forex", [&](BodyReader& amounts) {
                // Each code is passed on even when its amount comes back empty, so the service
                // checks the code before it skips the entry.
                for (const auto& code : codes)
                    f.forex.emplace_back(code, amounts.optional_decimal(code, kDigits));
                return true;
            });
            return f;
        });
        if (!form)
            return std::unexpected(std::move(form.error()));
        if (auto done = service_.set_opening(c.who(), *form); !done)
            return std::unexpected(std::move(done.error()));
        return http::ok(http::Json::object());
    });
}

}  // namespace brenvika::vault
