// The dashboard family's routes: read the query, call the service, shape the answer.

#include "dashboard/errors.hpp"
#include "dashboard/family.hpp"
#include "dashboard/store.hpp"

namespace brenvika::dashboard {

namespace {

using http::Access;
using http::Context;
using http::Result;

}  // namespace

std::vector<db::Statement> DashboardFamily::statements() const {
    // The store hands out a view of its constant table; the family interface wants a vector, so
    // the entries are copied.
    const auto s = DashboardStore::statements();
    return {s.begin(), s.end()};
}

void DashboardFamily::add_routes(http::Router& router) {
    // One access rule serves both routes, so a change here affects the two together.
    const auto readers = Access::roles({Role::owner, Role::viewer});

    // The handlers capture this, so the family must outlive the router's use of them.
    router.implement("getDashboardStats", readers,
                     [this](const Context& c) { return http::answer(service_.stats(c.who())); });
    router.implement("getDailyNet", readers, [this](const Context& c) -> Result {
        DailyNetQuery q;
        const auto days = parse_days(c.request.query_value("days"));
        // Only a malformed or out-of-range count ends here; an absent one has already become 30.
        if (!days)
            return std::unexpected(errors::invalid_days());
        q.days = *days;
        q.category = c.request.query_value("category");
        // An absent category skips the check and later means all categories.
        if (q.category && !known_category(*q.category))
            return std::unexpected(errors::invalid_category());
        return http::answer(service_.daily_net(c.who(), q));
    });
}

}  // namespace brenvika::dashboard
