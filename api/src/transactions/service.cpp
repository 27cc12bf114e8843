/*
 * Takes a ledger request from form to answer: it checks the fields, runs the reads and writes
 * through TransactionStore inside one transact call, and returns JSON or an ApiError. Writing
 * requests check first, then insert, then announce the change and read the records back from the
 * same database transaction, so the answer carries what the database computed. Field errors name
 * the faulty field by its path in the request. Bulk saves go entry by entry, so a late fault is
 * met after earlier entries were already written, and the promise of all or nothing rests on
 * transact undoing them when the lambda returns an error.
 */
#include "transactions/service.hpp"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>

#include "events/events.hpp"
#include "text.hpp"
#include "transactions/bulk.hpp"
#include "transactions/errors.hpp"

namespace brenvika::transactions {

namespace {

using http::ApiError;
using http::Json;

// An absent value counts as not allowed, so a caller with a field that may be missing tests for
// presence first, as bad_lines does for labor_type.
bool one_of(const std::optional<std::string>& value, std::initializer_list<const char*> allowed) {
    return value &&
           std::any_of(allowed.begin(), allowed.end(), [&](const char* a) { return *value == a; });
}

// Reports the first fault it meets, line by line. The line type has to be checked before the rest,
// because the last branch below takes whatever is neither GOLD nor CASH for FOREX.
std::optional<ApiError> bad_lines(const TransactionForm& form, const std::string& prefix) {
    if (form.lines.empty())
        return errors::invalid_transaction(prefix + "lines", "En az bir kalem gerekli.");
    for (std::size_t i = 0; i < form.lines.size(); ++i) {
        const auto& l = form.lines[i];
        // The index counts from zero: prefix "transactions[2]." and the first line give
        // "transactions[2].lines[0].".
        const std::string at = fmt::format("{}lines[{}].", prefix, i);
        if (!one_of(l.line_type, {"GOLD", "CASH", "FOREX"}))
            return errors::invalid_transaction(at + "line_type",
                                               "Kalem tipi GOLD, CASH ya da FOREX olmalı.");
        if (!one_of(l.direction, {"IN", "OUT"}))
            return errors::invalid_transaction(at + "direction", "Yön IN ya da OUT olmalı.");
        if (l.labor_type && !one_of(l.labor_type, {"cm", "mm"}))
            return errors::invalid_transaction(at + "labor_type",
                                               "İşçilik tipi cm ya da mm olmalı.");
        if (l.line_type == "GOLD") {
            // One of the two is enough. When just the weight is given, the insert derives the fine
            // gold from weight and fineness.
            if (!l.weight_grams && !l.pure_gold_grams)
                return errors::invalid_transaction(at + "weight_grams",
                                                   "Altın kalemine ağırlık gerekli.");
            if (l.millesimal_fineness) {
                // The number serves the range check alone; the text itself goes on to the
                // database, so no decimal is rounded by the double. Text that holds no number
                // reads as 0 and is refused with it, while 1000 is accepted.
                const double m = std::strtod(l.millesimal_fineness->c_str(), nullptr);
                if (m <= 0 || m > 1000)
                    return errors::invalid_transaction(at + "millesimal_fineness",
                                                       "Milyem 0–1000 arasında olmalı.");
            }
        } else if (l.line_type == "CASH") {
            if (!l.amount_tl)
                return errors::invalid_transaction(at + "amount_tl",
                                                   "Nakit kalemine tutar gerekli.");
        } else {
            // Compares with 'A' and 'Z' directly, so the result does not hang on a locale: "USD"
            // passes, "usd" and "EURO" do not.
            const bool code = l.forex_currency && l.forex_currency->size() == 3 &&
                              std::all_of(l.forex_currency->begin(), l.forex_currency->end(),
                                          [](char c) { return c >= 'A' && c <= 'Z'; });
            if (!code)
                return errors::invalid_transaction(at + "forex_currency",
                                                   "Döviz kodu üç büyük harf olmalı.");
            if (!l.amount_forex)
                return errors::invalid_transaction(at + "amount_forex",
                                                   "Döviz kalemine tutar gerekli.");
        }
    }
    return std::nullopt;
}

// What a ledger change makes stale in the other sessions of the company.
void changed(pqxx::work& tx, const Caller& who) {
    // Gets the open transaction, so the notice is raised within the same unit of work as the
    // ledger rows it speaks of.
    events::invalidate(tx, who,
                       {"Transaction", "Account", "AccountSummary", "Vault", "Dashboard", "Report",
                        "SubCompany", "LaborRate", "ProductKind"});
}

}  // namespace

// Cuts the clock to microseconds, the resolution of timestamptz, so that the stored instant equals
// the text sent. Callers that write several rows take it once and pass it on, which gives those
// rows one common instant.
std::string TransactionService::now_utc() const {
    const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(clock_.now());
    return fmt::format("{:%Y-%m-%dT%H:%M:%S}Z", now);
}

std::expected<Json, ApiError> TransactionService::lookups(const Caller& who) {
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        return TransactionStore(tx).lookups(who.active_company_id);
    });
}

