// The workshops family's routes: read the query or body, call the service, shape the answer.

#include <cctype>
#include <charconv>

#include "http/body.hpp"
#include "text.hpp"
#include "workshops/errors.hpp"
#include "workshops/family.hpp"

namespace brenvika::workshops {

namespace {

using http::Access;
using http::BodyReader;
using http::Context;
using http::Json;
using http::Result;

constexpr int kWeightDigits = 5;    // below 100 000 g
constexpr int kFinenessDigits = 4;  // the service keeps it at most 1000
constexpr int kPercentDigits = 3;

// Checks the shape only: 36 characters, dashes at 8, 13, 18 and 23, hex digits of either case
// elsewhere. The routes test ids with it so that malformed text gets an error answer before the
// service is called.
bool is_uuid(std::string_view s) {
    if (s.size() != 36)
        return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // isxdigit is undefined for negative values, which a plain char can hold, hence the cast.
        if (dash ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

// An absent or malformed id gets the workshop's 404, whatever the parameter is called, so this
// fits workshop ids alone; deleteMovement checks its movement id itself.
std::expected<std::string, http::ApiError> id_param(const Context& c, const char* name) {
    const auto it = c.request.path_params.find(name);
    if (it == c.request.path_params.end() || !is_uuid(it->second))
        return std::unexpected(errors::workshop_not_found());
    return it->second;
}

// Makes blank text the same as absent: "  " gives nullopt, " ring " gives "ring".
std::optional<std::string> trimmed(std::optional<std::string> v) {
    if (!v)
        return std::nullopt;
    const auto t = text::trim(*v);
    if (t.empty())
        return std::nullopt;
    return std::string(t);
}

// A list of ids, each a UUID; absent: nullopt.
std::expected<std::optional<std::vector<std::string>>, http::ApiError> id_list(const Json& body,
                                                                               const char* field) {
    // Absent and null both give nullopt, while [] gives an empty list. read_form passes that
    // difference on to the service; read_bulk drops it.
    const auto it = body.find(field);
    if (it == body.end() || it->is_null())
        return std::nullopt;
    if (!it->is_array())
        return std::unexpected(errors::invalid(field, "WRONG_TYPE", "Liste olmalıdır."));
    std::vector<std::string> out;
    for (const auto& v : *it) {
        if (!v.is_string() || !is_uuid(v.get<std::string>()))
            return std::unexpected(errors::invalid(field, "WRONG_TYPE", "Geçersiz kimlik."));
        const auto id = v.get<std::string>();
        // A repeated id is kept once, at its first place.
        if (std::find(out.begin(), out.end(), id) == out.end())
            out.push_back(id);
    }
    return out;
}

// Reads the body twice: parse_object serves the two id lists, read_body the plain fields. The
// lists go first, so a bad list is answered before a bad name. Create and update share this form,
// so on an update too an omitted type, threshold or flag arrives as the default set here, and the
// service cannot tell it from one that was sent.
std::expected<WorkshopForm, http::ApiError> read_form(const Context& c) {
    auto body = http::parse_object(c.request.body);
    if (!body)
        return std::unexpected(std::move(body.error()));
    auto linked = id_list(*body, "linked_account_ids");
    if (!linked)
        return std::unexpected(std::move(linked.error()));
    auto craftsmen = id_list(*body, "craftsmen_ids");
    if (!craftsmen)
        return std::unexpected(std::move(craftsmen.error()));
    auto form = http::read_body(c.request.body, [](BodyReader& b) {
        WorkshopForm f;
        f.name = std::string(text::trim(b.text("name")));
        f.type = b.optional_text("type").value_or("CUSTOM");
        // The number stays text, as the default "3" shows, so no binary floating type rounds it on
        // the way.
        f.fire_threshold_pct =
            b.optional_number("fire_threshold_pct", kPercentDigits).value_or("3");
        f.create_account = b.optional_boolean("create_account").value_or(false);
        return f;
    });
    if (!form)
        return form;
    form->linked_account_ids = std::move(*linked);
    form->craftsmen_ids = std::move(*craftsmen);
    return form;
}

// Shared by the bulk form and the single routes. Weight and fineness left out become "0", which
// later steps cannot tell from a sent zero, while a missing quantity stays empty.
MovementForm read_movement(BodyReader& b, const char* type_field) {
    MovementForm m;
    m.movement_type = b.text(type_field);
    m.weight_grams = b.optional_number("weight_grams", kWeightDigits).value_or("0");
    m.millesimal_fineness = b.optional_number("millesimal_fineness", kFinenessDigits).value_or("0");
    m.product_name = trimmed(b.optional_text("product_name"));
    m.description = trimmed(b.optional_text("description"));
    m.notes = trimmed(b.optional_text("notes"));
    m.quantity = b.optional_integer("quantity", 0, 1000000);
    return m;
}

std::expected<BulkForm, http::ApiError> read_bulk(const Context& c) {
    auto body = http::parse_object(c.request.body);
    if (!body)
        return std::unexpected(std::move(body.error()));
    auto replaced = id_list(*body, "replaced_movement_ids");
    if (!replaced)
        return std::unexpected(std::move(replaced.error()));
    auto form = http::read_body(c.request.body, [](BodyReader& b) {
        BulkForm f;
        // The range admits week 53 for any year; whether that year has one is not checked here.
        f.week_number = static_cast<int>(b.integer("week_number", 1, 53));
        f.week_year = static_cast<int>(b.integer("week_year", 2000, 9999));
        f.from_notification = b.optional_boolean("from_notification").value_or(false);
        f.for_next_week = b.optional_boolean("for_next_week").value_or(false);
        f.movements =
            b.objects("movements", [](BodyReader& m) { return read_movement(m, "movement_type"); });
        return f;
    });
    if (!form)
        return form;
    form->replaced_movement_ids = replaced->value_or(std::vector<std::string>{});
    return form;
}

// The fallback is returned without a range check, so a caller can choose one outside min to max as
// a mark for absent, as listMovements does with 0. The text must be a number from end to end:
// "12x" stops from_chars early, and an empty or overflowing text sets its error code.
std::expected<long long, http::ApiError> query_number(const Context& c, const char* name,
                                                      long long fallback, long long min,
                                                      long long max) {
    const auto v = c.request.query_value(name);
    if (!v)
        return fallback;
    long long n = -1;
    const auto r = std::from_chars(v->data(), v->data() + v->size(), n);
    if (r.ec != std::errc() || r.ptr != v->data() + v->size() || n < min || n > max)
        return std::unexpected(errors::invalid(name, "OUT_OF_RANGE", "Geçersiz sayı."));
    return n;
}

// Turns a service call without a result into an empty JSON object, or passes its error on.
Result answer_void(std::expected<void, http::ApiError> done) {
    if (!done)
        return std::unexpected(std::move(done.error()));
    return http::ok(Json::object());
}

}  // namespace

std::vector<db::Statement> WorkshopFamily::statements() const {
    const auto s = WorkshopStore::statements();
    return {s.begin(), s.end()};
}

// Reading needs a signed-in user, managing workshops an owner, and booking or deleting movements
// the workshop_work access. The handlers keep `this`, so the family must outlive their use by the
// router.
void WorkshopFamily::add_routes(http::Router& router) {
    const auto readers = Access::signed_in();
    const auto owner = Access::roles({Role::owner});
    const auto work = Access::workshop_work();

    router.implement("listWorkshops", readers, [this](const Context& c) -> Result {
        const auto v = c.request.query_value("include_inactive");
        // Only the exact words count: "1" or "True" is an error, and an absent value means false.
        if (v && *v != "true" && *v != "false")
            return std::unexpected(
                errors::invalid("include_inactive", "INVALID_VALUE", "true ya da false olmalı."));
        return http::answer(service_.list(c.who(), v && *v == "true"));
    });
    router.implement("getWorkshop", readers, [this](const Context& c) -> Result {
        auto id = id_param(c, "id");
        if (!id)
            return std::unexpected(std::move(id.error()));
        return http::answer(service_.get(c.who(), *id));
    });
    router.implement("createWorkshop", owner, [this](const Context& c) -> Result {
        auto form = read_form(c);
        if (!form)
            return std::unexpected(std::move(form.error()));
        auto made = service_.create(c.who(), *form);
        if (!made)
            return std::unexpected(std::move(made.error()));
        return http::ok(std::move(*made), 201);
    });
    router.implement("updateWorkshop", owner, [this](const Context& c) -> Result {
        auto id = id_param(c, "id");
        if (!id)
            return std::unexpected(std::move(id.error()));
        auto form = read_form(c);
        if (!form)
            return std::unexpected(std::move(form.error()));
        return http::answer(service_.update(c.who(), *id, *form));
    });
    router.implement("deactivateWorkshop", owner, [this](const Context& c) -> Result {
        auto id = id_param(c, "id");
        if (!id)
            return std::unexpected(std::move(id.error()));
        return answer_void(service_.set_active(c.who(), *id, false));
    });
    router.implement("reactivateWorkshop", owner, [this](const Context& c) -> Result {
        auto id = id_param(c, "id");
        if (!id)
            return std::unexpected(std::move(id.error()));
        return answer_void(service_.set_active(c.who(), *id, true));
    });
    router.implement("deleteWorkshop", owner, [this](const Context& c) -> Result {
        auto id = id_param(c, "id");
        if (!id)
            return std::unexpected(std::move(id.error()));
        return answer_void(service_.remove(c.who(), *id));
    });
    router.implement("getWeeklyBalances", readers, [this](const Context& c) -> Result {
        auto id = id_param(c, "id");
        if (!id)
            return std::unexpected(std::move(id.error()));
        return http::answer(service_.weekly_balances(c.who(), *id));
    });
    router.implement("listMovements", readers, [this](const Context& c) -> Result {
        auto id = id_param(c, "workshop_id");
        if (!id)
            return std::unexpected(std::move(id.error()));
        // Zero marks an absent week or year below, which works because 0 lies outside both
        // accepted ranges. With neither given the service gets no week; with only week_number=12
        // the year is still 0 and the answer names week_year as missing.
        const bool has_week = c.request.query_value("week_number").has_value() ||
                              c.request.query_value("week_year").has_value();
        const auto week = query_number(c, "week_number", 0, 1, 53);
        const auto year = query_number(c, "week_year", 0, 2000, 9999);
        const auto limit = query_number(c, "limit", 200, 1, 1000);
        const auto offset = query_number(c, "offset", 0, 0, 1'000'000'000);
        // All four must be checked before their values are used, since dereferencing an expected
        // that holds an error is undefined. The first failure in this order is the one answered.
        for (const auto* e : {&week, &year, &limit, &offset})
            if (!*e)
                return std::unexpected(e->error());
        if (has_week && (*week == 0 || *year == 0))
            return std::unexpected(errors::invalid(*week == 0 ? "week_number" : "week_year",
                                                   "MISSING", "Hafta ve yıl birlikte verilmeli."));
        std::optional<int> y, w;
        if (has_week) {
            y = static_cast<int>(*year);
            w = static_cast<int>(*week);
        }
        return http::answer(service_.movements(c.who(), *id, y, w, *limit, *offset));
    });
    router.implement("bulkRecordMovements", work, [this](const Context& c) -> Result {
        auto id = id_param(c, "workshop_id");
        if (!id)
            return std::unexpected(std::move(id.error()));
        auto form = read_bulk(c);
        if (!form)
            return std::unexpected(std::move(form.error()));
        auto done = service_.record(c.who(), *id, *form);
        if (!done)
            return std::unexpected(std::move(done.error()));
        return http::ok(std::move(*done), 201);
    });

    // One movement, booked to the week it names or else the current week; giving is a deposit,
    // receiving an output unless the body names scrap.
    const auto single = [this](const Context& c, const char* fixed) -> Result {
        auto id = id_param(c, "workshop_id");
        if (!id)
            return std::unexpected(std::move(id.error()));
        auto form = http::read_body(c.request.body, [&](BodyReader& b) {
            BulkForm f;
            MovementForm m = read_movement(b, "movement_type");
            // recordMovement passes nullptr for `fixed`, and assigning a null pointer to a
            // std::string is undefined, so the null test guards the assignment.
            if (fixed != nullptr && m.movement_type.empty())
                m.movement_type = fixed;
            f.movements.push_back(std::move(m));
            f.week_number = static_cast<int>(b.optional_integer("week_number", 1, 53).value_or(0));
            f.week_year = static_cast<int>(b.optional_integer("week_year", 2000, 9999).value_or(0));
            return f;
        });
        if (!form)
            return std::unexpected(std::move(form.error()));
        // Half a week is treated as none: week 12 without a year drops the 12, and both values
        // come from current_week.
        if (form->week_number == 0 || form->week_year == 0) {
            const auto now = service_.current_week(c.who());
            if (!now)
                return std::unexpected(now.error());
            // current_week gives the year first and the week second.
            form->week_year = now->first;
            form->week_number = now->second;
        }
        auto done = service_.record(c.who(), *id, *form);
        if (!done)
            return std::unexpected(std::move(done.error()));
        // The booking goes through the same record call as the bulk route, with a single movement,
        // so the answer is the first entry of its movements.
        return http::ok((*done)["movements"][0], 201);
    };
    // `single` is captured by copy because it is a local of add_routes and the handlers run after
    // that has returned.
    router.implement("giveGold", work, [single](const Context& c) { return single(c, "DEPOSIT"); });
    router.implement("receiveGold", work,
                     [single](const Context& c) { return single(c, "OUTPUT"); });
    router.implement("recordMovement", work,
                     [single](const Context& c) { return single(c, nullptr); });

    router.implement("deleteMovement", work, [this](const Context& c) -> Result {
        auto id = id_param(c, "workshop_id");
        if (!id)
            return std::unexpected(std::move(id.error()));
        const auto movement = c.path_param("movement_id");
        // id_param would answer that the workshop is missing, so the movement id is tested here
        // with its own error.
        if (!is_uuid(movement))
            return std::unexpected(errors::movement_not_found());
        return answer_void(service_.delete_movement(c.who(), *id, movement));
    });

    router.implement("listUsers", readers,
                     [this](const Context& c) { return http::answer(service_.users(c.who())); });
}

}  // namespace brenvika::workshops
