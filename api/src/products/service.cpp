/*
 * Answers requests about a company's product names and the labour rates of its accounts. New names
 * and rates are normalised and checked before a transaction opens; inside it, a ProductStore built
 * on that transaction reads and writes. The company is the caller's active one, and the rate
 * methods check that the account belongs to it before they touch a rate. Successful writes then
 * call events::invalidate with the same transaction. Where an error is returned, no row has been
 * changed before it.
 */
#include "products/service.hpp"

#include <cmath>
#include <cstdlib>

#include "events/events.hpp"
#include "products/errors.hpp"
#include "text.hpp"

namespace brenvika::products {

namespace {

using http::ApiError;
using http::Json;

constexpr std::size_t kMaxName = 120;

// The name as the dictionary keeps it: title case, single blanks, 1 to 120 characters.
std::expected<std::string, ApiError> product_name(const std::string& typed,
                                                  const std::string& field) {
    auto name = text::title_case(typed);
    // Measured after title casing, on the form that will be stored, and in characters rather than
    // bytes: "Ürün" counts 4 though it takes 6 bytes in UTF-8.
    const auto length = text::utf8_length(name);
    if (length == 0 || length > kMaxName)
        return std::unexpected(
            errors::invalid_field(field, "Ürün adı 1–120 karakter arasında olmalı."));
    return name;
}

// Gives the store's form of a rate, or the error of the first field that fails: name, then
// fineness, then labour type. create_rate and update_rate both use it, so they accept the same
// input.
std::expected<RateForm, ApiError> rate_form(const RateRequest& r) {
    auto name = product_name(r.product_name, "product_name");
    if (!name)
        return std::unexpected(std::move(name.error()));
    const double m = std::strtod(r.millesimal.c_str(), nullptr);
    // The store rounds to two decimals, so the test is on hundredths: 0.004 gives round(0.4) = 0
    // and is refused, as it would be kept as 0.00, while 0.01 gives 1 and passes. Text with no
    // leading number makes strtod return 0 and is refused too. The negated comparison also catches
    // NaN, which m > 1000 would let through. 1000 itself is allowed.
    if (!(std::round(m * 100) > 0) || m > 1000)
        return std::unexpected(
            errors::invalid_field("millesimal", "Milyem 0–1000 arasında olmalı."));
    if (r.labor_type != "mm" && r.labor_type != "cm")
        return std::unexpected(errors::invalid_field("labor_type", "İşçilik tipi mm ya da cm."));
    // The double served only for the range check. The text goes on as it came, so the database
    // rounds the decimal itself and not a binary approximation.
    return RateForm{std::move(*name), r.millesimal, r.labor_type, r.labor_rate};
}

}  // namespace

std::expected<Json, ApiError> ProductService::search(const Caller& who, const KindQuery& q) {
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        ProductStore store(tx);
        std::optional<std::string> key;
        // The query goes through the same two steps as a stored name, title case and then search
        // key, so the two can be compared. If nothing is left after title casing, the key stays
        // unset and the search lists all names.
        if (q.q && !text::title_case(*q.q).empty())
            key = text::search_key(text::title_case(*q.q));
        Json data = store.search(who.active_company_id, key, q.limit, q.offset);
        // The total ignores limit and offset: with 120 matches and a limit of 50, the page holds
        // at most 50 rows and total is 120.
        Json meta{{"limit", q.limit},
                  {"offset", q.offset},
                  {"total", store.count(who.active_company_id, key)}};
        return Json{{"data", std::move(data)}, {"meta", std::move(meta)}};
    });
}

std::expected<std::pair<Json, bool>, ApiError> ProductService::create(const Caller& who,
                                                                      const std::string& typed) {
    auto name = product_name(typed, "name");
    if (!name)
        return std::unexpected(std::move(name.error()));
    return db_.transact<std::pair<Json, bool>>(
        [&](pqxx::work& tx) -> std::expected<std::pair<Json, bool>, ApiError> {
            ProductStore store(tx);
            const auto key = text::search_key(*name);
            // The insert itself decides whether the name is new, with no lookup before it, so two
            // requests at the same time cannot both make the same key. Finding an existing kind
            // changes nothing and so announces nothing.
            if (auto made = store.insert(who.active_company_id, *name, key)) {
                events::invalidate(tx, who, {"ProductKind"});
                return std::pair{std::move(*made), true};
            }
            // The reply carries the name as it was first stored, which may differ in spelling from
            // the one typed now.
            return std::pair{store.find_by_key(who.active_company_id, key), false};
        });
}

std::expected<Json, ApiError> ProductService::rates(const Caller& who,
                                                    const std::string& account_id) {
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        ProductStore store(tx);
        // store.rates filters by account alone, so this check is what keeps the rates of other
        // companies out. Another company's account gets the same answer as one that does not
        // exist.
        if (!store.account_exists(who.active_company_id, account_id))
            return std::unexpected(errors::account_not_found());
        return store.rates(account_id);
    });
}

std::expected<Json, ApiError> ProductService::create_rate(const Caller& who,
                                                          const std::string& account_id,
                                                          const RateRequest& request) {
    auto form = rate_form(request);
    if (!form)
        return std::unexpected(std::move(form.error()));
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        ProductStore store(tx);
        if (!store.account_exists(who.active_company_id, account_id))
            return std::unexpected(errors::account_not_found());
        // Empty when the account already has this product at this fineness after rounding. The
        // labour type is not compared, so one product and fineness cannot have both an "mm" and a
        // "cm" rate.
        auto made = store.insert_rate(who.active_company_id, account_id, *form);
        if (!made)
            return std::unexpected(errors::rate_exists());
        // A product given a rate is one of the company's products from now on.
        store.insert(who.active_company_id, form->product_name,
                     text::search_key(form->product_name));
        // ProductKind is announced even when the name was already in the dictionary and the insert
        // above did nothing.
        events::invalidate(tx, who, {"LaborRate", "ProductKind"});
        return std::move(*made);
    });
}

std::expected<Json, ApiError> ProductService::update_rate(const Caller& who,
                                                          const std::string& account_id,
                                                          const std::string& id,
                                                          const RateRequest& request) {
    auto form = rate_form(request);
    if (!form)
        return std::unexpected(std::move(form.error()));
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        ProductStore store(tx);
        if (!store.account_exists(who.active_company_id, account_id))
            return std::unexpected(errors::account_not_found());
        // The UPDATE has no ON CONFLICT clause, so a clash must be found beforehand to be answered
        // as rate_exists. The rate being changed is left out, so saving it with the same product
        // and fineness is no clash.
        if (store.rate_taken(account_id, *form, id))
            return std::unexpected(errors::rate_exists());
        // An id that is not one of this account's passes the check above and matches no row here,
        // so the answer is "not found" and not "exists".
        auto changed = store.update_rate(account_id, id, *form);
        if (!changed)
            return std::unexpected(errors::rate_not_found());
        events::invalidate(tx, who, {"LaborRate"});
        return std::move(*changed);
    });
}

std::expected<void, ApiError> ProductService::delete_rate(const Caller& who,
                                                          const std::string& account_id,
                                                          const std::string& id) {
    return db_.transact<void>([&](pqxx::work& tx) -> std::expected<void, ApiError> {
        ProductStore store(tx);
        if (!store.account_exists(who.active_company_id, account_id))
            return std::unexpected(errors::account_not_found());
        // Deleting the same id a second time matches no row and ends here as rate_not_found.
        if (!store.delete_rate(account_id, id))
            return std::unexpected(errors::rate_not_found());
        events::invalidate(tx, who, {"LaborRate"});
        return {};
    });
}

}  // namespace brenvika::products
