/*
 * Keeps a table of the direction a transaction type gives to its gold, cash and forex lines, and
 * runs three SQL statements for the bulk save. The lookups go through one search of that table, so
 * a type without a row there has no fixed directions. BulkStore works on the caller's pqxx
 * transaction and neither commits nor rolls back, so its write stands or falls with the caller's
 * other work. Its statements are run by name and must have been prepared on the connection before.
 */
#include "transactions/bulk.hpp"

#include <algorithm>

namespace brenvika::transactions {

namespace {

struct Sides {
    std::string_view type;
    const char* gold;  // nullptr: the type takes no such line
    const char* cash;
    const char* forex;
};

// Gold received or given, with whatever cash or forex rides along; a conversion moves one side
// out and the other in.
constexpr Sides kSides[] = {
    {"GOLD_RECEIVED", "IN", "IN", "IN"},
    {"GOLD_RECEIVED_SCRAP", "IN", "IN", "IN"},
    {"GOLD_RETURN_RECEIVED", "IN", "IN", "IN"},
    {"WORKSHOP_OUTPUT", "IN", "IN", "IN"},
    {"FIRE_RECOVERY", "IN", "IN", "IN"},
    {"WORKSHOP_FIRE_RECOVERY", "IN", "IN", "IN"},
    {"INTERCOMPANY_TRANSFER_IN", "IN", "IN", "IN"},
    {"INTERCOMPANY_PROFIT_IN", "IN", "IN", "IN"},
    {"INTERCOMPANY_LOSS_IN", "IN", "IN", "IN"},
    {"CASH_RECEIVED", nullptr, "IN", nullptr},
    {"FOREX_RECEIVED", nullptr, nullptr, "IN"},
    {"EXPENSE_GAIN", "IN", "IN", "IN"},
    {"GOLD_GIVEN", "OUT", "OUT", "OUT"},
    {"GOLD_GIVEN_SCRAP", "OUT", "OUT", "OUT"},
    {"GOLD_RETURN_GIVEN", "OUT", "OUT", "OUT"},
    {"WORKSHOP_DEPOSIT", "OUT", "OUT", "OUT"},
    {"FIRE_LOSS", "OUT", "OUT", "OUT"},
    {"WORKSHOP_FIRE_LOSS", "OUT", "OUT", "OUT"},
    {"INTERCOMPANY_TRANSFER_OUT", "OUT", "OUT", "OUT"},
    {"INTERCOMPANY_PROFIT_OUT", "OUT", "OUT", "OUT"},
    {"INTERCOMPANY_LOSS_OUT", "OUT", "OUT", "OUT"},
    {"CASH_GIVEN", nullptr, "OUT", nullptr},
    {"FOREX_GIVEN", nullptr, nullptr, "OUT"},
    {"EXPENSE_ENTRY", "OUT", "OUT", "OUT"},
    {"SPOT_BUY", "IN", "OUT", nullptr},
    {"SPOT_SELL", "OUT", "IN", nullptr},
    {"CASH_TO_GOLD", "IN", "OUT", nullptr},
    {"GOLD_TO_CASH", "OUT", "IN", nullptr},
    {"FOREX_TO_GOLD", "IN", nullptr, "OUT"},
    {"GOLD_TO_FOREX", "OUT", nullptr, "IN"},
    {"FOREX_TO_BASE", nullptr, "IN", "OUT"},
    {"FOREX_TO_TRY", nullptr, "IN", "OUT"},
    {"BASE_TO_FOREX", nullptr, "OUT", "IN"},
    {"TRY_TO_FOREX", nullptr, "OUT", "IN"},
};

// The match is exact and case-sensitive. The pointer leads into the static table, so it stays
// valid for the whole run and nobody frees it.
const Sides* sides_of(std::string_view type) {
    const auto it = std::find_if(std::begin(kSides), std::end(kSides),
                                 [&](const Sides& s) { return s.type == type; });
    return it == std::end(kSides) ? nullptr : it;
}

// No row means that the company has no such account; a row holding false means that the account
// exists but its type is not mapped to $3.
constexpr db::Statement kAccountTakes{"bulk.account_takes", R"sql(
    SELECT EXISTS (SELECT 1 FROM account_type_tx_map m
                   WHERE m.account_type_code = a.type AND m.transaction_type_code = $3)
    FROM accounts a WHERE a.id = $2::uuid AND a.company_id = $1::uuid
)sql"};

// Saturday of the company's own calendar.
constexpr db::Statement kIsSaturday{"bulk.is_saturday", R"sql(
    SELECT extract(isodow FROM $2::timestamptz AT TIME ZONE time_zone) = 6
    FROM companies WHERE id = $1::uuid
)sql"};

// Reaches the transaction and its direct children, not their children. Only rows already inserted
// are marked, so children must be saved before this runs.
constexpr db::Statement kNextWeek{"bulk.next_week", R"sql(
    UPDATE transactions SET for_next_week = true WHERE id = $1::uuid OR parent_id = $1::uuid
)sql"};

// A statement added above belongs in this list too, since it is what statements() hands out.
constexpr db::Statement kStatements[] = {kAccountTakes, kIsSaturday, kNextWeek};

std::string name(const db::Statement& s) {
    return std::string(s.name);
}

}  // namespace

// For SPOT_BUY a GOLD line gives "IN", a CASH line "OUT" and a FOREX line nullopt. An unknown line
// type also gives nullopt; fixes_directions tells an unlisted type from a refused line.
std::optional<std::string_view> line_direction(std::string_view type, std::string_view line_type) {
    const Sides* s = sides_of(type);
    if (s == nullptr)
        return std::nullopt;
    const char* d = line_type == "GOLD"    ? s->gold
                    : line_type == "CASH"  ? s->cash
                    : line_type == "FOREX" ? s->forex
                                           : nullptr;
    // Building a string_view from a null pointer is undefined, so the empty cells of the table
    // must stop here.
    if (d == nullptr)
        return std::nullopt;
    return std::string_view(d);
}

bool fixes_directions(std::string_view type) {
    return sides_of(type) != nullptr;
}

// None of these four types has a row in kSides.
bool may_be_empty(std::string_view type) {
    return type == "SETTLEMENT" || type == "LINKED" || type == "CARRY_FORWARD" ||
           type == "FREEFORM";
}

std::span<const db::Statement> BulkStore::statements() {
    return kStatements;
}

BulkStore::AccountFit BulkStore::account_takes(const std::string& company_id,
                                               const std::string& account_id,
                                               const std::string& type) {
    const auto rows = tx_.exec_prepared(name(kAccountTakes), company_id, account_id, type);
    if (rows.empty())
        return {};
    return {true, rows[0][0].as<bool>()};
}

// With a company in Istanbul, 2025-02-28T22:30:00Z is still Friday in UTC but 01:30 on Saturday
// there, so the answer is true. exec_prepared1 throws unless exactly one row comes back, as for an
// unknown company.
bool BulkStore::is_saturday(const std::string& company_id, const std::string& now_utc) {
    return tx_.exec_prepared1(name(kIsSaturday), company_id, now_utc)[0].as<bool>();
}

void BulkStore::book_next_week(const std::string& transaction_id) {
    tx_.exec_prepared(name(kNextWeek), transaction_id);
}

}  // namespace brenvika::transactions
