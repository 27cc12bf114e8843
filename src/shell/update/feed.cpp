/*
 * Reads the update feed, a JSON object, and decides whether it offers a release newer than the
 * running version. read_feed has three results: a release, an empty optional when there is nothing
 * newer, or an error text for a feed it cannot use. The package is looked up under a target name
 * such as the one package_target gives for the processor this program was built for. An optional
 * date passes through rfc3339, which checks it and evens out its spelling.
 */
#include "shell/update/feed.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cctype>

namespace vost::update {
namespace {

// `out` may hold a partial number after a failure, so it counts only when the result is true.
// Signs and spaces are refused, as every character must be a digit.
bool digits_at(std::string_view s, std::size_t at, std::size_t count, int& out) {
    if (at + count > s.size())
        return false;
    out = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i])))
            return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

// `month` must be 1 to 12, as it indexes the table. Century years are leap years only when
// divisible by 400: 2000 was one, 1900 was not.
int days_in_month(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

std::string_view package_target() {
#if defined(__x86_64__)
    return "linux-x86_64";
#elif defined(__aarch64__)
    return "linux-aarch64";
#else
    return "linux-unknown";
#endif
}

std::optional<std::string> rfc3339(std::string_view s) {
    int year, month, day, hour, minute, second;
    // The length test comes before the direct indexing: 19 characters of date and time plus at
    // least one for the zone. That also keeps s[19] valid below.
    if (!digits_at(s, 0, 4, year) || s.size() < 20 || s[4] != '-' || !digits_at(s, 5, 2, month) ||
        s[7] != '-' || !digits_at(s, 8, 2, day) || (s[10] != 'T' && s[10] != 't') ||
        !digits_at(s, 11, 2, hour) || s[13] != ':' || !digits_at(s, 14, 2, minute) ||
        s[16] != ':' || !digits_at(s, 17, 2, second))
        return std::nullopt;
    // The month is tested before days_in_month uses it. Second 60 is let through for leap seconds.
    if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 ||
        minute > 59 || second > 60)
        return std::nullopt;
    std::size_t at = 19;
    // `at` ends on the first character of the zone. In a text whose time part is "t10:20:30.5z"
    // the dot is at 19, the digit at 20 and the zone at 21, the last of 22 characters.
    if (s[at] == '.') {
        std::size_t start = ++at;
        while (at < s.size() && std::isdigit(static_cast<unsigned char>(s[at])))
            ++at;
        if (at == start)
            return std::nullopt;
    }
    std::string out(s);
    out[10] = 'T';
    if (at + 1 == s.size() && (s[at] == 'Z' || s[at] == 'z')) {
        out[at] = 'Z';
        return out;
    }
    int offset_hour, offset_minute;
    // A numeric zone must be exactly the last six characters, as in "+03:00". It is checked but
    // not applied, so the time stays in its own zone.
    if (at + 6 == s.size() && (s[at] == '+' || s[at] == '-') &&
        digits_at(s, at + 1, 2, offset_hour) && s[at + 3] == ':' &&
        digits_at(s, at + 4, 2, offset_minute) && offset_hour <= 23 && offset_minute <= 59)
        return out;
    return std::nullopt;
}

std::expected<std::optional<Release>, std::string> read_feed(std::string_view json_text,
                                                             const Version& running,
                                                             std::string_view target) {
    // With exceptions turned off, malformed JSON comes back as a discarded value and ends in the
    // error below.
    auto doc = nlohmann::json::parse(json_text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        return std::unexpected(std::string("the feed is not a JSON object"));

    auto version_it = doc.find("version");
    if (version_it == doc.end() || !version_it->is_string())
        return std::unexpected(std::string("the feed has no version"));
    Release release;
    release.version = version_it->get<std::string>();
    auto offered = parse_version(release.version);
    if (!offered)
        return std::unexpected(fmt::format("the feed's version: {}", offered.error()));
    // The same or an older version ends here, before the other fields are looked at, so a feed
    // with nothing new is no error even when it lacks a package for this target.
    if (!(*offered > running))
        return std::optional<Release>();

    if (auto body = doc.find("body"); body != doc.end() && !body->is_null()) {
        if (!body->is_string())
            return std::unexpected(std::string("the feed's body is not a text"));
        release.body = body->get<std::string>();
    }
    // A missing or malformed date does not reject the release, unlike a body of the wrong type;
    // the release just has no date.
    if (auto date = doc.find("date"); date != doc.end() && date->is_string())
        release.date = rfc3339(date->get<std::string>());

    auto packages = doc.find("packages");
    if (packages == doc.end() || !packages->is_object())
        return std::unexpected(std::string("the feed has no packages"));
    auto package = packages->find(std::string(target));
    if (package == packages->end() || !package->is_object())
        return std::unexpected(fmt::format("the feed has no package for {}", target));
    auto url = package->find("url");
    auto signature = package->find("signature");
    if (url == package->end() || !url->is_string() || url->get<std::string>().empty())
        return std::unexpected(fmt::format("the {} package has no url", target));
    // The signature must be present as text and is passed on unchanged with the url.
    if (signature == package->end() || !signature->is_string())
        return std::unexpected(fmt::format("the {} package has no signature", target));
    release.url = url->get<std::string>();
    release.signature = signature->get<std::string>();
    return std::optional<Release>(std::move(release));
}

}  // namespace vost::update
