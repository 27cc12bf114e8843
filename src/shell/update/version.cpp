/*
 * Turns version text into a Version and ranks two of them. parse_version drops a leading "v", cuts
 * the build part off at the first "+", then the pre-release part at the first "-", and requires
 * exactly three numbers in what is left. The comparison goes through those numbers and then the
 * pre-release identifiers one by one. It relies on the parser having refused leading zeros in
 * numeric identifiers, so a Version filled by hand must keep that rule too.
 */
#include "shell/update/version.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

namespace vost::update {
namespace {

bool is_digits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               c == '-';
    });
}

// A numeric part: digits without a leading zero (except "0" itself).
bool parse_number(std::string_view s, std::uint64_t& out) {
    if (!is_digits(s) || (s.size() > 1 && s[0] == '0'))
        return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // A number beyond 64 bits makes from_chars report an error, so it is refused instead of
    // wrapping round.
    return ec == std::errc() && end == s.data() + s.size();
}

// Empty pieces are kept: "" gives one empty part and "1..2" gives three, so the callers see the
// gap and refuse it.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    for (;;) {
        auto at = s.find(sep);
        parts.push_back(s.substr(0, at));
        if (at == std::string_view::npos)
            return parts;
        s.remove_prefix(at + 1);
    }
}

}  // namespace

std::strong_ordering Version::operator<=>(const Version& other) const {
    if (auto c = major <=> other.major; c != 0)
        return c;
    if (auto c = minor <=> other.minor; c != 0)
        return c;
    if (auto c = patch <=> other.patch; c != 0)
        return c;
    // A release ranks above any of its pre-releases.
    if (prerelease.empty() || other.prerelease.empty())
        return prerelease.empty() <=> other.prerelease.empty();
    for (std::size_t i = 0; i < std::min(prerelease.size(), other.prerelease.size()); ++i) {
        const auto& a = prerelease[i];
        const auto& b = other.prerelease[i];
        bool a_num = is_digits(a);
        bool b_num = is_digits(b);
        if (a_num && b_num) {
            // Without leading zeros the longer run of digits is the larger number, so "10" beats
            // "9" by length and equal lengths compare as text. Nothing is converted, so an
            // identifier of any length compares without overflow.
            if (auto c = a.size() <=> b.size(); c != 0)
                return c;
            if (auto c = a <=> b; c != 0)
                return c;
        } else if (a_num != b_num) {
            // A numeric identifier ranks below one with letters: 1.0.0-1 comes before 1.0.0-alpha.
            return a_num ? std::strong_ordering::less : std::strong_ordering::greater;
        } else if (auto c = a <=> b; c != 0) {
            return c;
        }
    }
    // The shared identifiers are all equal, so the longer list ranks higher: alpha.1 is above
    // alpha.
    return prerelease.size() <=> other.prerelease.size();
}

std::expected<Version, std::string> parse_version(std::string_view text) {
    auto invalid = [&] { return std::unexpected(fmt::format("invalid version \"{}\"", text)); };
    std::string_view rest = text;
    if (rest.starts_with('v'))
        rest.remove_prefix(1);
    // The build part has to go first because it may contain "-" itself: in "1.0.0+a-b" a search
    // for the dash would take "b" for a pre-release.
    if (auto plus = rest.find('+'); plus != std::string_view::npos) {
        for (auto part : split(rest.substr(plus + 1), '.'))
            if (!is_identifier(part))
                return invalid();
        rest = rest.substr(0, plus);
    }
    Version version;
    if (auto dash = rest.find('-'); dash != std::string_view::npos) {
        for (auto part : split(rest.substr(dash + 1), '.')) {
            if (!is_identifier(part) || (is_digits(part) && part.size() > 1 && part[0] == '0'))
                return invalid();
            version.prerelease.emplace_back(part);
        }
        rest = rest.substr(0, dash);
    }
    auto numbers = split(rest, '.');
    if (numbers.size() != 3 || !parse_number(numbers[0], version.major) ||
        !parse_number(numbers[1], version.minor) || !parse_number(numbers[2], version.patch))
        return invalid();
    return version;
}

}  // namespace vost::update
