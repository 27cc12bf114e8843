/*
 * Holds the rules for workshops and their weekly movements, between the callers and the store's
 * SQL. Each service operation runs in one transaction with a store built on it, and checks come
 * before writes. Access has two forms: operations on one workshop's content pass through reach or
 * reach_locked, while the lists hand the store a user id to filter by when the caller is a
 * craftsman. Writes register their invalidations on the same transaction as the data. The most
 * involved path is record, which validates the batch, locks the workshop, decides whether the week
 * is open, replaces and inserts rows, then notifies.
 */
#include "workshops/service.hpp"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

#include "events/events.hpp"
#include "workshops/errors.hpp"

namespace brenvika::workshops {

namespace {

using http::ApiError;
using http::Json;

// Matching is exact and case-sensitive. Keep the array size equal to the number of entries: a
// larger size would leave empty views at the end, and is_workshop_type would then accept an empty
// type.
constexpr std::array<std::string_view, 10> kTypes = {
    "CASTING",   "POLISHING", "SMELTING", "BLASTING", "GROUND_FIRE",
    "ENGRAVING", "MOLDING",   "NEEDLE",   "GILDING",  "CUSTOM"};
// FIRE_LOSS and CARRY_FORWARD are also compared as literals in record and delete_movement, so a
// rename here has to be made there too.
constexpr std::array<std::string_view, 4> kMovementTypes = {"DEPOSIT", "OUTPUT", "FIRE_LOSS",
                                                            "CARRY_FORWARD"};

// What a change to a workshop's movements makes every other session read again.
void movements_changed(pqxx::work& tx, const Caller& who) {
    events::invalidate(
        tx, who,
        {"Workshop", "Notification", "NotificationCount", "Vault", "Dashboard", "Transaction"});
}

// Roles other than craftsman pass without a look at the list. A craftsman passes only when its
// user id is in the list, so an empty list shuts out every craftsman.
bool reaches(const Caller& who, const std::vector<std::string>& craftsmen) {
    return who.role != Role::craftsman ||
           std::find(craftsmen.begin(), craftsmen.end(), who.user_id) != craftsmen.end();
}

// The same rule for a workshop already turned into JSON. The object must carry a craftsmen_ids
// array, since the const lookup does not create a missing key.
bool reaches(const Caller& who, const Json& workshop) {
    if (who.role != Role::craftsman)
        return true;
    for (const auto& c : workshop["craftsmen_ids"])
        if (c == who.user_id)
            return true;
    return false;
}

// The workshop locked for a write, when the caller may write to it.
std::expected<WorkshopState, ApiError> reach_locked(WorkshopStore& store, const Caller& who,
                                                    const std::string& id) {
    // A workshop that is absent and one the caller may not reach give the same error, so the
    // answer does not reveal that the id exists. The test for an empty state comes first because
    // the second test dereferences it.
    auto state = store.lock(who.active_company_id, id);
    if (!state || !reaches(who, state->craftsmen_ids))
        return std::unexpected(errors::workshop_not_found());
    // The explicit move is needed: *state is not a plain local name, so returning it without
    // std::move would copy the state.
    return std::move(*state);
}

// The counterpart of reach_locked for reads: it uses find instead of lock and returns the workshop
// as JSON. Callers that only need the access check drop the value.
std::expected<Json, ApiError> reach(WorkshopStore& store, const Caller& who,
                                    const std::string& id) {
    auto found = store.find(who.active_company_id, id);
    if (!found || !reaches(who, *found))
        return std::unexpected(errors::workshop_not_found());
    return std::move(*found);
}

// Checks only lists that are present and not empty, so an absent or empty list costs no query.
// Both lookups are given the caller's company. Unlike check_form, this stops at the first fault.
std::expected<void, ApiError> check_links(WorkshopStore& store, const Caller& who,
                                          const WorkshopForm& f) {
    if (f.linked_account_ids && !f.linked_account_ids->empty() &&
        !store.accounts_exist(who.active_company_id, *f.linked_account_ids))
        return std::unexpected(
            errors::invalid("linked_account_ids", "NOT_FOUND", "Cari hesap bulunamadı."));
    if (f.craftsmen_ids && !f.craftsmen_ids->empty() &&
        !store.craftsmen_exist(who.active_company_id, *f.craftsmen_ids))
        return std::unexpected(
            errors::invalid("craftsmen_ids", "NOT_FOUND", "Usta kullanıcısı bulunamadı."));
    return {};
}

// Gathers every fault before answering, so a form with a bad name and a bad type reports both at
// once.
std::expected<void, ApiError> check_form(const WorkshopForm& f) {
    std::vector<http::ErrorDetail> faults;
    // size() counts bytes, and a UTF-8 character takes up to 4 of them. With kMaxName at 200 the
    // bound is 800 bytes, so a 200-character name fits whatever letters it uses.
    if (f.name.empty() || f.name.size() > kMaxName * 4)
        faults.push_back({"Atölye adı gerekli.", "name", "INVALID_VALUE"});
    if (!is_workshop_type(f.type))
        faults.push_back({"Bilinmeyen atölye tipi.", "type", "INVALID_VALUE"});
    // strtod gives 0 for text it cannot read, so an empty threshold counts as 0 here. In record a
    // threshold of 0 switches the fire warning off.
    const double pct = std::strtod(f.fire_threshold_pct.c_str(), nullptr);
    if (pct > 100)
        faults.push_back(
            {"Fire eşiği 0 ile 100 arasında olmalı.", "fire_threshold_pct", "OUT_OF_RANGE"});
    if (!faults.empty())
        return std::unexpected(http::errors::validation(std::move(faults)));
    return {};
}

// Turns the decimal texts into JSON numbers and leaves out product_name and quantity when they are
// not set, rather than writing null.
Json brief(const MovementForm& m) {
    Json j{{"movement_type", m.movement_type},
           {"weight_grams", std::strtod(m.weight_grams.c_str(), nullptr)},
           {"millesimal_fineness", std::strtod(m.millesimal_fineness.c_str(), nullptr)}};
    if (m.product_name)
        j["product_name"] = *m.product_name;
    if (m.quantity)
        j["quantity"] = *m.quantity;
    return j;
}

}  // namespace

bool is_workshop_type(const std::string& type) {
    return std::find(kTypes.begin(), kTypes.end(), type) != kTypes.end();
}

bool is_movement_type(const std::string& type) {
    return std::find(kMovementTypes.begin(), kMovementTypes.end(), type) != kMovementTypes.end();
}

// Collects all faults of one movement and returns an empty vector when there are none. The prefix
// `at` is put before each field name, so a caller with a batch can point at the exact row.
std::vector<http::ErrorDetail> movement_faults(const MovementForm& m, const std::string& at) {
    std::vector<http::ErrorDetail> out;
    if (!is_movement_type(m.movement_type))
        out.push_back({"Bilinmeyen hareket tipi.", at + "movement_type", "INVALID_VALUE"});
    // Text without a leading number parses as 0 and is refused by the same test as a zero weight.
    if (std::strtod(m.weight_grams.c_str(), nullptr) <= 0)
        out.push_back({"Ağırlık 0'dan büyük olmalı.", at + "weight_grams", "OUT_OF_RANGE"});
    const double fineness = std::strtod(m.millesimal_fineness.c_str(), nullptr);
    // The range is open at 0 and closed at 1000: 0 is refused, 0.5 and 1000 pass, 1000.1 is
    // refused.
    if (fineness <= 0 || fineness > 1000)
        out.push_back(
            {"Milyem 0 ile 1000 arasında olmalı.", at + "millesimal_fineness", "OUT_OF_RANGE"});
    // An absent text passes. The limit is again four bytes per allowed character, so notes may
    // take 4000 bytes.
    const auto too_long = [&](const std::optional<std::string>& v, std::size_t max,
                              const char* field) {
        if (v && v->size() > max * 4)
            out.push_back({"Metin çok uzun.", at + field, "OUT_OF_RANGE"});
    };
    too_long(m.product_name, kMaxProduct, "product_name");
    too_long(m.description, kMaxDescription, "description");
    too_long(m.notes, kMaxNotes, "notes");
    return out;
}

std::string WorkshopService::now_utc() const {
    // The cast fixes the precision of the text: fmt prints the fraction of a second that the
    // duration carries, so %S yields six decimals, as in 2024-05-04T09:07:03.000250Z.
    const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(clock_.now());
    return fmt::format("{:%Y-%m-%dT%H:%M:%S}Z", now);
}

std::expected<Json, ApiError> WorkshopService::list(const Caller& who, bool include_inactive) {
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        // An empty optional means no filter. For a craftsman it holds the user's own id, which the
        // store gets as the restriction.
        const std::optional<std::string> only =
            who.role == Role::craftsman ? std::optional(who.user_id) : std::nullopt;
        return WorkshopStore(tx).list(who.active_company_id, include_inactive, only);
    });
}