std::expected<void, ApiError> TransactionService::update_type_meta(const Caller& who,
                                                                   const std::string& type_id,
                                                                   const TypeMeta& meta) {
    return db_.transact<void>([&](pqxx::work& tx) -> std::expected<void, ApiError> {
        // False means that no transaction type has this id. Fields left out of the form keep the
        // value stored before.
        if (!TransactionStore(tx).update_type_meta(who.active_company_id, type_id, meta.color_key,
                                                   meta.icon, meta.is_active))
            return std::unexpected(errors::type_not_found());
        events::invalidate(tx, who, {"Lookup"});
        return {};
    });
}

namespace {

// A misspelt code in a filter would just match nothing and look like an empty ledger, so it is
// refused under the name of its field. The check reads type_lists while the store reads q.filter;
// whoever builds a ListQuery has to fill both from the same request.
std::optional<ApiError> unknown_types(TransactionStore& store, const ListQuery& q) {
    // Spares the query for the known codes when the request filters by no type.
    if (q.type_lists.empty())
        return std::nullopt;
    const auto known = store.type_codes();
    for (const auto& [field, codes] : q.type_lists) {
        for (const auto& c : codes) {
            if (std::find(known.begin(), known.end(), c) == known.end())
                return errors::unknown_type(field, c);
        }
    }
    return std::nullopt;
}

}  // namespace

std::expected<Json, ApiError> TransactionService::list(const Caller& who, const ListQuery& q) {
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        TransactionStore store(tx);
        if (auto bad = unknown_types(store, q))
            return std::unexpected(std::move(*bad));
        Json data = store.page(who.active_company_id, q.filter, q.limit, q.offset);
        // The key stays in each record with an empty array, so clients find the same shape whether
        // or not they asked for the children.
        if (!q.include_children) {
            for (auto& record : data)
                record["children"] = Json::array();
        }
        Json meta{{"limit", q.limit}, {"offset", q.offset}};
        // A later page may carry the total the first one told; counting again is the slow part.
        meta["total"] =
            q.known_total ? *q.known_total : store.count(who.active_company_id, q.filter);
        // A starting balance makes sense for one account only, hence account_id and not the
        // account_ids list. The test for an empty page also guards front(), which must not be
        // called on an empty array; as the page is sorted newest first, front() is its newest
        // transaction.
        if (q.filter.account_id && !data.empty()) {
            // The balance at the top of the page, after its newest transaction: a receipt walks
            // down from it to the row it prints.
            if (auto before = store.balance_at_top(*q.filter.account_id, data.front()["id"]))
                meta["balance_before_page"] = std::move(*before);
        }
        return Json{{"data", std::move(data)}, {"meta", std::move(meta)}};
    });
}

// Sums over the whole filter; limit, offset and known_total have no effect here.
std::expected<Json, ApiError> TransactionService::totals(const Caller& who, const ListQuery& q) {
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        TransactionStore store(tx);
        if (auto bad = unknown_types(store, q))
            return std::unexpected(std::move(*bad));
        return store.totals(who.active_company_id, q.filter);
    });
}

std::expected<Json, ApiError> TransactionService::get(const Caller& who, const std::string& id) {
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        // The lookup covers live transactions of the caller's company, so a deleted one and one of
        // another company both end as not found. remove tells the deleted case apart.
        auto found = TransactionStore(tx).find(who.active_company_id, id);
        if (!found)
            return std::unexpected(errors::transaction_not_found());
        return std::move(*found);
    });
}

// Both forms are checked in full before the first insert. The main transaction is written first,
// then the linked expense, and the link last because it needs both ids.
std::expected<Json, ApiError> TransactionService::create(const Caller& who,
                                                         const NewTransaction& form) {
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        TransactionStore store(tx);
        const auto known = store.type_codes();
        const auto is_known = [&](const std::string& c) {
            return std::find(known.begin(), known.end(), c) != known.end();
        };
        // Labour accruals are made only as the children of a gold line.
        if (!is_known(form.main.type) || form.main.type == "LABOR_ACCRUAL")
            return std::unexpected(errors::unknown_type("type", form.main.type));
        // The empty prefix makes the paths start at the form itself, as in "lines[0].direction".
        if (auto bad = bad_lines(form.main, ""))
            return std::unexpected(std::move(*bad));
        if (form.linked_expense) {
            if (!one_of(form.linked_expense->type, {"EXPENSE_ENTRY", "EXPENSE_GAIN"}))
                return std::unexpected(
                    errors::unknown_type("linked_expense.type", form.linked_expense->type));
            if (auto bad = bad_lines(*form.linked_expense, "linked_expense."))
                return std::unexpected(std::move(*bad));
        }
        // A missing linked expense stands in the list as a null pointer, which the loop skips. A
        // form without an account is accepted as it is.
        for (const auto* f : {&form.main, form.linked_expense ? &*form.linked_expense : nullptr}) {
            if (f && f->account_id && !store.account_exists(who.active_company_id, *f->account_id))
                return std::unexpected(errors::account_not_found());
        }
        const auto now = now_utc();
        const auto id = store.create(who.active_company_id, who.user_id, now, form.main);
        // The link runs from the main transaction to the expense and not back. Deleting the main
        // one therefore takes the expense along, while deleting the expense leaves the main one
        // alone.
        if (form.linked_expense)
            store.link(id,
                       store.create(who.active_company_id, who.user_id, now, *form.linked_expense));
        changed(tx, who);
        return *store.find(who.active_company_id, id);
    });
}

