// The notification family's routes: read the query or body, call the service, shape the answer.

#include <fmt/core.h>

#include <charconv>

#include "http/body.hpp"
#include "notifications/family.hpp"

namespace brenvika::notifications {

namespace {

using http::Access;
using http::Context;
using http::Json;
using http::Result;

// A whole number in [min, max] from the query, the fallback when absent.
bool query_int(const Context& c, const char* key, int min, int max, int& out,
               std::vector<http::ErrorDetail>& faults) {
    // A missing or empty parameter leaves the output untouched, so the caller must preset it with
    // the default.
    const auto it = c.request.query.find(key);
    if (it == c.request.query.end() || it->second.empty())
        return true;
    const auto& text = it->second;
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing stops at the first character that is no digit, so the end test is what rejects
    // "20abc". A leading space or plus sign fails outright, and a number too large for int sets
    // the error code. For a range of 1 to 200, "200" passes and "201" becomes a fault.
    if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max) {
        faults.push_back({fmt::format("{} {} ile {} arasında bir tam sayı olmalı.", key, min, max),
                          key, "OUT_OF_RANGE"});
        return false;
    }
    out = value;
    return true;
}

std::expected<Page, http::ApiError> read_page(const Context& c) {
    Page page;
    std::vector<http::ErrorDetail> faults;
    // The return values can be ignored because each failure is also in the fault list. A bad limit
    // thus does not hide a bad offset: limit 0 with offset -1 gives one error with two details.
    query_int(c, "limit", 1, 200, page.limit, faults);
    query_int(c, "offset", 0, 1000000, page.offset, faults);
    // Text other than "true" or "1", such as "TRUE", counts as false and is not reported as a
    // fault.
    if (const auto it = c.request.query.find("unread_only"); it != c.request.query.end())
        page.unread_only = it->second == "true" || it->second == "1";
    if (!faults.empty())
        return std::unexpected(http::errors::validation(std::move(faults)));
    return page;
}

}  // namespace

// Both services run their statements by name, so the two lists are handed over together; the names
// differ by prefix and do not collide.
std::vector<db::Statement> NotificationFamily::statements() const {
    const auto s = NotificationStore::statements();
    const auto p = PreferenceService::statements();
    std::vector<db::Statement> out(s.begin(), s.end());
    out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The handlers capture this and use the services held in the family, so the family must outlive
// the handlers it registers.
void NotificationFamily::add_routes(http::Router& router) {
    // Everyone signed in sees the company's notifications and keeps their read state; only the
    // owner deletes.
    const auto readers = Access::signed_in();
    const auto state = Access::own();
    const auto owner = Access::roles({Role::owner});

    router.implement("streamNotifications", readers, [this](const Context& c) -> Result {
        // The JSON body stays null; what the client receives comes from the stream, which
        // subscribes to the hub when its open callback runs.
        http::Reply reply{200, Json(), {}};
        reply.stream = std::make_shared<const http::StreamReply>(service_.stream(c.who()));
        return reply;
    });
    router.implement("getNotifications", readers, [this](const Context& c) -> Result {
        auto page = read_page(c);
        if (!page)
            return std::unexpected(std::move(page.error()));
        return http::answer(service_.list(c.who(), *page));
    });
    router.implement("getUnreadCount", readers, [this](const Context& c) -> Result {
        auto count = service_.unread_count(c.who());
        if (!count)
            return std::unexpected(std::move(count.error()));
        return http::ok(Json{{"count", *count}});
    });
    router.implement("markRead", state, [this](const Context& c) {
        return http::no_content(service_.mark_read(c.who(), c.path_param("id")));
    });
    router.implement("markViewedOnToast", state, [this](const Context& c) {
        return http::no_content(service_.mark_viewed_on_toast(c.who(), c.path_param("id")));
    });
    router.implement("markProcessed", state, [this](const Context& c) -> Result {
        // The body is read before the service is called, so a malformed one changes nothing. A
        // missing ref is no error: it goes on as an empty optional and ends up as NULL.
        auto ref = http::read_body(c.request.body,
                                   [](http::BodyReader& b) { return b.optional_text("ref"); });
        if (!ref)
            return std::unexpected(std::move(ref.error()));
        return http::no_content(service_.mark_processed(c.who(), c.path_param("id"), *ref));
    });
    router.implement("markAllRead", state, [this](const Context& c) {
        return http::no_content(service_.mark_all_read(c.who()));
    });
    router.implement("deleteNotification", owner, [this](const Context& c) {
        return http::no_content(service_.remove(c.who(), c.path_param("id")));
    });
    router.implement("clearAllNotifications", owner, [this](const Context& c) {
        return http::no_content(service_.clear(c.who()));
    });
    // Every role reads the choices; only the owner changes them for the company.
    router.implement("getNotificationPreferences", readers,
                     [this](const Context& c) { return http::answer(preferences_.list(c.who())); });
    router.implement("updateNotificationPreference", owner, [this](const Context& c) -> Result {
        // The body is checked before the type is looked up, so a bad body sent for an unknown type
        // answers with the body's error, not with the 404.
        auto change = read_preference_change(c.request.body);
        if (!change)
            return std::unexpected(std::move(change.error()));
        return http::answer(preferences_.update(c.who(), c.path_param("type"), *change));
    });
    router.implement("getExchangeRates", readers,
                     [this](const Context&) { return http::answer(service_.exchange_rates()); });
    // With no price stored this answers a JSON null, not a 404.
    router.implement("getGoldPrice", readers,
                     [this](const Context&) { return http::answer(service_.gold_price()); });
}

}  // namespace brenvika::notifications