std::expected<Json, ApiError> WorkshopService::get(const Caller& who, const std::string& id) {
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        WorkshopStore store(tx);
        return reach(store, who, id);
    });
}

std::expected<Json, ApiError> WorkshopService::create(const Caller& who, const WorkshopForm& in) {
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        WorkshopStore store(tx);
        // A copy, because the caller's form is const and the list of linked accounts may grow
        // below.
        WorkshopForm f = in;
        if (auto ok = check_form(f); !ok)
            return std::unexpected(std::move(ok.error()));
        // Must run before the account is inserted, so that only ids sent by the caller are looked
        // up.
        if (auto ok = check_links(store, who, f); !ok)
            return std::unexpected(std::move(ok.error()));
        if (f.create_account) {
            // The workshop's own account comes first: it is the one the screens post to.
            auto ids = f.linked_account_ids.value_or(std::vector<std::string>{});
            // With linked accounts b and c and a new account a, the list becomes a, b, c. The
            // account is inserted on the same transaction as the workshop that refers to it.
            ids.insert(ids.begin(), store.insert_account(who.active_company_id, f.name));
            f.linked_account_ids = std::move(ids);
            events::invalidate(tx, who, {"Account", "AccountSummary"});
        }
        auto made = store.insert(who.active_company_id, f);
        events::invalidate(tx, who, {"Workshop", "Dashboard"});
        return made;
    });
}

