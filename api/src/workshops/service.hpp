#pragma once
// The workshops' rules: the records and who reaches them, the movements of a week with the rule of
// the week they may be booked to, and the weeks summed from them. Knows no HTTP type.

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "caller.hpp"
#include "clock.hpp"
#include "db/database.hpp"
#include "workshops/store.hpp"

namespace brenvika::workshops {

inline constexpr std::size_t kMaxName = 200, kMaxProduct = 200, kMaxDescription = 500,
                             kMaxNotes = 1000, kMaxBatch = 500;

bool is_workshop_type(const std::string& type);
bool is_movement_type(const std::string& type);
// Faults of a movement whose texts are already trimmed, each named under `at` ("movements[2].").
std::vector<http::ErrorDetail> movement_faults(const MovementForm& m, const std::string& at);

struct BulkForm {
    int week_number = 0, week_year = 0;
    bool from_notification = false, for_next_week = false;
    std::vector<std::string> replaced_movement_ids;
    std::vector<MovementForm> movements;
};

class WorkshopService {
  public:
    WorkshopService(db::Database& db, const Clock& clock) : db_(db), clock_(clock) {}

    std::expected<http::Json, http::ApiError> list(const Caller& who, bool include_inactive);
    std::expected<http::Json, http::ApiError> get(const Caller& who, const std::string& id);
    std::expected<http::Json, http::ApiError> create(const Caller& who, const WorkshopForm& f);
    std::expected<http::Json, http::ApiError> update(const Caller& who, const std::string& id,
                                                     const WorkshopForm& f);
    std::expected<void, http::ApiError> set_active(const Caller& who, const std::string& id,
                                                   bool active);
    // Only an archived workshop goes, with its movements.
    std::expected<void, http::ApiError> remove(const Caller& who, const std::string& id);

    std::expected<http::Json, http::ApiError> weekly_balances(const Caller& who,
                                                              const std::string& id);
    std::expected<http::Json, http::ApiError> movements(const Caller& who, const std::string& id,
                                                        std::optional<int> year,
                                                        std::optional<int> week, long long limit,
                                                        long long offset);
    // All of the batch or nothing: {movement_ids, movements, week_number, week_year}.
    std::expected<http::Json, http::ApiError> record(const Caller& who, const std::string& id,
                                                     const BulkForm& f);
    std::expected<void, http::ApiError> delete_movement(const Caller& who, const std::string& id,
                                                        const std::string& movement_id);
    // A craftsman sees itself only.
    std::expected<http::Json, http::ApiError> users(const Caller& who);

    // The current ISO week of the company zone, for a single movement sent without one.
    std::expected<std::pair<int, int>, http::ApiError> current_week(const Caller& who);

  private:
    std::string now_utc() const;

    db::Database& db_;
    const Clock& clock_;
};

}  // namespace brenvika::workshops
