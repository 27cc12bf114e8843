#pragma once
// The accounts' rules: the record the form writes, archive and delete, the notification switch,
// the general note and the dated notes. Knows no HTTP type.

#include <expected>
#include <optional>
#include <string>
#include <utility>

#include "accounts/store.hpp"
#include "caller.hpp"
#include "clock.hpp"
#include "db/database.hpp"

namespace brenvika::accounts {

// Longest texts of the record, in characters.
inline constexpr std::size_t kMaxName = 200, kMaxAddress = 500, kMaxShort = 50,
                             kMaxGeneralNote = 1000, kMaxNote = 2000;

// Faults of a form whose texts are already trimmed (empty texts dropped): lengths and the phone.
std::vector<http::ErrorDetail> form_faults(const AccountForm& f);

// No date, no note and every figure absent or zero.
bool is_empty(const LegacyTrade& l);

class AccountService {
  public:
    AccountService(db::Database& db, const Clock& clock) : db_(db), clock_(clock) {}

    std::expected<http::Json, http::ApiError> get(const Caller& who, const std::string& id);
    std::expected<std::pair<http::Json, long long>, http::ApiError> list(const Caller& who,
                                                                         const AccountQuery& q);

    std::expected<http::Json, http::ApiError> balance(const Caller& who, const std::string& id);
    std::expected<http::Json, http::ApiError> create(const Caller& who, const AccountForm& f);
    std::expected<http::Json, http::ApiError> update(const Caller& who, const std::string& id,
                                                     const AccountForm& f);
    // Archives an active account, brings an archived one back.
    std::expected<void, http::ApiError> archive(const Caller& who, const std::string& id);
    std::expected<void, http::ApiError> remove(const Caller& who, const std::string& id);
    std::expected<bool, http::ApiError> toggle_mute(const Caller& who, const std::string& id);
    // The account with its new note.
    std::expected<http::Json, http::ApiError> set_general_note(
        const Caller& who, const std::string& id, const std::optional<std::string>& notes);

    std::expected<http::Json, http::ApiError> notes(const Caller& who, const std::string& id,
                                                    long long limit, long long offset);
    std::expected<http::Json, http::ApiError> add_note(const Caller& who, const std::string& id,
                                                       const std::string& body);
    std::expected<http::Json, http::ApiError> edit_note(const Caller& who, const std::string& id,
                                                        const std::string& note_id,
                                                        const std::string& body);
    std::expected<void, http::ApiError> remove_note(const Caller& who, const std::string& id,
                                                    const std::string& note_id);

    std::expected<http::Json, http::ApiError> search_companies(const Caller& who,
                                                               const std::string& q);
    std::expected<http::Json, http::ApiError> public_name(const Caller& who,
                                                          const std::string& company_id);
    // The record, or null when the account has none.
    std::expected<http::Json, http::ApiError> legacy(const Caller& who, const std::string& id);
    // An all-empty record is stored as none (the form sends zeros on every edit).
    std::expected<http::Json, http::ApiError> save_legacy(const Caller& who, const std::string& id,
                                                          const LegacyTrade& l);
    std::expected<http::Json, http::ApiError> summary(const Caller& who,
                                                      const std::optional<std::string>& type);
    std::expected<http::Json, http::ApiError> top(const Caller& who, long long limit);
    std::expected<http::Json, http::ApiError> trade(const Caller& who, const std::string& id);

    // Computed on read from the gold postings; one account, or every account of the company.
    std::expected<http::Json, http::ApiError> risk(const Caller& who, const std::string& id);
    std::expected<http::Json, http::ApiError> risks(const Caller& who);
    // Risk is computed on read; a recomputation asks for every record now and counts them:
    // {scored, critical, risky}.
    std::expected<http::Json, http::ApiError> recompute_risk(const Caller& who);

  private:
    db::Database& db_;
    const Clock& clock_;
};

}  // namespace brenvika::accounts