std::expected<void, ApiError> TransactionService::remove(const Caller& who, const std::string& id) {
    return db_.transact<void>([&](pqxx::work& tx) -> std::expected<void, ApiError> {
        TransactionStore store(tx);
        const auto ids = store.deletion_set(who.active_company_id, id);
        // Looks for the id itself and not for an empty set: the query also returns live children
        // and the linked transaction, which may be there even when the named transaction is not
        // live.
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) {
            if (store.is_deleted(who.active_company_id, id))
                return std::unexpected(errors::already_deleted());
            return std::unexpected(errors::transaction_not_found());
        }
        // Runs on rows that deletion_set has locked, so two removals of the same transaction
        // cannot both reverse it.
        store.reverse(ids, now_utc());
        changed(tx, who);
        return {};
    });
}

namespace {

// Free texts of a line or a transaction; product names as the dictionary takes them.
constexpr std::size_t kMaxDescription = 1000;
// Lengths are taken with text::utf8_length and not size(), since a letter such as "ş" fills two
// bytes in UTF-8. The limits themselves still pass: 120 is accepted, 121 is refused.
constexpr std::size_t kMaxProductName = 120;

// Covers the form's own description and the texts of its lines; absent texts are skipped.
std::optional<ApiError> too_long(const TransactionForm& form, const std::string& prefix) {
    if (form.description && text::utf8_length(*form.description) > kMaxDescription)
        return errors::invalid_transaction(prefix + "description", "Açıklama çok uzun.");
    for (std::size_t i = 0; i < form.lines.size(); ++i) {
        const auto& l = form.lines[i];
        const std::string at = fmt::format("{}lines[{}].", prefix, i);
        if (l.description && text::utf8_length(*l.description) > kMaxDescription)
            return errors::invalid_transaction(at + "description", "Açıklama çok uzun.");
        if (l.product_name && text::utf8_length(*l.product_name) > kMaxProductName)
            return errors::invalid_transaction(at + "product_name", "Ürün adı çok uzun.");
    }
    return std::nullopt;
}

// Gives each line the direction its type fixes; a line that says otherwise, or a line the type
// does not take, is refused.
std::optional<ApiError> direct(TransactionForm& form, const std::string& prefix) {
    // For other types the lines keep the direction the client sent, and bad_lines judges it
    // afterwards.
    if (!fixes_directions(form.type))
        return std::nullopt;
    for (std::size_t i = 0; i < form.lines.size(); ++i) {
        auto& l = form.lines[i];
        const std::string at = fmt::format("{}lines[{}].", prefix, i);
        const auto d = line_direction(form.type, l.line_type);
        if (!d)
            return errors::invalid_transaction(at + "line_type", "Bu işlem tipi bu kalemi almaz.");
        // An empty direction is no contradiction; it is filled in below. This is why direct has to
        // run before bad_lines, which refuses a line without a direction.
        if (!l.direction.empty() && l.direction != *d)
            return errors::invalid_transaction(at + "direction", "Yön işlem tipine uymuyor.");
        l.direction = std::string(*d);
    }
    return std::nullopt;
}

}  // namespace