std::expected<Json, ApiError> WorkshopService::update(const Caller& who, const std::string& id,
                                                      const WorkshopForm& f) {
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        WorkshopStore store(tx);
        if (auto ok = check_form(f); !ok)
            return std::unexpected(std::move(ok.error()));
        if (auto ok = check_links(store, who, f); !ok)
            return std::unexpected(std::move(ok.error()));
        // An empty result means that no workshop of this company has the id. The links were
        // checked before that, so a bad link is reported first.
        auto done = store.update(who.active_company_id, id, f);
        if (!done)
            return std::unexpected(errors::workshop_not_found());
        events::invalidate(tx, who, {"Workshop", "Account", "AccountSummary"});
        return std::move(*done);
    });
}

std::expected<void, ApiError> WorkshopService::set_active(const Caller& who, const std::string& id,
                                                          bool active) {
    return db_.transact<void>([&](pqxx::work& tx) -> std::expected<void, ApiError> {
        // Archiving through this method with active set to false is the step that makes remove
        // possible.
        if (!WorkshopStore(tx).set_active(who.active_company_id, id, active))
            return std::unexpected(errors::workshop_not_found());
        events::invalidate(tx, who, {"Workshop", "Dashboard"});
        return {};
    });
}

std::expected<void, ApiError> WorkshopService::remove(const Caller& who, const std::string& id) {
    return db_.transact<void>([&](pqxx::work& tx) -> std::expected<void, ApiError> {
        WorkshopStore store(tx);
        // store.remove below is given no company id. This call is, so it is what ties the deletion
        // to the caller's company and must stay ahead of it.
        const auto state = store.lock(who.active_company_id, id);
        if (!state)
            return std::unexpected(errors::workshop_not_found());
        if (state->is_active)
            return std::unexpected(errors::still_active());
        store.remove(id);
        events::invalidate(tx, who, {"Workshop", "Dashboard"});
        return {};
    });
}

std::expected<Json, ApiError> WorkshopService::weekly_balances(const Caller& who,
                                                               const std::string& id) {
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        WorkshopStore store(tx);
        // Only the access check matters here; the workshop that reach loads is not used further.
        if (auto ok = reach(store, who, id); !ok)
            return std::unexpected(std::move(ok.error()));
        return store.weekly_balances(who.active_company_id, id, now_utc());
    });
}

std::expected<Json, ApiError> WorkshopService::movements(const Caller& who, const std::string& id,
                                                         std::optional<int> year,
                                                         std::optional<int> week, long long limit,
                                                         long long offset) {
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        WorkshopStore store(tx);
        // store.movements receives the workshop id without a company, so this check must come
        // first to keep the read within the caller's reach. An absent year or week is passed on as
        // it is.
        if (auto ok = reach(store, who, id); !ok)
            return std::unexpected(std::move(ok.error()));
        return store.movements(id, year, week, limit, offset);
    });
}

