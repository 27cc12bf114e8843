#pragma once
// The update feed: one JSON document at the configured address that names the newest release
// and, per platform, where its package is and the package's minisign signature:
//
//   {
//     "version": "0.2.62",
//     "body": "release notes" | null,            (optional)
//     "date": "2025-06-01T10:00:00Z" | null,     (optional, RFC 3339)
//     "packages": {
//       "linux-x86_64": {
//         "url": "https://…/vost-desktop-0.2.62-linux-x86_64.tar.gz",
//         "signature": "<the package's .minisig file as text, four lines>"
//       }
//     }
//   }
//
// Only the running platform's entry is read, and only when the version is newer.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "shell/update/version.hpp"

namespace vost::update {

struct Release {
    std::string version;
    std::optional<std::string> body;
    std::optional<std::string> date;  // RFC 3339; none when absent or not RFC 3339
    std::string url;
    std::string signature;
};

// The platform key of this build, e.g. "linux-x86_64".
std::string_view package_target();

// The offered release, or none when the feed's version is not newer than `running`.
std::expected<std::optional<Release>, std::string> read_feed(std::string_view json_text,
                                                             const Version& running,
                                                             std::string_view target);

// `text` as RFC 3339 date-time (upper-case "T" and "Z"), or none when it is not one.
std::optional<std::string> rfc3339(std::string_view text);

}  // namespace vost::update
