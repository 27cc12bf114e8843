/*
 * Applies the staff rules between the routes and PersonnelStore. A form is checked before a
 * transaction is opened; then each call runs its store work in one transact callback, bound to the
 * caller's active company. An empty or false store result turns into a 404, which also covers ids
 * belonging to another company. Writes call tell on the same transaction once the store has
 * confirmed the change, while reads never do.
 */
#include "personnel/service.hpp"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <charconv>
#include <chrono>

#include "events/events.hpp"
#include "personnel/errors.hpp"
#include "text.hpp"

namespace brenvika::personnel {

using http::ApiError;
using http::Json;

namespace {

// The decimal reader lets 0 through; an entry's amount must be above it.
bool above_zero(std::string_view decimal) {
    // Works on the text, so no rounding can turn a small amount into zero: "0.000000" has no digit
    // from 1 to 9 and fails, "0.000001" passes. The sign is not looked at, so the text must
    // already be non-negative.
    return decimal.find_first_of("123456789") != std::string_view::npos;
}

// Call this only after the store has reported success, and with the transaction that made the
// change; a request that found nothing then announces nothing.
void tell(pqxx::work& tx, const Caller& who) {
    events::invalidate(tx, who, {"Personnel"});
}

}  // namespace

// Guards the `::date` casts in the store, which would raise a database error on a bad date. The
// length and dash tests come first, so the fixed offsets below stay inside the text.
bool is_date(std::string_view s) {
    unsigned y = 0, m = 0, d = 0;
    if (s.size() != 10 || s[4] != '-' || s[7] != '-')
        return false;
    // from_chars takes no leading space or plus sign, and for an unsigned target no minus. It may
    // stop early, so the end pointer is compared too: in "2025-1a-01" the month stops after the 1
    // and is refused.
    const auto num = [&](std::size_t at, std::size_t n, unsigned& out) {
        const auto r = std::from_chars(s.data() + at, s.data() + at + n, out);
        return r.ec == std::errc() && r.ptr == s.data() + at + n;
    };
    if (!num(0, 4, y) || !num(5, 2, m) || !num(8, 2, d) || y < 1900)
        return false;
    // ok() knows month lengths and leap years: 2024-02-29 passes, 2025-02-29 does not. With the
    // test above, years run from 1900 to 9999.
    return std::chrono::year_month_day(std::chrono::year(static_cast<int>(y)),
                                       std::chrono::month(m), std::chrono::day(d))
        .ok();
}

// Expects a form whose name is already trimmed, since only an empty name is caught here. The wage
// is not checked; its format is the body reader's matter, and 0 is allowed.
std::expected<void, ApiError> check_member(const MemberForm& f) {
    if (f.name.empty())
        return std::unexpected(errors::invalid("name", "MISSING", "Ad Soyad boş olamaz."));
    // The limit is inclusive, so 200 passes and 201 does not. It counts characters rather than
    // bytes: a name of 200 "ş" takes 400 bytes in UTF-8 and still fits.
    if (text::utf8_length(f.name) > 200)
        return std::unexpected(
            errors::invalid("name", "TOO_LONG", "En fazla 200 karakter olabilir."));
    // Matched exactly, so "staff" is refused.
    if (f.role != "CRAFTSMAN" && f.role != "STAFF" && f.role != "OTHER")
        return std::unexpected(
            errors::invalid("role", "INVALID_VALUE", "Görev CRAFTSMAN, STAFF ya da OTHER olmalı."));
    if (f.phone && text::utf8_length(*f.phone) > 40)
        return std::unexpected(
            errors::invalid("phone", "TOO_LONG", "En fazla 40 karakter olabilir."));
    if (f.notes && text::utf8_length(*f.notes) > 1000)
        return std::unexpected(
            errors::invalid("notes", "TOO_LONG", "En fazla 1000 karakter olabilir."));
    return {};
}

// Reports one fault at a time in the order amount, type, date, notes. A missing date is fine,
// because both entry statements supply one.
std::expected<void, ApiError> check_entry(const EntryForm& f) {
    if (!above_zero(f.amount))
        return std::unexpected(
            errors::invalid("amount", "OUT_OF_RANGE", "Tutar sıfırdan büyük olmalı."));
    if (f.type != "ADVANCE" && f.type != "DEDUCTION")
        return std::unexpected(
            errors::invalid("type", "INVALID_VALUE", "Tür ADVANCE ya da DEDUCTION olmalı."));
    if (f.date && !is_date(*f.date))
        return std::unexpected(
            errors::invalid("date", "INVALID_VALUE", "Tarih yıl-ay-gün olmalı."));
    if (f.notes && text::utf8_length(*f.notes) > 1000)
        return std::unexpected(
            errors::invalid("notes", "TOO_LONG", "En fazla 1000 karakter olabilir."));
    return {};
}

// Microseconds are the finest step a PostgreSQL timestamptz keeps. The closing Z marks the text as
// UTC; without it the `::timestamptz` cast would read it in the session's time zone.
std::string PersonnelService::now_utc() const {
    const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(clock_.now());
    return fmt::format("{:%Y-%m-%dT%H:%M:%S}Z", now);
}

// There is no not-found case: a company without matching staff gets an empty array.
std::expected<Json, ApiError> PersonnelService::list(const Caller& who, bool active_only,
                                                     const std::optional<std::string>& search) {
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        return PersonnelStore(tx).list(who.active_company_id, active_only, search);
    });
}

