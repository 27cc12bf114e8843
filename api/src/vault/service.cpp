/*
 * Answers the vault's questions for the caller's active company by running VaultStore queries,
 * each public call inside a database transaction of its own. The gold and cash balances are cut
 * out of the full balance sheet, so their figures are formed in one place. A year becomes a span
 * of days before it reaches the store, and a trend first asks the store for its first local day.
 * Setting the opening balances is the one write: it reverses the live opening entries, posts a new
 * one through the transaction ledger and announces the change, in that order.
 */
#include "vault/service.hpp"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <algorithm>
#include <charconv>

#include "events/events.hpp"
#include "transactions/store.hpp"
#include "vault/errors.hpp"
#include "vault/store.hpp"

namespace brenvika::vault {

namespace {

using http::ApiError;
using http::Json;

// Half-open span: 2025 gives 2025-01-01 to 2026-01-01, so 31 December counts and the next New
// Year's Day does not.
Period year_period(int year) {
    return {fmt::format("{}-01-01", year), fmt::format("{}-01-01", year + 1)};
}

}  // namespace

std::optional<int> parse_year(const std::string& text) {
    int year = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), year);
    // from_chars stops at the first character that is no digit, so the end pointer must reach the
    // end of the text: "2025a" stops after 2025 and is refused. The empty test stands before
    // front(), which is undefined on an empty string.
    if (text.empty() || text.front() == '-' || r.ec != std::errc() ||
        r.ptr != text.data() + text.size() || year < 1900 || year > 9999)
        return std::nullopt;
    return year;
}

std::string VaultService::now_utc() const {
    // PostgreSQL keeps microseconds, so finer ticks are dropped here. The closing Z fixes the text
    // as UTC whatever time zone the session has.
    const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(clock_.now());
    return fmt::format("{:%Y-%m-%dT%H:%M:%S}Z", now);
}

std::expected<Json, ApiError> VaultService::balance_sheet(const Caller& who) {
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        return VaultStore(tx).balance_sheet(who.active_company_id);
    });
}

std::expected<Json, ApiError> VaultService::gold_balance(const Caller& who) {
    auto sheet = balance_sheet(who);
    if (!sheet)
        return sheet;
    // The keys are set by the JSON in kBalanceSheet. Reading an absent key of a const JSON object
    // is undefined, so a rename there must be followed here and in cash_balance.
    const Json& g = (*sheet)["gold"];
    return Json{{"physical_pure_grams", g["physical_pure_grams"]},
                {"workshop_gold_grams", g["workshop_gold_grams"]},
                {"net_pure_grams", g["net_pure_grams"]}};
}

std::expected<Json, ApiError> VaultService::cash_balance(const Caller& who) {
    auto sheet = balance_sheet(who);
    if (!sheet)
        return sheet;
    const Json& c = (*sheet)["cash"];
    return Json{{"balance_tl", c["balance_tl"]},
                {"net_tl", c["net_tl"]},
                {"balance_by_forex", c["balance_by_forex"]},
                {"net_by_forex", c["net_by_forex"]}};
}

std::expected<Json, ApiError> VaultService::profit_loss(const Caller& who,
                                                        std::optional<int> year) {
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        return VaultStore(tx).profit_loss(who.active_company_id,
                                          year ? year_period(*year) : Period{});
    });
}

std::expected<Json, ApiError> VaultService::yearly_summary(const Caller& who, int year) {
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        auto out = VaultStore(tx).yearly_summary(who.active_company_id, year_period(year));
        out["year"] = year;
        return out;
    });
}

std::expected<Json, ApiError> VaultService::trend(const Caller& who, const std::string& period) {
    struct Shape {
        const char* name;
        int steps;
        const char* step;
    };
    // The step counts must agree with the CASE in kTrendStart: a week goes back 6 days for 7
    // points, a month 29 days for 30, a year 11 months for 12.
    static constexpr Shape kShapes[] = {
        {"week", 7, "1 day"}, {"month", 30, "1 day"}, {"year", 12, "1 month"}};
    const auto shape = std::find_if(std::begin(kShapes), std::end(kShapes),
                                    [&](const Shape& s) { return period == s.name; });
    // Unknown names must stop here, since kTrendStart treats whatever is not year or month as a
    // week.
    if (shape == std::end(kShapes))
        return std::unexpected(errors::invalid_period());
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        VaultStore store(tx);
        const auto start = store.trend_start(who.active_company_id, now_utc(), period);
        Json points =
            store.trend(who.active_company_id, {start, std::nullopt}, shape->steps, shape->step);
        return Json{{"period", period}, {"points", std::move(points)}};
    });
}

std::expected<Json, ApiError> VaultService::opening(const Caller& who) {
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        return VaultStore(tx).opening(who.active_company_id);
    });
}

std::expected<void, ApiError> VaultService::set_opening(const Caller& who,
                                                        const OpeningForm& form) {
    return db_.transact<void>([&](pqxx::work& tx) -> std::expected<void, ApiError> {
        const auto now = now_utc();
        transactions::TransactionStore ledger(tx);
        // opening_ids locks the live entries before they are reversed. This happens even if the
        // form holds no amounts, so an empty form clears the opening balances.
        if (const auto old = VaultStore(tx).opening_ids(who.active_company_id); !old.empty())
            ledger.reverse(old, now);
        transactions::TransactionForm entry;
        entry.type = "OPENING_BALANCE";
        // The reference points into entry.lines and is good only until the next push_back, so each
        // line is filled before another is begun.
        const auto line = [&](const char* type) -> transactions::LineForm& {
            entry.lines.push_back({});
            entry.lines.back().line_type = type;
            entry.lines.back().direction = "IN";
            return entry.lines.back();
        };
        if (form.gold_grams)
            line("GOLD").pure_gold_grams = form.gold_grams;
        if (form.cash_tl)
            line("CASH").amount_tl = form.cash_tl;
        const auto base = VaultStore(tx).base_currency(who.active_company_id);
        for (const auto& [code, amount] : form.forex) {
            const bool well_formed = code.size() == 3 && std::ranges::all_of(code, [](char c) {
                                         return c >= 'A' && c <= 'Z';
                                     });
            // The base currency is refused so that the same money cannot come both as cash_tl and
            // as forex. The check runs after the reversal, so keeping the old entries depends on
            // transact undoing the work when the callback returns an error.
            if (!well_formed || code == base)
                return std::unexpected(http::errors::validation(
                    {{"Döviz kodu üç büyük harf olmalı; ana para birimi cash_tl ile verilir.",
                      "forex", "INVALID_CURRENCY"}}));
            if (!amount)
                continue;
            auto& l = line("FOREX");
            l.forex_currency = code;
            l.amount_forex = amount;
        }
        if (!entry.lines.empty())
            ledger.create(who.active_company_id, who.user_id, now, entry);
        events::invalidate(tx, who, {"Vault", "Dashboard", "Transaction"});
        return {};
    });
}

}  // namespace brenvika::vault
