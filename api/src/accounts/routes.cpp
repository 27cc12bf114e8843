// The accounts family's routes: read the query or body, call the service, shape the answer.

#include <algorithm>
#include <charconv>
#include <chrono>
#include <tuple>

#include "accounts/errors.hpp"
#include "accounts/family.hpp"
#include "http/body.hpp"
#include "text.hpp"

namespace brenvika::accounts {

namespace {

using http::Access;
using http::BodyReader;
using http::Context;
using http::Json;
using http::Result;

// Checks the shape alone: 36 characters, dashes at positions 8, 13, 18 and 23, hex digits of
// either case elsewhere. The routes run it on ids before they call the service, so text of another
// shape is answered with a 404 and does not reach a query.
bool is_uuid(std::string_view s) {
    if (s.size() != 36)
        return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

// A missing or malformed id gives the same 404 as an unknown account, so the client has one case
// to handle. The name is a parameter because some routes call it "accountId", and it has to match
// the route's path.
std::expected<std::string, http::ApiError> id_param(const Context& c, const char* name = "id") {
    const auto it = c.request.path_params.find(name);
    if (it == c.request.path_params.end() || !is_uuid(it->second))
        return std::unexpected(errors::account_not_found());
    return it->second;
}

// A text the form trims; an empty one is no value.
std::optional<std::string> trimmed(std::optional<std::string> v) {
    if (!v)
        return std::nullopt;
    const auto t = text::trim(*v);
    if (t.empty())
        return std::nullopt;
    return std::string(t);
}

// Turns the body into a form without judging its content: the name is trimmed but may come out
// empty, and that, the lengths and the phone are left to form_faults in the service. The type and
// the partner id are not trimmed.
std::expected<AccountForm, http::ApiError> read_form(const Context& c) {
    return http::read_body(c.request.body, [](BodyReader& b) {
        AccountForm f;
        f.name = std::string(text::trim(b.text("name")));
        f.type = b.text("type");
        f.phone = trimmed(b.optional_text("phone"));
        f.address = trimmed(b.optional_text("address"));
        f.region_code = trimmed(b.optional_text("region_code"));
        f.code = trimmed(b.optional_text("code"));
        f.notes = trimmed(b.optional_text("notes"));
        f.linked_partner_company_id = b.optional_text("linked_partner_company_id");
        // An absent flag becomes false, so the service cannot tell it from an explicit false.
        // risk_term_days stays optional instead, so there absent differs from 0.
        f.notifications_muted = b.optional_boolean("notifications_muted").value_or(false);
        f.risk_exempt = b.optional_boolean("risk_exempt").value_or(false);
        f.risk_term_days = b.optional_integer("risk_term_days", 0, 365);
        return f;
    });
}

// Adds the shape check of the partner id, so check_partner in the service gets either no id or a
// UUID. An id of the wrong shape is answered as an unknown partner, not as a field fault.
std::expected<AccountForm, http::ApiError> read_checked_form(const Context& c) {
    auto f = read_form(c);
    if (f && f->linked_partner_company_id && !is_uuid(*f->linked_partner_company_id))
        return std::unexpected(errors::partner_not_found());
    return f;
}

// Serves both note writes. A body of blanks is trimmed to empty text here and refused later by
// check_note as MISSING.
std::expected<std::string, http::ApiError> read_note_body(const Context& c) {
    return http::read_body(c.request.body,
                           [](BodyReader& b) { return std::string(text::trim(b.text("body"))); });
}

// A whole number of the query within [0, max], the fallback when absent.
std::expected<long long, http::ApiError> query_number(const Context& c, const char* name,
                                                      long long fallback, long long min,
                                                      long long max) {
    const auto v = c.request.query_value(name);
    if (!v)
        return fallback;
    long long n = -1;
    const auto r = std::from_chars(v->data(), v->data() + v->size(), n);
    // from_chars must consume the whole value: "20x" stops at the x, and an empty value or "+5"
    // gives an error code. A number too large for long long is reported through ec as well, so it
    // is refused rather than cut. The range comes last: 51 fails when max is 50.
    if (r.ec != std::errc() || r.ptr != v->data() + v->size() || n < min || n > max)
        return std::unexpected(errors::invalid(name, "OUT_OF_RANGE", "Geçersiz sayı."));
    return n;
}

// "true" or "false" from the query; nullopt when absent.
std::expected<std::optional<bool>, http::ApiError> query_flag(const Context& c, const char* name) {
    const auto v = c.request.query_value(name);
    if (!v)
        return std::nullopt;
    // Only these two spellings pass; "1", "True" and an empty value are errors, so a mistyped
    // filter does not silently widen the list.
    if (*v != "true" && *v != "false")
        return std::unexpected(errors::invalid(name, "INVALID_VALUE", "true ya da false olmalı."));
    return *v == "true";
}

// A calendar date written year-month-day.
bool is_date(std::string_view s) {
    unsigned y = 0, m = 0, d = 0;
    // The length test comes first because it makes s[4], s[7] and the fixed ranges below valid to
    // read.
    if (s.size() != 10 || s[4] != '-' || s[7] != '-')
        return false;
    // Reads exactly n digits at a position. Comparing the end pointer refuses "2024-1x-05", where
    // from_chars stops after the 1, and the unsigned target refuses a minus sign.
    const auto num = [&](std::size_t at, std::size_t n, unsigned& out) {
        const auto r = std::from_chars(s.data() + at, s.data() + at + n, out);
        return r.ec == std::errc() && r.ptr == s.data() + at + n;
    };
    if (!num(0, 4, y) || !num(5, 2, m) || !num(8, 2, d))
        return false;
    // ok() knows month lengths and leap years: 2024-02-29 passes, 2023-02-29 and 2024-13-01 do
    // not.
    return std::chrono::year_month_day(std::chrono::year(static_cast<int>(y)),
                                       std::chrono::month(m), std::chrono::day(d))
        .ok();
}

// Figures up to a trillion, six decimals.
constexpr int kDigits = 12;

// Works in two stages: the reader collects the fields, then the date and the note length are
// checked, which the service does not repeat. Figures and count are kept as decimal text, the form
// in which is_empty in the service tests them for zero. Of the two late faults only the first is
// reported.
std::expected<LegacyTrade, http::ApiError> read_legacy(const Context& c) {
    auto l = http::read_body(c.request.body, [](BodyReader& b) {
        LegacyTrade l;
        l.as_of_date = trimmed(b.optional_text("as_of_date"));
        l.prev_labor_has_grams = b.optional_decimal("prev_labor_has_grams", kDigits);
        l.prev_labor_tl = b.optional_decimal("prev_labor_tl", kDigits);
        l.prev_trade_volume_has_grams = b.optional_decimal("prev_trade_volume_has_grams", kDigits);
        l.prev_trade_volume_tl = b.optional_decimal("prev_trade_volume_tl", kDigits);
        if (auto n = b.optional_integer("prev_tx_count", 0, 1'000'000'000))
            l.prev_tx_count = std::to_string(*n);
        l.note = trimmed(b.optional_text("note"));
        return l;
    });
    if (!l)
        return l;
    if (l->as_of_date && !is_date(*l->as_of_date))
        return std::unexpected(
            errors::invalid("as_of_date", "INVALID_VALUE", "Tarih yıl-ay-gün olmalı."));
    // Counts characters, not bytes: 500 times "ş" takes 1000 bytes in UTF-8 and still fits.
    if (l->note && text::utf8_length(*l->note) > 500)
        return std::unexpected(
            errors::invalid("note", "TOO_LONG", "En fazla 500 karakter olabilir."));
    return l;
}

// Runs f only with an id of UUID shape, so a handler built on it can start with its own work. It
// reads the path parameter "id" alone; routes that use "accountId" call id_param themselves.
template <typename F>
Result with_id(const Context& c, F&& f) {
    auto id = id_param(c);
    if (!id)
        return std::unexpected(std::move(id.error()));
    return f(*id);
}

}  // namespace

std::vector<db::Statement> AccountFamily::statements() const {
    const auto s = AccountStore::statements();
    return {s.begin(), s.end()};
}

// Binds each operation name to its access rule and handler. A handler checks what input it has,
// calls service_ with the caller from c.who(), and wraps the value or error that comes back. The
// handlers capture this, so the family must live as long as the router can call them.
void AccountFamily::add_routes(http::Router& router) {
    // Everyone signed in reads; only the owner writes.
    const auto readers = Access::signed_in();
    const auto owner = Access::roles({Role::owner});

    router.implement("getAccount", readers, [this](const Context& c) {
        return with_id(
            c, [&](const std::string& id) { return http::answer(service_.get(c.who(), id)); });
    });
    router.implement("getAccountSummary", readers, [this](const Context& c) -> Result {
        auto type = c.request.query_value("type");
        // An empty type and "ALL" both mean no filter here. This has to run before the character
        // check, which "ALL" would pass as if it were an account type.
        if (type && (type->empty() || *type == "ALL"))
            type.reset();
        // A test of form only, at most 32 capitals or underscores; whether such a type exists is
        // not asked. A lower-case "all" is refused by it.
        if (type && (type->size() > 32 ||
                     type->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_") != std::string::npos))
            return std::unexpected(
                errors::invalid("type", "INVALID_VALUE", "Geçersiz cari hesap tipi."));
        return http::answer(service_.summary(c.who(), type));
    });
    router.implement("getTopCustomers", readers, [this](const Context& c) -> Result {
        auto limit = query_number(c, "limit", 5, 1, 50);
        if (!limit)
            return std::unexpected(std::move(limit.error()));
        return http::answer(service_.top(c.who(), *limit));
    });
    router.implement("listAccounts", readers, [this](const Context& c) -> Result {
        AccountQuery q;
        const auto value = [&](const char* name) { return c.request.query_value(name); };
        q.type = value("type");
        if (q.type &&
            (q.type->empty() || q.type->size() > 32 ||
             q.type->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_") != std::string::npos))
            return std::unexpected(
                errors::invalid("type", "INVALID_VALUE", "Geçersiz cari hesap tipi."));
        q.search = value("search");
        // PostgreSQL text cannot hold a zero byte, so a search with one is dropped before it
        // reaches the database, and the list comes back without a search filter.
        if (q.search && (q.search->empty() || q.search->find('\0') != std::string::npos))
            q.search.reset();
        // Pairs each query name with the member it fills; the first bad flag ends the request.
        // These three keep nullopt, which leaves the filter unset, while the two in the next loop
        // fall back to false.
        for (auto [name, target] :
             {std::pair{"is_archived", &q.is_archived}, std::pair{"has_balance", &q.has_balance},
              std::pair{"is_system", &q.is_system}}) {
            auto flag = query_flag(c, name);
            if (!flag)
                return std::unexpected(std::move(flag.error()));
            *target = *flag;
        }
        for (auto [name, target] : {std::pair{"exclude_intercompany", &q.exclude_intercompany},
                                    std::pair{"include_balance", &q.include_balance}}) {
            auto flag = query_flag(c, name);
            if (!flag)
                return std::unexpected(std::move(flag.error()));
            *target = flag->value_or(false);
        }
        // The query may hold the same name more than once, so a client can ask for both sides.
        // Values are checked one by one and kept once: payable, receivable, payable gives two
        // entries in first-seen order.
        const auto [from, to] = c.request.query.equal_range("direction");
        for (auto it = from; it != to; ++it) {
            const auto& d = it->second;
            if (d != "payable" && d != "receivable")
                return std::unexpected(errors::invalid("direction", "INVALID_VALUE",
                                                       "payable ya da receivable olmalı."));
            if (std::find(q.directions.begin(), q.directions.end(), d) == q.directions.end())
                q.directions.push_back(d);
        }
        // An empty sort_by leaves the default of AccountQuery in place. The fixed list of names
        // means that this route puts no other client text into q.sort_by.
        if (auto s = value("sort_by"); s && !s->empty()) {
            if (*s != "last_activity" && *s != "vip" && *s != "overdue" && *s != "name")
                return std::unexpected(
                    errors::invalid("sort_by", "INVALID_VALUE", "Geçersiz sıralama."));
            q.sort_by = *s;
        }
        // Without a limit (or with 0) the whole list: the feed maps every account id to a type.
        auto limit = query_number(c, "limit", 0, 0, 500);
        auto offset = query_number(c, "offset", 0, 0, 1'000'000'000);
        if (!limit)
            return std::unexpected(std::move(limit.error()));
        if (!offset)
            return std::unexpected(std::move(offset.error()));
        q.limit = *limit;
        q.offset = *offset;
        auto page = service_.list(c.who(), q);
        if (!page)
            return std::unexpected(std::move(page.error()));
        return http::ok_list(
            std::move(page->first),
            Json{{"total", page->second}, {"limit", q.limit}, {"offset", q.offset}});
    });
    router.implement("getAccountBalance", readers, [this](const Context& c) {
        return with_id(
            c, [&](const std::string& id) { return http::answer(service_.balance(c.who(), id)); });
    });
    router.implement("getAccountTradeSummary", readers, [this](const Context& c) {
        return with_id(
            c, [&](const std::string& id) { return http::answer(service_.trade(c.who(), id)); });
    });
    router.implement("getAccountRisk", readers, [this](const Context& c) {
        return with_id(
            c, [&](const std::string& id) { return http::answer(service_.risk(c.who(), id)); });
    });
    router.implement("listAccountRisk", readers,
                     [this](const Context& c) { return http::answer(service_.risks(c.who())); });
    router.implement("recomputeRisk", owner, [this](const Context& c) {
        return http::answer(service_.recompute_risk(c.who()));
    });
    router.implement("getLegacyTrade", readers, [this](const Context& c) {
        return with_id(
            c, [&](const std::string& id) { return http::answer(service_.legacy(c.who(), id)); });
    });
    router.implement("upsertLegacyTrade", owner, [this](const Context& c) -> Result {
        auto id = id_param(c, "accountId");
        if (!id)
            return std::unexpected(std::move(id.error()));
        auto legacy = read_legacy(c);
        if (!legacy)
            return std::unexpected(std::move(legacy.error()));
        return http::answer(service_.save_legacy(c.who(), *id, *legacy));
    });
    router.implement("searchCompany", readers, [this](const Context& c) -> Result {
        const auto q = c.request.query_value("q").value_or("");
        // A zero byte cannot be part of a PostgreSQL text, so nothing can match and the answer is
        // an empty array without a query.
        if (q.find('\0') != std::string::npos)
            return http::ok(Json::array());
        // Trimmed first, so the service's two-character minimum counts real text: " a " has length
        // 1 and finds nothing.
        return http::answer(service_.search_companies(c.who(), std::string(text::trim(q))));
    });
    router.implement("getPublicName", readers, [this](const Context& c) -> Result {
        const auto it = c.request.path_params.find("id");
        // This id names a company, not an account, so the route does its own check and answers
        // partner_not_found instead of going through with_id.
        if (it == c.request.path_params.end() || !is_uuid(it->second))
            return std::unexpected(errors::partner_not_found());
        return http::answer(service_.public_name(c.who(), it->second));
    });
    router.implement("createAccount", owner, [this](const Context& c) -> Result {
        auto form = read_checked_form(c);
        if (!form)
            return std::unexpected(std::move(form.error()));
        return http::answer(service_.create(c.who(), *form), 201);
    });
    router.implement("updateAccount", owner, [this](const Context& c) {
        return with_id(c, [&](const std::string& id) -> Result {
            auto form = read_checked_form(c);
            if (!form)
                return std::unexpected(std::move(form.error()));
            return http::answer(service_.update(c.who(), id, *form));
        });
    });
    // One route serves both directions: the service flips the archived state, so sending the
    // request a second time brings the account back.
    router.implement("archiveAccount", owner, [this](const Context& c) {
        return with_id(c, [&](const std::string& id) {
            return http::no_content(service_.archive(c.who(), id));
        });
    });
    router.implement("deleteAccount", owner, [this](const Context& c) {
        return with_id(c, [&](const std::string& id) {
            return http::no_content(service_.remove(c.who(), id));
        });
    });
    router.implement("toggleNotificationMute", owner, [this](const Context& c) {
        return with_id(c, [&](const std::string& id) -> Result {
            // muted is a result that holds a bool: the test below asks whether the call failed,
            // and *muted is the value to report. A plain false is a success.
            auto muted = service_.toggle_mute(c.who(), id);
            if (!muted)
                return std::unexpected(std::move(muted.error()));
            return http::ok(Json{{"notifications_muted", *muted}});
        });
    });
    router.implement("updateAccountGeneralNote", owner, [this](const Context& c) {
        return with_id(c, [&](const std::string& id) -> Result {
            // An absent or blank field reads as nullopt, which is passed on as the new value and
            // does not mean "leave unchanged".
            auto notes = http::read_body(
                c.request.body, [](BodyReader& b) { return trimmed(b.optional_text("notes")); });
            if (!notes)
                return std::unexpected(std::move(notes.error()));
            return http::answer(service_.set_general_note(c.who(), id, *notes));
        });
    });
    router.implement("listAccountNotes", readers, [this](const Context& c) {
        return with_id(c, [&](const std::string& id) -> Result {
            auto limit = query_number(c, "limit", 20, 1, 100);
            auto offset = query_number(c, "offset", 0, 0, 1'000'000'000);
            if (!limit)
                return std::unexpected(std::move(limit.error()));
            if (!offset)
                return std::unexpected(std::move(offset.error()));
            return http::answer(service_.notes(c.who(), id, *limit, *offset));
        });
    });
    router.implement("createAccountNote", owner, [this](const Context& c) -> Result {
        auto id = id_param(c, "accountId");
        if (!id)
            return std::unexpected(std::move(id.error()));
        auto body = read_note_body(c);
        if (!body)
            return std::unexpected(std::move(body.error()));
        return http::answer(service_.add_note(c.who(), *id, *body), 201);
    });
    router.implement("updateAccountNote", owner, [this](const Context& c) -> Result {
        auto id = id_param(c, "accountId");
        if (!id)
            return std::unexpected(std::move(id.error()));
        // The two ids have their own errors: a bad accountId has answered account_not_found above,
        // a bad noteId answers note_not_found.
        const auto note = c.request.path_params.find("noteId");
        if (note == c.request.path_params.end() || !is_uuid(note->second))
            return std::unexpected(errors::note_not_found());
        auto body = read_note_body(c);
        if (!body)
            return std::unexpected(std::move(body.error()));
        return http::answer(service_.edit_note(c.who(), *id, note->second, *body));
    });
    router.implement("deleteAccountNote", owner, [this](const Context& c) -> Result {
        auto id = id_param(c, "accountId");
        if (!id)
            return std::unexpected(std::move(id.error()));
        const auto note = c.request.path_params.find("noteId");
        if (note == c.request.path_params.end() || !is_uuid(note->second))
            return std::unexpected(errors::note_not_found());
        return http::no_content(service_.remove_note(c.who(), *id, note->second));
    });
}

}  // namespace brenvika::accounts
