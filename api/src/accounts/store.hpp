#pragma once
// Data class of accounts: the record, its state for archive and delete, and its dated notes.

#include <pqxx/pqxx>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "db/database.hpp"
#include "http/reply.hpp"

namespace brenvika::accounts {

struct AccountQuery {
    std::optional<std::string> type, search;
    std::optional<bool> is_archived, has_balance, is_system;
    std::vector<std::string> directions;  // "payable", "receivable"
    std::string sort_by = "name";         // "last_activity", "vip", "overdue", "name"
    bool exclude_intercompany = false, include_balance = false;
    long long limit = 0;  // 0: no limit
    long long offset = 0;
};

// The record as the form writes it; an update replaces every field.
struct AccountForm {
    std::string name, type;
    std::optional<std::string> phone, address, region_code, code, notes, linked_partner_company_id;
    bool notifications_muted = false;
    bool risk_exempt = false;
    std::optional<std::int64_t> risk_term_days;
};

// What archive and delete decide on, read under a row lock.
struct AccountState {
    bool is_system = false, is_archived = false, has_balance = false, linked = false;
    long long transactions = 0;
};

// Prior-period figures; decimals as their texts.
struct LegacyTrade {
    std::optional<std::string> as_of_date, prev_labor_has_grams, prev_labor_tl,
        prev_trade_volume_has_grams, prev_trade_volume_tl, prev_tx_count, note;
};

struct PartnerState {
    bool discoverable = false, taken = false;  // taken: another account links it already
};

class AccountStore {
  public:
    static std::span<const db::Statement> statements();

    explicit AccountStore(pqxx::transaction_base& tx) : tx_(tx) {}

    std::optional<http::Json> find(const std::string& company_id, const std::string& id);
    // The page and the total of the whole list.
    std::pair<http::Json, long long> list(const std::string& company_id, const AccountQuery& q);

    // snapshots, net_direction and intercompany_summary; nullopt when not the company's.
    std::optional<http::Json> balance(const std::string& company_id, const std::string& id);
    bool type_exists(const std::string& type);
    // nullopt when no live company has that id.
    std::optional<PartnerState> partner(const std::string& company_id,
                                        const std::string& partner_id,
                                        const std::optional<std::string>& account_id);
    http::Json insert(const std::string& company_id, const AccountForm& f);
    // nullopt when the account is not the company's.
    std::optional<http::Json> replace(const std::string& company_id, const std::string& id,
                                      const AccountForm& f);
    std::optional<AccountState> lock_state(const std::string& company_id, const std::string& id);
    void set_archived(const std::string& id, bool archived);
    void remove(const std::string& id);
    bool toggle_mute(const std::string& id);
    void set_general_note(const std::string& id, const std::optional<std::string>& notes);

    http::Json notes(const std::string& account_id, long long limit, long long offset);
    http::Json add_note(const std::string& account_id, const std::string& user_id,
                        const std::string& body);
    std::optional<http::Json> edit_note(const std::string& account_id, const std::string& note_id,
                                        const std::string& body);
    bool remove_note(const std::string& account_id, const std::string& note_id);

    // Companies other than the caller's that allow discovery, whose name holds `q`.
    http::Json search_companies(const std::string& company_id, const std::string& q);
    // The name of a company that is discoverable or linked by one of the company's accounts.
    std::optional<http::Json> public_name(const std::string& company_id,
                                          const std::string& other_id);
    std::optional<http::Json> legacy(const std::string& account_id);
    http::Json save_legacy(const std::string& account_id, const LegacyTrade& l);
    void drop_legacy(const std::string& account_id);
    http::Json trade(const std::string& account_id);
    // The risk records of the company's accounts (one when `account_id`), as of `at`.
    http::Json risk(const std::string& company_id, const std::optional<std::string>& account_id,
                    const std::string& at);
    // How many of the company's accounts have a score, and how many of them are KRITIK and
    // RISKLI, as of `at`.
    http::Json risk_counts(const std::string& company_id, const std::string& at);
    // The first `limit` customers by net labour, with their tier and rank.
    http::Json top(const std::string& company_id, long long limit);
    // The summary bar's gold figures of one type's active accounts (every type when nullopt).
    http::Json summary(const std::string& company_id, const std::optional<std::string>& type);

  private:
    pqxx::transaction_base& tx_;
};

}  // namespace brenvika::accounts
