/*
 * Applies the rules of the accounts. Each AccountService method does its database work in one
 * transaction, through an AccountStore built on it, and returns either a value or an error.
 * Changes to an existing account record first take its row lock, check its state, then write and
 * call events::invalidate with the kinds of data that changed. Notes and legacy figures only check
 * that the account exists in the caller's active company. That check has to come first, because
 * store calls such as add_note and set_archived take the account id without the company.
 */
#include "accounts/service.hpp"

#include <fmt/core.h>

#include "accounts/errors.hpp"
#include "events/events.hpp"
#include "http/error.hpp"
#include "text.hpp"

namespace brenvika::accounts {

using http::ApiError;
using http::Json;

namespace {

// Digits with the usual separators; a number of 7 to 15 digits (the longest any plan allows).
bool phone_ok(std::string_view p) {
    // Counts digits wherever the separators stand: "+90 212 000 00 00" has 12 and passes,
    // "123-456" has 6 and does not. Any other character, such as the "x" of an extension, refuses
    // the number at once.
    int digits = 0;
    for (const char c : p) {
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c != ' ' && c != '+' && c != '-' && c != '(' && c != ')' && c != '.')
            return false;
    }
    return digits >= 7 && digits <= 15;
}

std::string too_long(std::size_t max) {
    return fmt::format("En fazla {} karakter olabilir.", max);
}

// The company's account under a row lock, or why not.
std::expected<AccountState, ApiError> locked(AccountStore& store, const Caller& who,
                                             const std::string& id) {
    // The lock lasts until the transaction ends, so the state read here still holds when the
    // caller writes, and two requests on one account take turns. The active company is part of the
    // lookup, so an account of another company is reported as not found.
    auto state = store.lock_state(who.active_company_id, id);
    if (!state)
        return std::unexpected(errors::account_not_found());
    return *state;
}

// The lighter check, without the row lock, for notes, legacy figures and trade. Callers must stop
// on its error, because the store calls they make next pass no company id.
std::expected<void, ApiError> exists(AccountStore& store, const Caller& who,
                                     const std::string& id) {
    if (!store.find(who.active_company_id, id))
        return std::unexpected(errors::account_not_found());
    return {};
}

// The four refusals of a partner link; `current` is the link the account has now, which stays
// allowed even when that company stopped being discoverable.
std::expected<void, ApiError> check_partner(AccountStore& store, const Caller& who,
                                            const AccountForm& f,
                                            const std::optional<std::string>& id,
                                            const std::optional<std::string>& current) {
    if (!f.linked_partner_company_id)
        return {};
    const auto& partner = *f.linked_partner_company_id;
    // A caller carries two company ids, its own and the active one; neither may be the partner.
    if (partner == who.company_id || partner == who.active_company_id)
        return std::unexpected(errors::partner_self_link());
    const auto state = store.partner(who.active_company_id, partner, id);
    if (!state)
        return std::unexpected(errors::partner_not_found());
    if (state->taken)
        return std::unexpected(errors::partner_already_linked());
    // An empty current differs from every partner, so a new link needs a discoverable company,
    // while saving a form with its link unchanged passes. taken, tested before this, makes no such
    // exception.
    if (!state->discoverable && current != partner)
        return std::unexpected(errors::partner_not_discoverable());
    return {};
}

// Puts the type fault on the same list as those of form_faults, so the user gets all the field
// errors in one answer. The type can be judged only with the store, which is why it is tested here
// and not there.
std::expected<void, ApiError> check_form(AccountStore& store, const AccountForm& f) {
    auto faults = form_faults(f);
    if (!store.type_exists(f.type))
        faults.push_back({"Geçersiz cari hesap tipi.", "type", "INVALID_VALUE"});
    if (!faults.empty())
        return std::unexpected(http::errors::validation(std::move(faults)));
    return {};
}

// Runs before add_note and edit_note open a transaction. It relies on the route having trimmed the
// body, because a body of blanks is not empty to it.
std::expected<void, ApiError> check_note(const std::string& body) {
    if (body.empty())
        return std::unexpected(errors::invalid("body", "MISSING", "Not boş olamaz."));
    if (text::utf8_length(body) > kMaxNote)
        return std::unexpected(errors::invalid("body", "TOO_LONG", too_long(kMaxNote)));
    return {};
}

}  // namespace

