#pragma once
// The notification rules: a company's list and its read state, and the stream of its events.
// Every change tells the company's other sessions (events::invalidate).

#include <expected>
#include <optional>
#include <string>

#include "caller.hpp"
#include "db/database.hpp"
#include "events/events.hpp"
#include "http/reply.hpp"
#include "notifications/store.hpp"

namespace brenvika::notifications {

class NotificationService {
  public:
    NotificationService(db::Database& db, events::Hub& hub) : db_(db), hub_(hub) {}

    std::expected<http::Json, http::ApiError> list(const Caller& who, const Page& page);
    std::expected<long long, http::ApiError> unread_count(const Caller& who);
    std::expected<void, http::ApiError> mark_read(const Caller& who, const std::string& id);
    std::expected<void, http::ApiError> mark_viewed_on_toast(const Caller& who,
                                                             const std::string& id);
    std::expected<void, http::ApiError> mark_processed(const Caller& who, const std::string& id,
                                                       const std::optional<std::string>& ref);
    std::expected<void, http::ApiError> mark_all_read(const Caller& who);
    std::expected<void, http::ApiError> remove(const Caller& who, const std::string& id);
    std::expected<void, http::ApiError> clear(const Caller& who);

    std::expected<http::Json, http::ApiError> exchange_rates();
    // Null when the service keeps no price yet.
    std::expected<http::Json, http::ApiError> gold_price();

    // The company in view's events for this session, as long as the connection lasts.
    http::StreamReply stream(const Caller& who);

  private:
    db::Database& db_;
    events::Hub& hub_;
};

}  // namespace brenvika::notifications
