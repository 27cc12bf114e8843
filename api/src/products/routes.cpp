// The products family's routes: read the query or body, call the service, shape the answer.

#include <charconv>

#include "http/body.hpp"
#include "products/errors.hpp"
#include "products/family.hpp"
#include "transactions/query.hpp"

namespace brenvika::products {

namespace {

using http::Access;
using http::BodyReader;
using http::Context;
using http::Json;
using http::Result;

// Shared by creating and updating a rate, so an update needs the whole form and not just the
// changed fields.
std::expected<RateRequest, http::ApiError> read_rate(const std::string& body) {
    return http::read_body(body, [](BodyReader& b) {
        RateRequest r;
        r.product_name = b.text("product_name");
        // Missing, the fineness reads as 0 and the service refuses it by its range.
        r.millesimal = b.optional_number("millesimal", 4).value_or("");
        r.labor_type = b.text("labor_type");
        // Whole numbers only, from 1 to 9999; a rate of 0 is refused.
        r.labor_rate = b.integer("labor_rate", 1, 9999);
        return r;
    });
}

// The account in the path, and the rate when the path has one; a malformed id finds nothing.
std::expected<std::pair<std::string, std::string>, http::ApiError> ids(const Context& c) {
    const auto account = c.path_param("accountId");
    // Checked before any query, so a malformed id gets the same 404 as an unknown account.
    if (!transactions::is_uuid(account))
        return std::unexpected(errors::account_not_found());
    const auto rate = c.path_param("rateId");
    // Routes without a rateId skip this check; their handlers use only the first of the pair.
    if (c.request.path_params.contains("rateId") && !transactions::is_uuid(rate))
        return std::unexpected(errors::rate_not_found());
    return std::pair{account, rate};
}

}  // namespace

std::vector<db::Statement> ProductFamily::statements() const {
    // Copies the store's list into the vector that the family interface returns.
    const auto s = ProductStore::statements();
    return {s.begin(), s.end()};
}

// Readers are everyone signed in, while each change is the owner's alone. The handlers capture
// this, so the family must outlive the router.
void ProductFamily::add_routes(http::Router& router) {
    const auto readers = Access::signed_in();
    const auto owner = Access::roles({Role::owner});

    // searchProductKinds shares this route.
    router.implement("listProductKinds", readers, [this](const Context& c) -> Result {
        KindQuery q;
        q.q = c.request.query_value("q");
        for (auto [name, target, max] : {std::tuple{"limit", &q.limit, 200LL},
                                         std::tuple{"offset", &q.offset, 1'000'000'000LL}}) {
            // An absent parameter leaves the default of KindQuery in place.
            if (auto v = c.request.query_value(name)) {
                long long n = -1;
                const auto r = std::from_chars(v->data(), v->data() + v->size(), n);
                // The whole text must be a number within range. "50" passes; "12a" stops before
                // its end, an empty value and "+5" don't parse, "-1" is negative, and a limit of
                // 201 is over the maximum. A number too long for long long comes back as an error
                // code.
                if (r.ec != std::errc() || r.ptr != v->data() + v->size() || n < 0 || n > max)
                    return std::unexpected(errors::invalid_field(name, "Geçersiz sayı."));
                *target = n;
            }
        }
        auto whole = service_.search(c.who(), q);
        if (!whole)
            return std::unexpected(std::move(whole.error()));
        // The service answers one object with the rows and their paging details, split here into
        // the two parts of a list answer.
        return http::ok_list(std::move((*whole)["data"]), std::move((*whole)["meta"]));
    });
    router.implement("createProductKind", owner, [this](const Context& c) -> Result {
        auto name = http::read_body(c.request.body, [](BodyReader& b) { return b.text("name"); });
        if (!name)
            return std::unexpected(std::move(name.error()));
        auto made = service_.create(c.who(), *name);
        if (!made)
            return std::unexpected(std::move(made.error()));
        // The second value tells the two successes apart: true answers 201, false 200.
        return http::ok(std::move(made->first), made->second ? 201 : 200);
    });

    router.implement("listLaborRates", readers, [this](const Context& c) -> Result {
        auto at = ids(c);
        if (!at)
            return std::unexpected(std::move(at.error()));
        return http::answer(service_.rates(c.who(), at->first));
    });
    router.implement("createLaborRate", owner, [this](const Context& c) -> Result {
        // The ids are checked before the body, so a malformed account answers 404 even when the
        // form is faulty too.
        auto at = ids(c);
        if (!at)
            return std::unexpected(std::move(at.error()));
        auto form = read_rate(c.request.body);
        if (!form)
            return std::unexpected(std::move(form.error()));
        return http::answer(service_.create_rate(c.who(), at->first, *form), 201);
    });
    router.implement("updateLaborRate", owner, [this](const Context& c) -> Result {
        auto at = ids(c);
        if (!at)
            return std::unexpected(std::move(at.error()));
        auto form = read_rate(c.request.body);
        if (!form)
            return std::unexpected(std::move(form.error()));
        // Both ids go along with the caller, so the service can look for the rate within that
        // account.
        return http::answer(service_.update_rate(c.who(), at->first, at->second, *form));
    });
    router.implement("deleteLaborRate", owner, [this](const Context& c) -> Result {
        auto at = ids(c);
        if (!at)
            return std::unexpected(std::move(at.error()));
        // Success has no body; a failure from the service is passed on as its error.
        return http::no_content(service_.delete_rate(c.who(), at->first, at->second));
    });
}

}  // namespace brenvika::products
