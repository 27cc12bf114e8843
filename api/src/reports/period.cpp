/*
 * Checks a bound of the period as plain text and sorts it into a day or an instant. parse_bound
 * needs a real date in the first ten characters; a text that ends there is a day, and anything
 * longer must go on with "T", a time and a zone. The text is kept as given, so turning it into a
 * time is left to PostgreSQL.
 */
#include "reports/period.hpp"

#include <cctype>
#include <chrono>

namespace brenvika::reports {

namespace {

// number subtracts '0' without a check of its own, so a span must pass here before it is read
// there.
bool digits(std::string_view text, std::size_t at, std::size_t count) {
    if (at + count > text.size())
        return false;
    for (std::size_t i = at; i < at + count; ++i) {
        if (std::isdigit(static_cast<unsigned char>(text[i])) == 0)
            return false;
    }
    return true;
}

int number(std::string_view text, std::size_t at, std::size_t count) {
    int n = 0;
    for (std::size_t i = at; i < at + count; ++i)
        n = n * 10 + (text[i] - '0');
    return n;
}

bool real_day(std::string_view text) {
    if (text.size() < 10 || !digits(text, 0, 4) || text[4] != '-' || !digits(text, 5, 2) ||
        text[7] != '-' || !digits(text, 8, 2))
        return false;
    const std::chrono::year_month_day day{std::chrono::year(number(text, 0, 4)),
                                          std::chrono::month(number(text, 5, 2)),
                                          std::chrono::day(number(text, 8, 2))};
    // ok() refuses days such as 2025-02-30. Text after the tenth character is not looked at here.
    return day.ok() && number(text, 0, 4) >= 1900;
}

// "HH:MM:SS", an optional fraction of 1 to 6 digits, then "Z" or "+HH:MM" / "-HH:MM".
bool time_with_zone(std::string_view t) {
    if (t.size() < 8 || !digits(t, 0, 2) || t[2] != ':' || !digits(t, 3, 2) || t[5] != ':' ||
        !digits(t, 6, 2) || number(t, 0, 2) > 23 || number(t, 3, 2) > 59 || number(t, 6, 2) > 59)
        return false;
    std::size_t at = 8;
    if (at < t.size() && t[at] == '.') {
        std::size_t n = 0;
        while (at + 1 + n < t.size() && std::isdigit(static_cast<unsigned char>(t[at + 1 + n])))
            ++n;
        if (n == 0 || n > 6)
            return false;
        // For "21:00:00.000Z" n is 3, so at moves from 8 to 12 and leaves "Z" as the zone.
        at += 1 + n;
    }
    const auto zone = t.substr(at);
    if (zone == "Z")
        return true;
    // Hours and minutes are limited apart, so offsets run up to 14:59 either way.
    return zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && digits(zone, 1, 2) &&
           zone[3] == ':' && digits(zone, 4, 2) && number(zone, 1, 2) <= 14 &&
           number(zone, 4, 2) <= 59;
}

}  // namespace

std::optional<Bound> parse_bound(std::string_view text) {
    if (!real_day(text))
        return std::nullopt;
    if (text.size() == 10)
        return Bound{std::string(text), std::nullopt};
    if (text[10] != 'T' || !time_with_zone(text.substr(11)))
        return std::nullopt;
    return Bound{std::nullopt, std::string(text)};
}

}  // namespace brenvika::reports
