// The staff family's routes: read the query or body, call the service, shape the answer.

#include <cctype>

#include "http/body.hpp"
#include "personnel/errors.hpp"
#include "personnel/family.hpp"
#include "text.hpp"

namespace brenvika::personnel {

namespace {

using http::Access;
using http::BodyReader;
using http::Context;
using http::Result;

// Wages and amounts up to a trillion, six decimals.
constexpr int kDigits = 12;

// Accepts the 36-character 8-4-4-4-12 form, with hex digits in either case. Ids that pass go on to
// `::uuid` casts in the SQL, where malformed text would raise a database error instead of a 404.
bool is_uuid(std::string_view s) {
    if (s.size() != 36)
        return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // isxdigit is undefined for negative values, which a plain char holding a non-ASCII byte
        // can be; hence the cast.
        if (dash ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

// A malformed id names nothing that exists: the same 404 as a missing one.
std::expected<std::string, http::ApiError> param(const Context& c, const char* name,
                                                 http::ApiError (*missing)()) {
    // `missing` is a plain function pointer called only on failure, so each route picks which 404
    // its parameter gives.
    const auto it = c.request.path_params.find(name);
    if (it == c.request.path_params.end() || !is_uuid(it->second))
        return std::unexpected(missing());
    return it->second;
}

// Absent and blank text both come out as nullopt, so an optional field has one empty form: a phone
// of spaces is handled as no phone.
std::optional<std::string> trimmed(std::optional<std::string> v) {
    if (!v)
        return std::nullopt;
    const auto t = text::trim(*v);
    if (t.empty())
        return std::nullopt;
    return std::string(t);
}

// A required non-negative decimal: absent counts as missing.
std::string required_decimal(BodyReader& b, std::string_view field) {
    // A value is returned even after a fault, so the reader goes on to the fields after this one;
    // the "0" only fills the gap.
    auto v = b.optional_decimal(field, kDigits);
    if (!v) {
        b.text(field);  // notes the field as missing (or of the wrong type)
        return "0";
    }
    return *v;
}

// Role goes through untrimmed, to be matched exactly by check_member. The name is trimmed first,
// so one made of spaces arrives there empty and is refused as MISSING.
std::expected<MemberForm, http::ApiError> read_member(const Context& c) {
    return http::read_body(c.request.body, [](BodyReader& b) {
        MemberForm f;
        f.name = std::string(text::trim(b.text("name")));
        f.role = b.text("role");
        f.phone = trimmed(b.optional_text("phone"));
        f.notes = trimmed(b.optional_text("notes"));
        // An absent wage reads as "0". This holds for updates too: since the update writes the
        // whole form, a body without this field sets the wage to 0.
        f.weekly_salary_try = b.optional_decimal("weekly_salary_try", kDigits).value_or("0");
        return f;
    });
}

// A blank date counts as none, which means the company's current day for a new entry and the
// stored date for an existing one. That the amount is above zero is left to check_entry.
std::expected<EntryForm, http::ApiError> read_entry(const Context& c) {
    return http::read_body(c.request.body, [](BodyReader& b) {
        EntryForm f;
        f.amount = required_decimal(b, "amount");
        f.type = b.text("type");
        f.notes = trimmed(b.optional_text("notes"));
        f.date = trimmed(b.optional_text("date"));
        return f;
    });
}

}  // namespace

// Copies the store's fixed list into the vector that the Family interface asks for.
std::vector<db::Statement> PersonnelFamily::statements() const {
    const auto s = PersonnelStore::statements();
    return {s.begin(), s.end()};
}

// The handlers capture `this` and use service_, so this object must outlive the router's use of
// them. Each handler settles ids first, then the body, then calls the service: a malformed id with
// a bad body answers 404, not 400.
void PersonnelFamily::add_routes(http::Router& router) {
    // The owner and the viewer read; only the owner writes; a craftsman sees no staff.
    const auto readers = Access::roles({Role::owner, Role::viewer});
    const auto owner = Access::roles({Role::owner});
    // Handlers copy this lambda by value, because they run after add_routes has returned.
    const auto member = [](const Context& c) { return param(c, "id", errors::member_not_found); };

    router.implement("listPersonnel", readers, [this](const Context& c) -> Result {
        const auto flag = c.request.query_value("active_only");
        // Only the exact words pass: "1" or "TRUE" gives a 400. An absent flag means true, so
        // former staff are listed only on active_only=false.
        if (flag && *flag != "true" && *flag != "false")
            return std::unexpected(
                errors::invalid("active_only", "INVALID_VALUE", "true ya da false olmalı."));
        auto search = trimmed(c.request.query_value("search"));
        // PostgreSQL text cannot hold a NUL character. Such a search is dropped before it reaches
        // the query, and the list comes back without a search filter.
        if (search && search->find('\0') != std::string::npos)
            search.reset();
        return http::answer(service_.list(c.who(), !flag || *flag == "true", search));
    });
    router.implement("getPersonnelSummary", readers,
                     [this](const Context& c) { return http::answer(service_.summary(c.who())); });
    router.implement("getPersonnel", readers, [this, member](const Context& c) -> Result {
        auto id = member(c);
        if (!id)
            return std::unexpected(std::move(id.error()));
        return http::answer(service_.get(c.who(), *id));
    });
    router.implement("createPersonnel", owner, [this](const Context& c) -> Result {
        auto form = read_member(c);
        if (!form)
            return std::unexpected(std::move(form.error()));
        return http::answer(service_.create(c.who(), *form), 201);
    });
    router.implement("updatePersonnel", owner, [this, member](const Context& c) -> Result {
        auto id = member(c);
        if (!id)
            return std::unexpected(std::move(id.error()));
        auto form = read_member(c);
        if (!form)
            return std::unexpected(std::move(form.error()));
        return http::answer(service_.update(c.who(), *id, *form));
    });
    // Both operations share one handler and differ only in the flag. `active` is captured by value
    // since the loop's pair is gone when a request arrives. Repeating a call on a member already
    // in that state still answers without content.
    for (const auto& [operation, active] :
         {std::pair{"deactivatePersonnel", false}, std::pair{"reactivatePersonnel", true}}) {
        router.implement(operation, owner, [this, member, active](const Context& c) -> Result {
            auto id = member(c);
            if (!id)
                return std::unexpected(std::move(id.error()));
            return http::no_content(service_.set_active(c.who(), *id, active));
        });
    }
    router.implement("updateWeeklySalary", owner, [this, member](const Context& c) -> Result {
        auto id = member(c);
        if (!id)
            return std::unexpected(std::move(id.error()));
        // Here the wage is required, unlike in read_member, where leaving it out means 0. An
        // explicit 0 is accepted, as set_salary has no lower check.
        auto salary = http::read_body(
            c.request.body, [](BodyReader& b) { return required_decimal(b, "salary_try"); });
        if (!salary)
            return std::unexpected(std::move(salary.error()));
        return http::no_content(service_.set_salary(c.who(), *id, *salary));
    });

    router.implement("listAdvances", readers, [this, member](const Context& c) -> Result {
        auto id = member(c);
        if (!id)
            return std::unexpected(std::move(id.error()));
        return http::answer(service_.entries(c.who(), *id));
    });
    // The entry routes that write name the member `personnel_id` in the path, so the `member`
    // helper, which looks up `id`, does not fit them.
    router.implement("createAdvance", owner, [this](const Context& c) -> Result {
        auto id = param(c, "personnel_id", errors::member_not_found);
        if (!id)
            return std::unexpected(std::move(id.error()));
        auto form = read_entry(c);
        if (!form)
            return std::unexpected(std::move(form.error()));
        return http::answer(service_.add_entry(c.who(), *id, *form), 201);
    });
    router.implement("updateAdvance", owner, [this](const Context& c) -> Result {
        auto id = param(c, "personnel_id", errors::member_not_found);
        if (!id)
            return std::unexpected(std::move(id.error()));
        // The member's id is checked before the entry's, so when both are malformed the answer is
        // the member's 404.
        auto entry = param(c, "advance_id", errors::entry_not_found);
        if (!entry)
            return std::unexpected(std::move(entry.error()));
        auto form = read_entry(c);
        if (!form)
            return std::unexpected(std::move(form.error()));
        return http::answer(service_.update_entry(c.who(), *id, *entry, *form));
    });
    router.implement("deleteAdvance", owner, [this](const Context& c) -> Result {
        auto id = param(c, "personnel_id", errors::member_not_found);
        if (!id)
            return std::unexpected(std::move(id.error()));
        auto entry = param(c, "advance_id", errors::entry_not_found);
        if (!entry)
            return std::unexpected(std::move(entry.error()));
        return http::no_content(service_.remove_entry(c.who(), *id, *entry));
    });
}

}  // namespace brenvika::personnel