// Collects faults instead of stopping at the first; an empty list means the form passes. It needs
// no database. Strings are expected to be trimmed already, since a name of blanks would pass here.
std::vector<http::ErrorDetail> form_faults(const AccountForm& f) {
    std::vector<http::ErrorDetail> faults;
    const auto limit = [&](const char* field, const std::optional<std::string>& v,
                           std::size_t max) {
        if (v && text::utf8_length(*v) > max)
            faults.push_back({too_long(max), field, "TOO_LONG"});
    };
    if (f.name.empty())
        faults.push_back({"Ad boş olamaz.", "name", "MISSING"});
    limit("name", f.name, kMaxName);
    limit("address", f.address, kMaxAddress);
    limit("region_code", f.region_code, kMaxShort);
    limit("code", f.code, kMaxShort);
    limit("notes", f.notes, kMaxGeneralNote);
    if (f.phone && !phone_ok(*f.phone))
        faults.push_back({"Geçersiz telefon numarası.", "phone", "INVALID_PHONE"});
    return faults;
}

std::expected<Json, ApiError> AccountService::get(const Caller& who, const std::string& id) {
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        auto found = AccountStore(tx).find(who.active_company_id, id);
        if (!found)
            return std::unexpected(errors::account_not_found());
        return std::move(*found);
    });
}

std::expected<std::pair<Json, long long>, ApiError> AccountService::list(const Caller& who,
                                                                         const AccountQuery& q) {
    using Page = std::pair<Json, long long>;
    return db_.transact<Page>([&](pqxx::work& tx) -> std::expected<Page, ApiError> {
        return AccountStore(tx).list(who.active_company_id, q);
    });
}

std::expected<Json, ApiError> AccountService::balance(const Caller& who, const std::string& id) {
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        auto found = AccountStore(tx).balance(who.active_company_id, id);
        if (!found)
            return std::unexpected(errors::account_not_found());
        return std::move(*found);
    });
}

// Form first, partner second, insert last, all in one transaction, so a refusal leaves nothing
// written. There is no row to lock yet, hence nullopt for both the account's id and its present
// link.
std::expected<Json, ApiError> AccountService::create(const Caller& who, const AccountForm& f) {
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        AccountStore store(tx);
        if (auto ok = check_form(store, f); !ok)
            return std::unexpected(std::move(ok.error()));
        if (auto ok = check_partner(store, who, f, std::nullopt, std::nullopt); !ok)
            return std::unexpected(std::move(ok.error()));
        auto made = store.insert(who.active_company_id, f);
        events::invalidate(tx, who, {"Account", "AccountSummary", "Dashboard"});
        return made;
    });
}

std::expected<Json, ApiError> AccountService::update(const Caller& who, const std::string& id,
                                                     const AccountForm& f) {
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        AccountStore store(tx);
        // Locked before anything is judged, so the system flag, the present link and the write
        // below all refer to the same state of the row.
        const auto state = locked(store, who, id);
        if (!state)
            return std::unexpected(state.error());
        if (state->is_system)
            return std::unexpected(errors::is_system());
        if (auto ok = check_form(store, f); !ok)
            return std::unexpected(std::move(ok.error()));
        // Reads the link as stored now, which check_partner needs to let an unchanged link stay.
        // *before is used without a test because locked() has already found this row, and its lock
        // keeps others from deleting it meanwhile.
        const auto before = store.find(who.active_company_id, id);
        std::optional<std::string> current;
        // is_string() keeps a null link away from get, which would throw on it; current then stays
        // empty.
        if (const auto& link = (*before)["linked_partner_company_id"]; link.is_string())
            current = link.get<std::string>();
        if (auto ok = check_partner(store, who, f, id, current); !ok)
            return std::unexpected(std::move(ok.error()));
        auto saved = store.replace(who.active_company_id, id, f);
        events::invalidate(tx, who, {"Account", "AccountSummary"});
        return std::move(*saved);
    });
}

// Toggles rather than sets, so a repeated call undoes the first. The lock makes two simultaneous
// calls flip one after the other, the second seeing the state the first left.
std::expected<void, ApiError> AccountService::archive(const Caller& who, const std::string& id) {
    return db_.transact<void>([&](pqxx::work& tx) -> std::expected<void, ApiError> {
        AccountStore store(tx);
        const auto state = locked(store, who, id);
        if (!state)
            return std::unexpected(state.error());
        if (state->is_system)
            return std::unexpected(errors::is_system());
        // Bringing an account back is always allowed; putting one away needs it settled.
        if (!state->is_archived && state->has_balance)
            return std::unexpected(errors::has_balance());
        store.set_archived(id, !state->is_archived);
        events::invalidate(tx, who, {"Account", "AccountSummary", "Dashboard"});
        return {};
    });
}