std::expected<std::pair<int, int>, ApiError> WorkshopService::current_week(const Caller& who) {
    return db_.transact<std::pair<int, int>>(
        [&](pqxx::work& tx) -> std::expected<std::pair<int, int>, ApiError> {
            // The 2000 and 1 stand where record passes the requested week. This method has no week
            // to ask about and reads only the current year and week from the result.
            const auto f = WorkshopStore(tx).week_facts(who.active_company_id, now_utc(), 2000, 1);
            return std::pair{f.year, f.week};
        });
}

std::expected<Json, ApiError> WorkshopService::record(const Caller& who, const std::string& id,
                                                      const BulkForm& f) {
    // The size and row checks need no database, so a malformed batch is refused before a
    // transaction opens.
    if (f.movements.empty())
        return std::unexpected(
            errors::invalid("movements", "MISSING", "En az 1 geçerli satır gerekli."));
    if (f.movements.size() > kMaxBatch)
        return std::unexpected(errors::invalid("movements", "OUT_OF_RANGE", "Çok fazla satır."));
    std::vector<http::ErrorDetail> faults;
    for (std::size_t i = 0; i < f.movements.size(); ++i) {
        // The index starts at 0: a bad weight in the third row is reported as
        // movements[2].weight_grams. Faults of all rows end up in one answer.
        auto more = movement_faults(f.movements[i], fmt::format("movements[{}].", i));
        faults.insert(faults.end(), more.begin(), more.end());
    }
    if (!faults.empty())
        return std::unexpected(http::errors::validation(std::move(faults)));

    // Taken once, so the open week, the inserted rows and the fire percentage all work from the
    // same instant, even if midnight passes meanwhile.
    const std::string now = now_utc();
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        WorkshopStore store(tx);
        // Every refusal from here on returns before the first row is removed or inserted.
        auto workshop = reach_locked(store, who, id);
        if (!workshop)
            return std::unexpected(std::move(workshop.error()));
        const auto week = store.week_facts(who.active_company_id, now, f.week_year, f.week_number);
        if (!week.exists)
            return std::unexpected(
                errors::invalid("week_number", "OUT_OF_RANGE", "Bu yılda böyle bir hafta yok."));

        // An edited movement keeps its own week; everything else goes to the current week, or
        // to the next one on a Saturday.
        bool own_week = !f.replaced_movement_ids.empty();
        // Starts true only when something is being replaced, so a plain entry never gets the
        // exemption for an edited movement.
        if (!f.replaced_movement_ids.empty()) {
            const auto replaced =
                store.lock_movements(who.active_company_id, f.replaced_movement_ids);
            // One id without a matching row refuses the whole batch, instead of replacing only
            // those that were found.
            if (replaced.size() != f.replaced_movement_ids.size())
                return std::unexpected(errors::movement_not_found());
            for (const auto& m : replaced) {
                // The lookup covers the whole company, so a movement of another workshop can turn
                // up and has to be refused here.
                if (m.workshop_id != id)
                    return std::unexpected(errors::other_workshop("replaced_movement_ids"));
                // Stays true only if all replaced movements lie in the requested week. Editing a
                // week 10 movement within week 10 is allowed later on; moving it to week 12 falls
                // back to the ordinary rule.
                own_week = own_week && m.week_year == f.week_year && m.week_number == f.week_number;
            }
        }
        // If the current week is 18, a new entry for 18 is accepted on any day, one for 19 on
        // Saturday only, and one for 17 is refused. Year and week are compared together because
        // the week after 2024 week 52 is 2025 week 1.
        const bool current = f.week_year == week.year && f.week_number == week.week;
        const bool next = f.week_year == week.next_year && f.week_number == week.next_week;
        if (!own_week && !current && !(next && week.saturday))
            return std::unexpected(errors::week_closed("week_number"));

        // remove_movements takes bare ids, so it relies on the company and workshop checks above.
        // Removing and inserting share the transaction, so other sessions do not see the week with
        // the old rows gone and the new ones missing.
        if (!f.replaced_movement_ids.empty())
            store.remove_movements(f.replaced_movement_ids);
        std::vector<std::string> ids;
        const std::string role(role_name(who.role));
        for (const auto& m : f.movements)
            ids.push_back(store.insert_movement(who.active_company_id, id, f.week_year,
                                                f.week_number, m, who.user_id, role, now));

        // Shared by both notifications below. Each copies it and adds its own fields.
        const Json where{{"navigate_to", "/workshops/" + id},
                         {"workshop_id", id},
                         {"week_number", f.week_number},
                         {"week_year", f.week_year}};
        if (!f.from_notification) {
            // A notification that names the movements without their weights: opening it shows
            // the week, it does not offer the same movements for entry a second time.
            Json payload = where;
            payload["movement_ids"] = ids;
            payload["movement_count"] = ids.size();
            payload["replaced_movement_ids"] = f.replaced_movement_ids;
            Json types = Json::array();
            // Follows the order of the inserts, so the type at a position belongs to the id at the
            // same position in movement_ids. Only the type is taken from brief.
            for (const auto& m : f.movements)
                types.push_back(brief(m)["movement_type"]);
            payload["movement_types"] = types;
            store.notify(who.active_company_id, "WORKSHOP_BULK_MOVEMENTS", "Atölye hareketleri",
                         fmt::format("{}: {} hareket kaydedildi — H{}/{}.", workshop->name,
                                     ids.size(), f.week_number, f.week_year),
                         "info", payload);
        }
        // The percentage is computed only when this batch adds a FIRE_LOSS row and the workshop
        // has a threshold above 0. This does not depend on from_notification.
        const bool scrap = std::any_of(f.movements.begin(), f.movements.end(), [](const auto& m) {
            return m.movement_type == "FIRE_LOSS";
        });
        if (scrap && workshop->fire_threshold_pct > 0) {
            // Runs after the inserts on the same transaction, so the rows just written are visible
            // to the query.
            const double pct =
                store.fire_pct(who.active_company_id, id, now, f.week_year, f.week_number);
            // Strictly greater: with a threshold of 2, exactly 2 stays quiet and 2.5 sends the
            // warning.
            if (pct > workshop->fire_threshold_pct) {
                Json payload = where;
                payload["fire_pct"] = pct;
                store.notify(
                    who.active_company_id, "FIRE_THRESHOLD_EXCEEDED", "Fire eşiği aşıldı",
                    fmt::format("{}: H{}/{} fire oranı %{:.2f} (eşik %{:.2f}).", workshop->name,
                                f.week_number, f.week_year, pct, workshop->fire_threshold_pct),
                    "warning", payload);
            }
        }
        movements_changed(tx, who);
        return Json{{"movement_ids", ids},
                    {"movements", store.movements_by_id(ids)},
                    {"week_number", f.week_number},
                    {"week_year", f.week_year}};
    });
}

