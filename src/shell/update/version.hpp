#pragma once
// Release versions: MAJOR.MINOR.PATCH with an optional pre-release and build part, ordered by
// semantic-versioning precedence (a leading "v" is allowed).

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace vost::update {

struct Version {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> prerelease;  // dot-separated identifiers; empty for a release

    // Build metadata does not take part in the order.
    std::strong_ordering operator<=>(const Version& other) const;
    bool operator==(const Version& other) const { return (*this <=> other) == 0; }
};

std::expected<Version, std::string> parse_version(std::string_view text);

}  // namespace vost::update
