/*
 * Runs the store's calls in transactions and turns their outcome into a value or an error. Changes
 * go through change_one(), which answers 404 when nothing matched and otherwise invalidates the
 * other sessions' lists on the same transaction; reads skip that step. The company comes from the
 * caller, so an id is looked for just within the active company. The stream touches no database:
 * it returns a reply whose open callback subscribes to the hub later.
 */
#include "notifications/service.hpp"

#include "notifications/errors.hpp"

namespace brenvika::notifications {

using http::ApiError;
using http::Json;

namespace {

constexpr std::chrono::milliseconds kHeartbeat{15000};

// The tag types whose lists a change of read state makes stale elsewhere.
void tell_others(pqxx::work& tx, const Caller& who) {
    events::invalidate(tx, who, {"Notification", "NotificationCount"});
}

}  // namespace

std::expected<Json, ApiError> NotificationService::list(const Caller& who, const Page& page) {
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        return NotificationStore(tx).page(who.active_company_id, page);
    });
}

std::expected<long long, ApiError> NotificationService::unread_count(const Caller& who) {
    return db_.transact<long long>([&](pqxx::work& tx) -> std::expected<long long, ApiError> {
        return NotificationStore(tx).unread_count(who.active_company_id);
    });
}

namespace {

// The change gets a store bound to this transaction and returns whether it hit a row. On false the
// function leaves before tell_others(), so a miss is not announced. The callers' lambdas may
// capture by reference because they run before this call returns.
template <typename Change>
std::expected<void, ApiError> change_one(db::Database& db, const Caller& who, Change change) {
    return db.transact<void>([&](pqxx::work& tx) -> std::expected<void, ApiError> {
        NotificationStore store(tx);
        if (!change(store))
            return std::unexpected(errors::notification_not_found());
        tell_others(tx, who);
        return {};
    });
}

}  // namespace

std::expected<void, ApiError> NotificationService::mark_read(const Caller& who,
                                                             const std::string& id) {
    return change_one(db_, who,
                      [&](NotificationStore& s) { return s.mark_read(who.active_company_id, id); });
}

std::expected<void, ApiError> NotificationService::mark_viewed_on_toast(const Caller& who,
                                                                        const std::string& id) {
    return change_one(db_, who, [&](NotificationStore& s) {
        return s.mark_viewed_on_toast(who.active_company_id, id);
    });
}

std::expected<void, ApiError> NotificationService::mark_processed(
    const Caller& who, const std::string& id, const std::optional<std::string>& ref) {
    return change_one(db_, who, [&](NotificationStore& s) {
        return s.mark_processed(who.active_company_id, id, ref);
    });
}

std::expected<void, ApiError> NotificationService::remove(const Caller& who,
                                                          const std::string& id) {
    return change_one(db_, who,
                      [&](NotificationStore& s) { return s.remove(who.active_company_id, id); });
}

std::expected<void, ApiError> NotificationService::mark_all_read(const Caller& who) {
    return change_one(db_, who, [&](NotificationStore& s) {
        s.mark_all_read(who.active_company_id);
        // Counts as a success even when no notification was unread, so repeating the call does not
        // give a 404.
        return true;
    });
}

std::expected<void, ApiError> NotificationService::clear(const Caller& who) {
    return change_one(db_, who, [&](NotificationStore& s) {
        s.clear(who.active_company_id);
        // As with marking all read, an already empty list is a success.
        return true;
    });
}

std::expected<Json, ApiError> NotificationService::exchange_rates() {
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        return NotificationStore(tx).exchange_rates();
    });
}

std::expected<Json, ApiError> NotificationService::gold_price() {
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        // Turns "no row" into a JSON null, so a missing price stays distinct from a failure.
        return NotificationStore(tx).gold_price().value_or(Json());
    });
}

http::StreamReply NotificationService::stream(const Caller& who) {
    http::StreamReply reply;
    reply.content_type = "text/event-stream; charset=utf-8";
    reply.heartbeat = kHeartbeat;
    // A line that starts with a colon is a comment in an event stream: it produces traffic but no
    // event in the client. The blank line ends it.
    reply.heartbeat_text = ": heartbeat\n\n";
    // Company and session are copied because the callback can run after the caller object is gone.
    // The hub is held by reference and must outlive the reply.
    reply.open = [&hub = hub_, company = who.active_company_id,
                  session = who.session_id](std::shared_ptr<http::StreamSink> sink) {
        // A comment first, so that the client sees the stream live at once.
        sink->push(": connected\n\n");
        // Subscribing after the first push keeps events behind the greeting. The callback shares
        // ownership of the sink, so the sink lives at least as long as the callback.
        return hub.subscribe(company, session,
                             [sink](const std::string& text) { sink->push(text); });
    };
    return reply;
}

}  // namespace brenvika::notifications
