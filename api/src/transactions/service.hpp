#pragma once
// The ledger's rules: lookups, creating a transaction with its labour children and linked
// expense, the filtered list and its totals, and deletion as a reversal. Knows no HTTP type.

#include <expected>
#include <optional>
#include <string>

#include "caller.hpp"
#include "clock.hpp"
#include "db/database.hpp"
#include "http/reply.hpp"
#include "transactions/store.hpp"

namespace brenvika::transactions {

// A filter as asked for: type codes still unchecked against the lookups.
struct ListQuery {
    Filter filter;
    std::vector<std::pair<std::string, std::vector<std::string>>> type_lists;  // field, codes
    long long limit = 25;
    long long offset = 0;
    std::optional<long long> known_total;
    bool include_children = false;
};

struct NewTransaction {
    TransactionForm main;
    std::optional<TransactionForm> linked_expense;
};

// One transaction of a bulk save. Its lines may carry the client's key, which its labour
// accruals name as their `parent_tx_line_id`; a line's direction, when the type fixes it, comes
// from the type.
struct BulkEntry {
    TransactionForm form;
    std::vector<std::optional<std::string>> line_keys;  // one per line of `form`
    std::vector<TransactionForm> children;              // parent_tx_line_id: a line key
    std::optional<std::string> replace_transaction_id;
    bool for_next_week = false;
};

struct TypeMeta {
    std::optional<std::string> color_key, icon;
    std::optional<bool> is_active;
};

class TransactionService {
  public:
    TransactionService(db::Database& db, const Clock& clock) : db_(db), clock_(clock) {}

    std::expected<http::Json, http::ApiError> lookups(const Caller& who);
    std::expected<void, http::ApiError> update_type_meta(const Caller& who,
                                                         const std::string& type_id,
                                                         const TypeMeta& meta);
    // The whole answer: data and meta.
    std::expected<http::Json, http::ApiError> list(const Caller& who, const ListQuery& query);
    std::expected<http::Json, http::ApiError> totals(const Caller& who, const ListQuery& query);
    std::expected<http::Json, http::ApiError> get(const Caller& who, const std::string& id);
    std::expected<http::Json, http::ApiError> create(const Caller& who, const NewTransaction& form);
    std::expected<void, http::ApiError> remove(const Caller& who, const std::string& id);
    // Every entry with its children, the replaced transactions reversed, or nothing; the saved
    // records in the order given.
    std::expected<http::Json, http::ApiError> bulk_create(const Caller& who,
                                                          const std::vector<BulkEntry>& entries);

  private:
    std::string now_utc() const;

    db::Database& db_;
    const Clock& clock_;
};

}  // namespace brenvika::transactions
