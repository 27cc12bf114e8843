#pragma once
// The staff rules: members, their advance entries, the weekly wage and the summary, each bound
// to the caller's company. Knows no HTTP type; the forms come already read.

#include <expected>
#include <optional>
#include <string>

#include "caller.hpp"
#include "clock.hpp"
#include "db/database.hpp"
#include "http/reply.hpp"
#include "personnel/store.hpp"

namespace brenvika::personnel {

// The checks a form passes before it reaches the database; the first fault found.
std::expected<void, http::ApiError> check_member(const MemberForm& f);
std::expected<void, http::ApiError> check_entry(const EntryForm& f);
// A calendar date written year-month-day that exists ("2025-13-01" does not).
bool is_date(std::string_view s);

class PersonnelService {
  public:
    PersonnelService(db::Database& db, const Clock& clock) : db_(db), clock_(clock) {}

    std::expected<http::Json, http::ApiError> list(const Caller& who, bool active_only,
                                                   const std::optional<std::string>& search);
    std::expected<http::Json, http::ApiError> get(const Caller& who, const std::string& id);
    std::expected<http::Json, http::ApiError> create(const Caller& who, const MemberForm& f);
    std::expected<http::Json, http::ApiError> update(const Caller& who, const std::string& id,
                                                     const MemberForm& f);
    std::expected<void, http::ApiError> set_active(const Caller& who, const std::string& id,
                                                   bool active);
    std::expected<void, http::ApiError> set_salary(const Caller& who, const std::string& id,
                                                   const std::string& salary);
    std::expected<http::Json, http::ApiError> summary(const Caller& who);

    std::expected<http::Json, http::ApiError> entries(const Caller& who, const std::string& id);
    std::expected<http::Json, http::ApiError> add_entry(const Caller& who, const std::string& id,
                                                        const EntryForm& f);
    std::expected<http::Json, http::ApiError> update_entry(const Caller& who, const std::string& id,
                                                           const std::string& entry_id,
                                                           const EntryForm& f);
    std::expected<void, http::ApiError> remove_entry(const Caller& who, const std::string& id,
                                                     const std::string& entry_id);

  private:
    std::string now_utc() const;

    db::Database& db_;
    const Clock& clock_;
};

}  // namespace brenvika::personnel