// The order of the tests decides which reason the user sees: an active account with 3 transactions
// is told to archive first, and only once archived learns that the transactions forbid deletion.
std::expected<void, ApiError> AccountService::remove(const Caller& who, const std::string& id) {
    return db_.transact<void>([&](pqxx::work& tx) -> std::expected<void, ApiError> {
        AccountStore store(tx);
        const auto state = locked(store, who, id);
        if (!state)
            return std::unexpected(state.error());
        if (state->is_system)
            return std::unexpected(errors::is_system());
        if (!state->is_archived)
            return std::unexpected(errors::not_archived());
        if (state->transactions > 0)
            return std::unexpected(errors::has_transactions(state->transactions));
        if (state->linked)
            return std::unexpected(errors::linked());
        store.remove(id);
        events::invalidate(tx, who, {"Account", "AccountSummary", "Dashboard"});
        return {};
    });
}

// The state serves only as proof that the account exists and is locked. is_system is not tested,
// so unlike update, archive and remove this also works on a system account.
std::expected<bool, ApiError> AccountService::toggle_mute(const Caller& who,
                                                          const std::string& id) {
    return db_.transact<bool>([&](pqxx::work& tx) -> std::expected<bool, ApiError> {
        AccountStore store(tx);
        if (const auto state = locked(store, who, id); !state)
            return std::unexpected(state.error());
        const bool muted = store.toggle_mute(id);
        events::invalidate(tx, who, {"Account"});
        return muted;
    });
}

std::expected<Json, ApiError> AccountService::set_general_note(
    const Caller& who, const std::string& id, const std::optional<std::string>& notes) {
    // Checked before the transaction opens, so an overlong note costs no database work. nullopt
    // skips the check and goes to the store as the new value.
    if (notes && text::utf8_length(*notes) > kMaxGeneralNote)
        return std::unexpected(errors::invalid("notes", "TOO_LONG", too_long(kMaxGeneralNote)));
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        AccountStore store(tx);
        if (const auto state = locked(store, who, id); !state)
            return std::unexpected(state.error());
        store.set_general_note(id, notes);
        events::invalidate(tx, who, {"Account"});
        // Read again in the same transaction, so the answer reflects the write just made. The
        // dereference relies on the row locked above.
        return *store.find(who.active_company_id, id);
    });
}

std::expected<Json, ApiError> AccountService::notes(const Caller& who, const std::string& id,
                                                    long long limit, long long offset) {
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        AccountStore store(tx);
        // Tells an unknown account, which is a 404, from a known one that simply has no notes.
        if (auto ok = exists(store, who, id); !ok)
            return std::unexpected(ok.error());
        return Json{{"notes", store.notes(id, limit, offset)}};
    });
}

std::expected<Json, ApiError> AccountService::add_note(const Caller& who, const std::string& id,
                                                       const std::string& body) {
    if (auto ok = check_note(body); !ok)
        return std::unexpected(ok.error());
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        AccountStore store(tx);
        if (auto ok = exists(store, who, id); !ok)
            return std::unexpected(ok.error());
        auto note = store.add_note(id, who.user_id, body);
        events::invalidate(tx, who, {"AccountNote"});
        return note;
    });
}

std::expected<Json, ApiError> AccountService::edit_note(const Caller& who, const std::string& id,
                                                        const std::string& note_id,
                                                        const std::string& body) {
    if (auto ok = check_note(body); !ok)
        return std::unexpected(ok.error());
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        AccountStore store(tx);
        if (auto ok = exists(store, who, id); !ok)
            return std::unexpected(ok.error());
        auto note = store.edit_note(id, note_id, body);
        // Returning here also skips invalidate, so no change is announced for an edit that did not
        // happen.
        if (!note)
            return std::unexpected(errors::note_not_found());
        events::invalidate(tx, who, {"AccountNote"});
        return std::move(*note);
    });
}

std::expected<void, ApiError> AccountService::remove_note(const Caller& who, const std::string& id,
                                                          const std::string& note_id) {
    return db_.transact<void>([&](pqxx::work& tx) -> std::expected<void, ApiError> {
        AccountStore store(tx);
        if (auto ok = exists(store, who, id); !ok)
            return std::unexpected(ok.error());
        // A false result means there was no such note to delete, so deleting the same note twice
        // answers note_not_found the second time.
        if (!store.remove_note(id, note_id))
            return std::unexpected(errors::note_not_found());
        events::invalidate(tx, who, {"AccountNote"});
        return {};
    });
}

