/*
 * Turns the query string of the list and the totals into a ListQuery, stopping at the first bad
 * value with an error that names its parameter. Each check works on the text itself, and most
 * values are then stored as text, lists through pg_array. An absent parameter and an empty one
 * count the same and leave the field at its default. The paging numbers are read last, and only
 * when the caller asks for them.
 */
#include "transactions/query.hpp"

#include <charconv>
#include <chrono>
#include <tuple>

#include <fmt/format.h>

#include "transactions/errors.hpp"

namespace brenvika::transactions {

namespace {

using http::ApiError;

constexpr long long kMaxLimit = 500;

// Empty pieces are dropped: "A,,B" gives "A" and "B", and "," gives an empty list. Taking the
// smaller of find's result and the size turns npos into the end of the text, so the last piece
// needs no case of its own and the next start, size + 1, ends the loop.
std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto end = std::min(text.find(',', start), text.size());
        if (end > start)
            out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// The ranges are spelled out so that the result does not depend on the locale. Lower case, blanks,
// quotes and braces are all refused.
bool is_code(std::string_view text) {
    return !text.empty() && text.size() <= 64 && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || c == '_' || (c >= '0' && c <= '9');
    });
}

bool is_date(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    int y = 0;
    unsigned m = 0;
    unsigned d = 0;
    const auto num = [&](std::size_t at, std::size_t len, auto& out) {
        // Both tests are needed: from_chars succeeds on "1-" after reading just the "1", and only
        // the end pointer shows that a character was left over.
        const auto r = std::from_chars(text.data() + at, text.data() + at + len, out);
        return r.ec == std::errc() && r.ptr == text.data() + at + len;
    };
    if (!num(0, 4, y) || !num(5, 2, m) || !num(8, 2, d))
        return false;
    // ok() knows month lengths and leap years, so 2024-02-29 passes and 2025-02-29 does not.
    return std::chrono::year_month_day{std::chrono::year{y}, std::chrono::month{m},
                                       std::chrono::day{d}}
        .ok();
}

// A UTC instant in the canonical form, "2025-03-01T10:00:00Z" with optional fractions.
bool is_instant(std::string_view text) {
    // Twenty characters is the shortest form, without a fraction. The length is tested first
    // because the indexes and substrings below rely on it.
    if (text.size() < 20 || !is_date(text.substr(0, 10)) || text[10] != 'T' || text.back() != 'Z')
        return false;
    const auto time = text.substr(11, 8);
    const auto two = [&](std::size_t at, int max) {
        int v = 0;
        const auto r = std::from_chars(time.data() + at, time.data() + at + 2, v);
        return r.ec == std::errc() && r.ptr == time.data() + at + 2 && v <= max;
    };
    if (time[2] != ':' || time[5] != ':' || !two(0, 23) || !two(3, 59) || !two(6, 59))
        return false;
    // What stands between the seconds and the "Z": for "2025-03-01T10:00:00.25Z", 23 characters
    // long, that is the 3 characters ".25". The limit of 7 allows the dot and six digits, the
    // microseconds a PostgreSQL timestamp can hold.
    const auto rest = text.substr(19, text.size() - 20);
    return rest.empty() ||
           (rest[0] == '.' && rest.size() > 1 && rest.size() <= 7 &&
            std::all_of(rest.begin() + 1, rest.end(), [](char c) { return c >= '0' && c <= '9'; }));
}

}  // namespace