std::expected<void, ApiError> WorkshopService::delete_movement(const Caller& who,
                                                               const std::string& id,
                                                               const std::string& movement_id) {
    return db_.transact<void>([&](pqxx::work& tx) -> std::expected<void, ApiError> {
        WorkshopStore store(tx);
        auto workshop = reach_locked(store, who, id);
        if (!workshop)
            return std::unexpected(std::move(workshop.error()));
        // The row is read before it is removed because the checks and the notification below need
        // its workshop, type and week.
        const auto found = store.lock_movements(who.active_company_id, {movement_id});
        if (found.empty())
            return std::unexpected(errors::movement_not_found());
        if (found[0].workshop_id != id)
            return std::unexpected(errors::other_workshop("movement_id"));
        // Carry-forward rows cannot be deleted through this method; the request is refused and
        // nothing changes.
        if (found[0].type == "CARRY_FORWARD")
            return std::unexpected(errors::carry_forward_kept());
        store.remove_movements({movement_id});
        store.notify(who.active_company_id, "WORKSHOP_MOVEMENT_DELETED", "Atölye hareketi silindi",
                     fmt::format("{}: H{}/{} haftasından bir hareket silindi.", workshop->name,
                                 found[0].week_number, found[0].week_year),
                     "info",
                     Json{{"navigate_to", "/workshops/" + id},
                          {"workshop_id", id},
                          {"movement_id", movement_id},
                          {"week_number", found[0].week_number},
                          {"week_year", found[0].week_year}});
        movements_changed(tx, who);
        return {};
    });
}

std::expected<Json, ApiError> WorkshopService::users(const Caller& who) {
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        // The same filter as in list: a craftsman's own id, or no restriction for the other roles.
        const std::optional<std::string> only =
            who.role == Role::craftsman ? std::optional(who.user_id) : std::nullopt;
        return WorkshopStore(tx).users(who.active_company_id, only);
    });
}

}  // namespace brenvika::workshops