// A cleared form counts as no record, and save_legacy then drops the stored one. A date or a note
// alone is enough to keep it, even when every figure is zero.
bool is_empty(const LegacyTrade& l) {
    const auto zero = [](const std::optional<std::string>& v) {
        // Looks at the text instead of parsing it: "0", "0.00" and an empty string have nothing
        // but zeros and points, so they count as zero; "0.05" has a 5 and does not.
        return !v || v->find_first_not_of("0.") == std::string::npos;
    };
    return !l.as_of_date && !l.note && zero(l.prev_labor_has_grams) && zero(l.prev_labor_tl) &&
           zero(l.prev_trade_volume_has_grams) && zero(l.prev_trade_volume_tl) &&
           zero(l.prev_tx_count);
}

std::expected<Json, ApiError> AccountService::search_companies(const Caller& who,
                                                               const std::string& q) {
    // Fewer than two characters would list every discoverable company.
    if (text::utf8_length(q) < 2)
        return Json::array();
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        return AccountStore(tx).search_companies(who.active_company_id, q);
    });
}

std::expected<Json, ApiError> AccountService::public_name(const Caller& who,
                                                          const std::string& company_id) {
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        auto found = AccountStore(tx).public_name(who.active_company_id, company_id);
        if (!found)
            return std::unexpected(errors::partner_not_found());
        return std::move(*found);
    });
}

std::expected<Json, ApiError> AccountService::legacy(const Caller& who, const std::string& id) {
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        AccountStore store(tx);
        if (auto ok = exists(store, who, id); !ok)
            return std::unexpected(ok.error());
        // Having no record is not an error: the answer is JSON null, while an unknown account has
        // already answered 404.
        return store.legacy(id).value_or(Json());
    });
}

std::expected<Json, ApiError> AccountService::save_legacy(const Caller& who, const std::string& id,
                                                          const LegacyTrade& l) {
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        AccountStore store(tx);
        if (auto ok = exists(store, who, id); !ok)
            return std::unexpected(ok.error());
        // Stays JSON null when the record is dropped, which is also what legacy() answers when
        // there is none.
        Json saved;
        if (is_empty(l))
            store.drop_legacy(id);
        else
            saved = store.save_legacy(id, l);
        events::invalidate(tx, who, {"Account", "AccountSummary"});
        return saved;
    });
}

std::expected<Json, ApiError> AccountService::top(const Caller& who, long long limit) {
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        return AccountStore(tx).top(who.active_company_id, limit);
    });
}

std::expected<Json, ApiError> AccountService::summary(const Caller& who,
                                                      const std::optional<std::string>& type) {
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        return AccountStore(tx).summary(who.active_company_id, type);
    });
}

namespace {

// "now" of the clock tests can set, in microseconds.
std::string instant(const Clock& clock) {
    // Microseconds are the precision of PostgreSQL timestamps. Whole seconds and the rest are
    // formatted apart: 1'700'000'000'000'042 gives 1'700'000'000 and 42.
    const auto us =
        std::chrono::duration_cast<std::chrono::microseconds>(clock.now().time_since_epoch())
            .count();
    auto out = text::rfc3339_utc(us / 1'000'000);
    // Position 19 is where the seconds end in "2023-11-14T22:13:20Z", so the fraction lands before
    // the Z. The zero padding matters: 42 must become ".000042", since ".42" would mean 420'000
    // microseconds.
    return out.insert(19, fmt::format(".{:06}", us % 1'000'000));
}

}  // namespace

std::expected<Json, ApiError> AccountService::risk(const Caller& who, const std::string& id) {
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        auto all = AccountStore(tx).risk(who.active_company_id, id, instant(clock_));
        // risk() gives a list for a single id too. This test must come before all[0], and an empty
        // list means that the active company has no such account.
        if (all.empty())
            return std::unexpected(errors::account_not_found());
        return std::move(all[0]);
    });
}

std::expected<Json, ApiError> AccountService::risks(const Caller& who) {
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        // nullopt in place of an id asks for the whole company. Here an empty list is a valid
        // answer, not an error.
        return AccountStore(tx).risk(who.active_company_id, std::nullopt, instant(clock_));
    });
}

std::expected<Json, ApiError> AccountService::recompute_risk(const Caller& who) {
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        // Uses the same clock as risk and risks, so with a fixed clock all three judge by the same
        // moment.
        return AccountStore(tx).risk_counts(who.active_company_id, instant(clock_));
    });
}

std::expected<Json, ApiError> AccountService::trade(const Caller& who, const std::string& id) {
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        AccountStore store(tx);
        // trade() gets only the account id, so the company check rests on this call alone.
        if (auto ok = exists(store, who, id); !ok)
            return std::unexpected(ok.error());
        return store.trade(id);
    });
}

}  // namespace brenvika::accounts