// Checks the 8-4-4-4-12 layout with hex digits in either case, not the version bits. The route
// handlers use it as well, for ids from paths and bodies.
bool is_uuid(std::string_view text) {
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // The cast matters because std::isxdigit is undefined for a negative char, which a byte
        // outside ASCII can be.
        if (dash ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

std::expected<ListQuery, ApiError> read_query(const std::multimap<std::string, std::string>& query,
                                              bool paged) {
    ListQuery q;
    // When a parameter is repeated, one of its values is used and the others are ignored.
    const auto value = [&](const std::string& name) -> std::optional<std::string> {
        const auto it = query.find(name);
        if (it == query.end() || it->second.empty())
            return std::nullopt;
        return it->second;
    };
    // Anything but "true" or "1" counts as false, without an error.
    const auto flag = [&](const std::string& name) {
        const auto v = value(name);
        return v && (*v == "true" || *v == "1");
    };

    for (const auto& [field, target] : {std::pair{"types", &q.filter.types},
                                        std::pair{"exclude_types", &q.filter.exclude_types}}) {
        if (auto v = value(field)) {
            auto codes = split(*v);
            for (const auto& c : codes) {
                if (!is_code(c))
                    return std::unexpected(errors::unknown_type(field, c));
            }
            *target = pg_array(codes);
            // Besides the SQL array, the codes are kept with their parameter's name. The move
            // comes last because pg_array still reads them.
            q.type_lists.emplace_back(field, std::move(codes));
        }
    }
    for (const auto& [field, target] :
         {std::pair{"account_types", &q.filter.account_types},
          std::pair{"exclude_account_types", &q.filter.exclude_account_types}}) {
        if (auto v = value(field)) {
            auto codes = split(*v);
            for (const auto& c : codes) {
                if (!is_code(c))
                    return std::unexpected(
                        errors::invalid_filter(field, "Geçersiz cari hesap tipi."));
            }
            *target = pg_array(codes);
        }
    }
    for (const auto& [field, target] :
         {std::pair{"account_ids", &q.filter.account_ids},
          std::pair{"exclude_account_ids", &q.filter.exclude_account_ids}}) {
        if (auto v = value(field)) {
            auto ids = split(*v);
            for (const auto& id : ids) {
                if (!is_uuid(id))
                    return std::unexpected(
                        errors::invalid_filter(field, "Geçersiz hesap kimliği."));
            }
            *target = pg_array(ids);
        }
    }
    if (auto v = value("account_id")) {
        if (!is_uuid(*v))
            return std::unexpected(errors::invalid_filter("account_id", "Geçersiz hesap kimliği."));
        q.filter.account_id = *v;
    }
    for (const auto& [field, target] : {std::pair{"millesimal_min", &q.filter.millesimal_min},
                                        std::pair{"millesimal_max", &q.filter.millesimal_max}}) {
        if (auto v = value(field)) {
            double m = 0;
            const auto r = std::from_chars(v->data(), v->data() + v->size(), m);
            // The range is written as a negation so that NaN, which fails every comparison, is
            // refused. The letter search also turns away "1e2", which would parse as 100, because
            // the text itself and not the parsed number is passed on.
            if (r.ec != std::errc() || r.ptr != v->data() + v->size() || !(m >= 0 && m <= 1000) ||
                v->find_first_of("eEnN") != std::string::npos)
                return std::unexpected(
                    errors::invalid_filter(field, "Milyem 0–1000 arasında olmalı."));
            *target = *v;
        }
    }
    q.filter.has_labor = flag("has_labor");
    // has_labor wins when both flags are sent, so the two are never set together.
    q.filter.without_labor = !q.filter.has_labor && flag("without_labor");
    q.filter.exclude_accrual = flag("exclude_accrual_transactions");
    q.include_children = flag("include_children");
    // A plain day and an exact instant go to separate fields, and only one of the pair is filled
    // for each bound.
    for (const auto& [field, date, instant] :
         {std::tuple{"from_date", &q.filter.from_date, &q.filter.from_instant},
          std::tuple{"to_date", &q.filter.to_date, &q.filter.to_instant}}) {
        if (auto v = value(field)) {
            if (is_date(*v))
                *date = *v;
            else if (is_instant(*v))
                *instant = *v;
            else
                return std::unexpected(errors::invalid_filter(field, "Geçersiz tarih."));
        }
    }
    if (paged) {
        const auto number = [&](const char* field, long long min, long long max,
                                long long fallback) -> std::expected<long long, ApiError> {
            const auto v = value(field);
            if (!v)
                return fallback;
            long long n = 0;
            const auto r = std::from_chars(v->data(), v->data() + v->size(), n);
            if (r.ec != std::errc() || r.ptr != v->data() + v->size() || n < min || n > max)
                return std::unexpected(errors::invalid_filter(
                    field, fmt::format("{} {} ile {} arasında olmalı.", field, min, max)));
            return n;
        };
        auto limit = number("limit", 1, kMaxLimit, 25);
        if (!limit)
            return std::unexpected(limit.error());
        auto offset = number("offset", 0, 1'000'000'000, 0);
        if (!offset)
            return std::unexpected(offset.error());
        q.limit = *limit;
        q.offset = *offset;
        // Asked first because number() would return its fallback of 0 for a missing value, which
        // could not be told from a total that really is 0.
        if (value("known_total")) {
            auto known = number("known_total", 0, 1'000'000'000, 0);
            if (!known)
                return std::unexpected(known.error());
            q.known_total = *known;
        }
    }
    return q;
}

}  // namespace brenvika::transactions
