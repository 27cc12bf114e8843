#pragma once
// What a company chose per notification type: on or off, shown by the operating system, and the
// thresholds of the types that have one. The types and their limits are the service's; a type
// without a stored choice is on with its defaults.

#include <expected>
#include <optional>
#include <span>
#include <string>

#include "caller.hpp"
#include "db/database.hpp"
#include "http/reply.hpp"

namespace brenvika::notifications {

struct Threshold {
    const char* key;  // "threshold_days", "min_grams", "overdue_days"
    int fallback, min, max;
};

inline constexpr Threshold kThresholdDays{"threshold_days", 7, 1, 365};
inline constexpr Threshold kMinGrams{"min_grams", 1000, 1, 10000};
inline constexpr Threshold kOverdueDays{"overdue_days", 7, 1, 90};

struct PreferenceChange {
    std::optional<bool> enabled, os_notification;
    std::optional<int> threshold_days, min_grams, overdue_days;
};

// A change read from a body; a threshold outside its range, or not a whole number, is a
// VALIDATION_ERROR naming "config.<key>".
std::expected<PreferenceChange, http::ApiError> read_preference_change(std::string_view body);

class PreferenceService {
  public:
    explicit PreferenceService(db::Database& db) : db_(db) {}
    static std::span<const db::Statement> statements();

    std::expected<http::Json, http::ApiError> list(const Caller& who);
    // NOTIFICATION_TYPE_NOT_FOUND for a type the service does not send.
    std::expected<http::Json, http::ApiError> update(const Caller& who, const std::string& type,
                                                     const PreferenceChange& change);

  private:
    db::Database& db_;
};

}  // namespace brenvika::notifications
