// The transactions family's routes: read the query or body, call the service, shape the answer.

#include <charconv>

#include "http/body.hpp"
#include "transactions/bulk.hpp"
#include "transactions/errors.hpp"
#include "transactions/family.hpp"
#include "transactions/query.hpp"

namespace brenvika::transactions {

namespace {

using http::Access;
using http::BodyReader;
using http::Context;
using http::Json;
using http::Result;

// Amounts up to a trillion grams or currency units; fineness and rates likewise.
constexpr int kDigits = 12;
// Transactions of one bulk save: a wizard's rows and its fire expense, with room to spare.
constexpr std::size_t kMaxBulk = 200;

// Decimals are read through optional_decimal here and through optional_number in read_bulk_line. A
// new line field needs adding to both readers if both kinds of save are to take it.
LineForm read_line(BodyReader& b) {
    LineForm l;
    l.line_type = b.text("line_type");
    l.direction = b.text("direction");
    l.weight_grams = b.optional_decimal("weight_grams", kDigits);
    l.millesimal_fineness = b.optional_decimal("millesimal_fineness", kDigits);
    l.pure_gold_grams = b.optional_decimal("pure_gold_grams", kDigits);
    // A quantity is a whole number from 0 to 1,000,000 and is kept as text; without one the field
    // stays unset, which differs from "0".
    if (auto q = b.optional_integer("quantity", 0, 1'000'000))
        l.quantity = std::to_string(*q);
    l.labor_type = b.optional_text("labor_type");
    l.labor_rate = b.optional_decimal("labor_rate", kDigits);
    l.labor_has = b.optional_decimal("labor_has", kDigits);
    l.amount_tl = b.optional_decimal("amount_tl", kDigits);
    l.forex_currency = b.optional_text("forex_currency");
    l.amount_forex = b.optional_decimal("amount_forex", kDigits);
    l.forex_rate = b.optional_decimal("forex_rate", kDigits);
    l.product_name = b.optional_text("product_name");
    l.description = b.optional_text("description");
    return l;
}

// Serves both the main transaction and its linked expense in createTransaction, so a change here
// affects both.
TransactionForm read_form(BodyReader& b) {
    TransactionForm f;
    f.type = b.text("type");
    f.account_id = b.optional_text("account_id");
    f.description = b.optional_text("description");
    f.is_instant_conversion = b.optional_boolean("is_instant_conversion").value_or(false);
    f.instant_conversion_rate = b.optional_decimal("instant_conversion_rate", kDigits);
    f.instant_conversion_source_amount =
        b.optional_decimal("instant_conversion_source_amount", kDigits);
    f.instant_conversion_currency = b.optional_text("instant_conversion_currency");
    f.lines = b.objects("lines", read_line);
    return f;
}

// A bulk save's line: numbers only as JSON numbers; the direction only where the type fixes
// none.
LineForm read_bulk_line(BodyReader& b, std::optional<std::string>& key) {
    // The line's own "id" goes out through `key` and not into the form, as LineForm is shared with
    // the single save.
    LineForm l;
    key = b.optional_text("id");
    l.line_type = b.text("line_type");
    // An omitted direction becomes an empty string instead of an error, since line_direction can
    // supply it for the types listed in kSides.
    l.direction = b.optional_text("direction").value_or("");
    l.weight_grams = b.optional_number("weight_grams", kDigits);
    l.millesimal_fineness = b.optional_number("millesimal_fineness", kDigits);
    l.pure_gold_grams = b.optional_number("pure_gold_grams", kDigits);
    if (auto q = b.optional_integer("quantity", 0, 1'000'000))
        l.quantity = std::to_string(*q);
    l.labor_type = b.optional_text("labor_type");
    l.labor_rate = b.optional_number("labor_rate", kDigits);
    l.amount_tl = b.optional_number("amount_tl", kDigits);
    l.forex_currency = b.optional_text("forex_currency");
    l.amount_forex = b.optional_number("amount_forex", kDigits);
    l.forex_rate = b.optional_number("forex_rate", kDigits);
    l.product_name = b.optional_text("product_name");
    l.description = b.optional_text("description");
    return l;
}

// Unlike read_form, this also takes parent_tx_line_id and collects the lines' ids in `keys`, which
// the caller owns.
TransactionForm read_bulk_form(BodyReader& b, std::vector<std::optional<std::string>>& keys) {
    TransactionForm f;
    f.type = b.text("type");
    f.account_id = b.optional_text("account_id");
    f.description = b.optional_text("description");
    f.is_instant_conversion = b.optional_boolean("is_instant_conversion").value_or(false);
    f.instant_conversion_rate = b.optional_number("instant_conversion_rate", kDigits);
    f.instant_conversion_source_amount =
        b.optional_number("instant_conversion_source_amount", kDigits);
    f.instant_conversion_currency = b.optional_text("instant_conversion_currency");
    f.parent_tx_line_id = b.optional_text("parent_tx_line_id");
    f.lines = b.objects("lines", [&](BodyReader& line) {
        // The slot is added before the line is read and stays empty when no id is sent, so the
        // keys keep the order in which the lines are read. Adding one only for lines with an id
        // would shift the later keys.
        keys.emplace_back();
        return read_bulk_line(line, keys.back());
    });
    return f;
}

BulkEntry read_bulk_entry(BodyReader& b) {
    BulkEntry e;
    e.form = read_bulk_form(b, e.line_keys);
    e.children = b.objects(
        "children",
        [](BodyReader& c) {
            // Only labour accruals are children; what they say of themselves must agree.
            std::vector<std::optional<std::string>> keys;
            // The children's line ids are read into a local vector and dropped; BulkEntry keeps
            // line keys for its main form alone.
            auto f = read_bulk_form(c, keys);
            // Leaving out either field counts as agreement. A child with link_type "LABOR" and
            // is_accrual false loses its type, and an empty type matches no row of kSides and is
            // not among those that may_be_empty accepts.
            if (c.optional_text("link_type").value_or("LABOR") != "LABOR" ||
                !c.optional_boolean("is_accrual").value_or(true))
                f.type.clear();
            return f;
        },
        false);
    e.replace_transaction_id = b.optional_text("replace_transaction_id");
    // The value is read but not kept, so it changes nothing in the entry.
    b.optional_boolean("from_notification");
    e.for_next_week = b.optional_boolean("for_next_week").value_or(false);
    return e;
}

// A missing or malformed id is a 400 that names the path parameter, so the service gets only ids
// in uuid form from here.
std::expected<std::string, http::ApiError> id_param(const Context& c, const char* name = "id") {
    const auto it = c.request.path_params.find(name);
    if (it == c.request.path_params.end() || !is_uuid(it->second))
        return std::unexpected(errors::invalid_filter(name, "Geçersiz kimlik."));
    return it->second;
}

}  // namespace

// Joins the statements of both stores the family uses. A further store has to be added here as
// well, or its statements are left out of the family's list.
std::vector<db::Statement> TransactionFamily::statements() const {
    std::vector<db::Statement> out;
    for (const auto& s : TransactionStore::statements())
        out.push_back(s);
    for (const auto& s : BulkStore::statements())
        out.push_back(s);
    return out;
}

// Handlers capture `this` and use service_, so the family must stay alive, at the same address,
// for as long as the router may call them.
void TransactionFamily::add_routes(http::Router& router) {
    // Lookups, list, totals and single reads are open to anyone signed in; every route that
    // changes data asks for the owner role.
    const auto readers = Access::signed_in();
    const auto owner = Access::roles({Role::owner});

    router.implement("getLookups", readers,
                     [this](const Context& c) { return http::answer(service_.lookups(c.who())); });
    router.implement("updateTransactionTypeMeta", owner, [this](const Context& c) -> Result {
        const auto it = c.request.path_params.find("id");
        // Type ids are plain numbers, not uuids, so id_param does not fit. Nine digits reach at
        // most 999,999,999, which fits a 32-bit integer, while ten could overflow it. A bad id is
        // answered as an unknown type.
        if (it == c.request.path_params.end() || it->second.empty() || it->second.size() > 9 ||
            it->second.find_first_not_of("0123456789") != std::string::npos)
            return std::unexpected(errors::type_not_found());
        auto meta = http::read_body(c.request.body, [](BodyReader& b) {
            // The braces fill TypeMeta by position, so their order must follow its fields:
            // color_key, icon, is_active.
            return TypeMeta{b.optional_text("color_key"), b.optional_text("icon"),
                            b.optional_boolean("is_active")};
        });
        if (!meta)
            return std::unexpected(std::move(meta.error()));
        if (auto done = service_.update_type_meta(c.who(), it->second, *meta); !done)
            return std::unexpected(std::move(done.error()));
        return http::ok(Json::object());
    });
    router.implement("listTransactions", readers, [this](const Context& c) -> Result {
        // `true` has limit, offset and known_total read as well. The totals route passes `false`,
        // and there those parameters are ignored, even malformed ones.
        auto q = read_query(c.request.query, true);
        if (!q)
            return std::unexpected(std::move(q.error()));
        auto whole = service_.list(c.who(), *q);
        if (!whole)
            return std::unexpected(std::move(whole.error()));
        // The service returns one JSON object with "data" and "meta"; both parts are moved out of
        // it, so `whole` must not be used afterwards.
        return http::ok_list(std::move((*whole)["data"]), std::move((*whole)["meta"]));
    });
    router.implement("getTransactionTotals", readers, [this](const Context& c) -> Result {
        auto q = read_query(c.request.query, false);
        if (!q)
            return std::unexpected(std::move(q.error()));
        return http::answer(service_.totals(c.who(), *q));
    });
    router.implement("getTransaction", readers, [this](const Context& c) -> Result {
        auto id = id_param(c);
        if (!id)
            return std::unexpected(std::move(id.error()));
        return http::answer(service_.get(c.who(), *id));
    });
    router.implement("createTransaction", owner, [this](const Context& c) -> Result {
        auto form = http::read_body(c.request.body, [](BodyReader& b) {
            NewTransaction n;
            n.main = read_form(b);
            n.linked_expense = b.optional_object("linked_expense", read_form);
            // A linked expense without an account takes that of the main transaction, which is why
            // main is read first. If main has none either, the expense stays without one.
            if (n.linked_expense && !n.linked_expense->account_id)
                n.linked_expense->account_id = n.main.account_id;
            return n;
        });
        if (!form)
            return std::unexpected(std::move(form.error()));
        // The second pointer is null when no expense was sent, hence the test of `f` in the loop.
        // The form outlives the loop, so the pointers stay valid.
        for (const auto* f :
             {&form->main, form->linked_expense ? &*form->linked_expense : nullptr}) {
            if (f && f->account_id && !is_uuid(*f->account_id))
                return std::unexpected(errors::account_not_found());
        }
        return http::answer(service_.create(c.who(), *form), 201);
    });
    router.implement("bulkCreateTransactions", owner, [this](const Context& c) -> Result {
        auto entries = http::read_body(c.request.body, [](BodyReader& b) {
            return b.objects("transactions", read_bulk_entry);
        });
        if (!entries)
            return std::unexpected(std::move(entries.error()));
        // 200 entries pass and 201 are refused. Only top-level entries count, not their children.
        // The message spells the number out, so it has to change together with kMaxBulk.
        if (entries->size() > kMaxBulk)
            return std::unexpected(errors::invalid_transaction(
                "transactions", "Bir kayıtta en fazla 200 işlem olur."));
        // The checks run over all entries before the service is called, so a malformed id in the
        // last one stops the request before anything is saved.
        for (const auto& e : *entries) {
            if (e.form.account_id && !is_uuid(*e.form.account_id))
                return std::unexpected(errors::account_not_found());
            if (e.replace_transaction_id && !is_uuid(*e.replace_transaction_id))
                return std::unexpected(errors::transaction_not_found());
        }
        return http::answer(service_.bulk_create(c.who(), *entries), 201);
    });
    router.implement("deleteTransaction", owner, [this](const Context& c) -> Result {
        auto id = id_param(c);
        if (!id)
            return std::unexpected(std::move(id.error()));
        // A successful removal carries no value worth sending, so the answer is an empty object; a
        // failure passes the service's own error on.
        if (auto done = service_.remove(c.who(), *id); !done)
            return std::unexpected(std::move(done.error()));
        return http::ok(Json::object());
    });
}

}  // namespace brenvika::transactions