std::expected<Json, ApiError> PersonnelService::get(const Caller& who, const std::string& id) {
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        auto found = PersonnelStore(tx).with_balance(who.active_company_id, id);
        if (!found)
            return std::unexpected(errors::member_not_found());
        // The store's optional has to be unwrapped to fit the expected return type; moving out of
        // it spares a copy of the JSON.
        return std::move(*found);
    });
}

// Nothing here can be missing, so the only refusal of its own is check_member's, given before any
// transaction is opened.
std::expected<Json, ApiError> PersonnelService::create(const Caller& who, const MemberForm& f) {
    if (auto ok = check_member(f); !ok)
        return std::unexpected(std::move(ok.error()));
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        auto out = PersonnelStore(tx).insert(who.active_company_id, f);
        tell(tx, who);
        return out;
    });
}

// Replaces all the form's fields, so an absent phone or note clears the stored one. The active
// flag is not part of the form and stays as it was.
std::expected<Json, ApiError> PersonnelService::update(const Caller& who, const std::string& id,
                                                       const MemberForm& f) {
    if (auto ok = check_member(f); !ok)
        return std::unexpected(std::move(ok.error()));
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        auto out = PersonnelStore(tx).replace(who.active_company_id, id, f);
        if (!out)
            return std::unexpected(errors::member_not_found());
        tell(tx, who);
        return std::move(*out);
    });
}

// Setting the state a member already has still counts as a change: the row matches, tell runs and
// the call succeeds.
std::expected<void, ApiError> PersonnelService::set_active(const Caller& who, const std::string& id,
                                                           bool active) {
    return db_.transact<void>([&](pqxx::work& tx) -> std::expected<void, ApiError> {
        if (!PersonnelStore(tx).set_active(who.active_company_id, id, active))
            return std::unexpected(errors::member_not_found());
        tell(tx, who);
        return {};
    });
}

// The salary goes to the database as given, so a caller must pass text that casts to numeric, as
// the route's decimal reader supplies.
std::expected<void, ApiError> PersonnelService::set_salary(const Caller& who, const std::string& id,
                                                           const std::string& salary) {
    return db_.transact<void>([&](pqxx::work& tx) -> std::expected<void, ApiError> {
        if (!PersonnelStore(tx).set_salary(who.active_company_id, id, salary))
            return std::unexpected(errors::member_not_found());
        tell(tx, who);
        return {};
    });
}

std::expected<Json, ApiError> PersonnelService::summary(const Caller& who) {
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        return PersonnelStore(tx).summary(who.active_company_id);
    });
}

// An unknown member gives a 404, while a known one without entries gives an empty array; the store
// keeps the two apart.
std::expected<Json, ApiError> PersonnelService::entries(const Caller& who, const std::string& id) {
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        auto out = PersonnelStore(tx).entries(who.active_company_id, id);
        if (!out)
            return std::unexpected(errors::member_not_found());
        return std::move(*out);
    });
}

std::expected<Json, ApiError> PersonnelService::add_entry(const Caller& who, const std::string& id,
                                                          const EntryForm& f) {
    if (auto ok = check_entry(f); !ok)
        return std::unexpected(std::move(ok.error()));
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        // The caller's user id is stored as the entry's creator. The current time is always sent,
        // but counts only when the form has no date.
        auto out =
            PersonnelStore(tx).add_entry(who.active_company_id, id, who.user_id, f, now_utc());
        if (!out)
            return std::unexpected(errors::member_not_found());
        tell(tx, who);
        return std::move(*out);
    });
}

std::expected<Json, ApiError> PersonnelService::update_entry(const Caller& who,
                                                             const std::string& id,
                                                             const std::string& entry_id,
                                                             const EntryForm& f) {
    if (auto ok = check_entry(f); !ok)
        return std::unexpected(std::move(ok.error()));
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        PersonnelStore store(tx);
        auto out = store.replace_entry(who.active_company_id, id, entry_id, f);
        // An empty result does not say which id failed, so a second lookup in the same transaction
        // decides. An entry that belongs to a different member of this company gives the entry's
        // 404; a member outside the company gives the member's.
        if (!out)
            return std::unexpected(store.find(who.active_company_id, id)
                                       ? errors::entry_not_found()
                                       : errors::member_not_found());
        tell(tx, who);
        return std::move(*out);
    });
}

// Deleting the same entry twice gives the entry's 404 the second time, as long as the member still
// exists. The extra lookup runs only after a failed delete.
std::expected<void, ApiError> PersonnelService::remove_entry(const Caller& who,
                                                             const std::string& id,
                                                             const std::string& entry_id) {
    return db_.transact<void>([&](pqxx::work& tx) -> std::expected<void, ApiError> {
        PersonnelStore store(tx);
        if (!store.remove_entry(who.active_company_id, id, entry_id))
            return std::unexpected(store.find(who.active_company_id, id)
                                       ? errors::entry_not_found()
                                       : errors::member_not_found());
        tell(tx, who);
        return {};
    });
}

}  // namespace brenvika::personnel
