#pragma once
// What a transaction type fixes about its lines in a bulk save, and the few statements the bulk
// save needs beside the ledger's own posting path.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/database.hpp"

namespace brenvika::transactions {

// The direction of a line of `line_type` in a transaction of `type`: "IN" or "OUT"; nullopt when
// the type fixes none (settlements, free-form entries) or takes no such line.
std::optional<std::string_view> line_direction(std::string_view type, std::string_view line_type);
// Whether the type fixes its lines' directions at all.
bool fixes_directions(std::string_view type);
// Types sent without lines: the rest are refused empty.
bool may_be_empty(std::string_view type);

class BulkStore {
  public:
    static std::span<const db::Statement> statements();

    explicit BulkStore(pqxx::transaction_base& tx) : tx_(tx) {}

    // The account's type when it is the company's; whether that type takes `type`.
    struct AccountFit {
        bool exists = false;
        bool takes = false;
    };
    AccountFit account_takes(const std::string& company_id, const std::string& account_id,
                             const std::string& type);
    bool is_saturday(const std::string& company_id, const std::string& now_utc);
    void book_next_week(const std::string& transaction_id);

  private:
    pqxx::transaction_base& tx_;
};

}  // namespace brenvika::transactions