// Handles the entries in order, each one checked, its predecessor reversed if it names one, then
// inserted with its accruals and posted. Later entries see the effects of earlier ones, as they
// share the transaction.
std::expected<Json, ApiError> TransactionService::bulk_create(
    const Caller& who, const std::vector<BulkEntry>& entries) {
    if (entries.empty())
        return std::unexpected(
            errors::invalid_transaction("transactions", "En az bir işlem gerekli."));
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        TransactionStore store(tx);
        BulkStore bulk(tx);
        const auto known = store.type_codes();
        const auto is_known = [&](const std::string& c) {
            return std::find(known.begin(), known.end(), c) != known.end();
        };
        const auto now = now_utc();
        // Asked at most once, at the first entry meant for next week. The answer holds for the
        // rest because they share the same instant.
        std::optional<bool> saturday;
        std::vector<std::string> saved;
        for (std::size_t e = 0; e < entries.size(); ++e) {
            const std::string at = fmt::format("transactions[{}].", e);
            // A copy, because the entries are const and the steps below fill in directions,
            // accounts and parent line ids.
            BulkEntry entry = entries[e];
            auto& form = entry.form;
            if (!is_known(form.type) || form.type == "LABOR_ACCRUAL")
                return std::unexpected(errors::unknown_type(at + "type", form.type));
            if (auto bad = direct(form, at))
                return std::unexpected(std::move(*bad));
            // Only a form with no lines at all, of a type that may be empty, skips the line
            // checks; as soon as it has one line, the usual rules apply.
            if (!(form.lines.empty() && may_be_empty(form.type))) {
                if (auto bad = bad_lines(form, at))
                    return std::unexpected(std::move(*bad));
            }
            if (auto bad = too_long(form, at))
                return std::unexpected(std::move(*bad));
            if (form.account_id) {
                const auto fit =
                    bulk.account_takes(who.active_company_id, *form.account_id, form.type);
                if (!fit.exists)
                    return std::unexpected(errors::account_not_found());
                if (!fit.takes)
                    return std::unexpected(errors::type_not_allowed(at + "type", form.type));
            }
            // Each accrual names a gold line of this transaction by the client's key.
            std::vector<std::size_t> parent_line(entry.children.size());
            for (std::size_t c = 0; c < entry.children.size(); ++c) {
                auto& child = entry.children[c];
                const std::string cat = fmt::format("{}children[{}].", at, c);
                if (child.type != "LABOR_ACCRUAL")
                    return std::unexpected(errors::unknown_type(cat + "type", child.type));
                // Comparing optionals makes a child without a key equal to a line without one, so
                // the next condition tests that the key is present before it believes the match.
                const auto key = std::find(entry.line_keys.begin(), entry.line_keys.end(),
                                           child.parent_tx_line_id);
                if (!child.parent_tx_line_id || key == entry.line_keys.end() ||
                    form.lines[key - entry.line_keys.begin()].line_type != "GOLD")
                    return std::unexpected(errors::invalid_transaction(
                        cat + "parent_tx_line_id", "Bu işlemde böyle bir altın kalemi yok."));
                // line_keys runs parallel to form.lines, so the position of the key is that of the
                // line. It is kept because the line has no database id yet: a child naming the key
                // of the third line stores 2 here and takes line_ids[2] after the insert.
                parent_line[c] = static_cast<std::size_t>(key - entry.line_keys.begin());
                child.account_id = form.account_id;
                // An accrual follows its gold line, whatever direction the client sent. Done
                // before bad_lines, so that a child line sent without a direction passes.
                for (auto& l : child.lines)
                    l.direction = form.lines[parent_line[c]].direction;
                if (auto bad = bad_lines(child, cat))
                    return std::unexpected(std::move(*bad));
                if (auto bad = too_long(child, cat))
                    return std::unexpected(std::move(*bad));
            }
            if (entry.for_next_week) {
                if (!saturday)
                    saturday = bulk.is_saturday(who.active_company_id, now);
                if (!*saturday)
                    return std::unexpected(errors::next_week_closed(at + "for_next_week"));
            }
            if (entry.replace_transaction_id) {
                const auto& old = *entry.replace_transaction_id;
                // Locks the old transaction's rows: a second replace waits, then finds it gone.
                const auto ids = store.deletion_set(who.active_company_id, old);
                // If two entries replace the same transaction, the second one gets here after the
                // first has marked it deleted, and the whole request fails with already_deleted.
                if (std::find(ids.begin(), ids.end(), old) == ids.end()) {
                    if (store.is_deleted(who.active_company_id, old))
                        return std::unexpected(errors::already_deleted());
                    return std::unexpected(errors::transaction_not_found());
                }
                store.reverse(ids, now);
            }
            // Writes the header and lines without posting, since the accruals need the new line
            // ids and must be in place before post.
            const auto made = store.insert(who.active_company_id, who.user_id, now, form);
            const auto& id = made.id;
            for (std::size_t c = 0; c < entry.children.size(); ++c)
                entry.children[c].parent_tx_line_id = made.line_ids.at(parent_line[c]);
            store.insert_accruals(who.active_company_id, who.user_id, now, id, form.account_id,
                                  entry.children);
            store.post(id);
            if (entry.for_next_week)
                bulk.book_next_week(id);
            saved.push_back(id);
        }
        // Once for the whole request, after the last entry has gone through.
        changed(tx, who);
        Json out = Json::array();
        for (const auto& id : saved)
            out.push_back(*store.find(who.active_company_id, id));
        return out;
    });
}

}  // namespace brenvika::transactions
