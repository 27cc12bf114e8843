// The update feed as the server sends it: refused with a reason, or a release that is newer than
// the running version, names a package and keeps its date only in RFC 3339 form. The signature
// it carries goes on to the signature reader, as in the updater.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "shell/update/feed.hpp"
#include "shell/update/minisign.hpp"
#include "shell/update/version.hpp"

using namespace vost::update;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    static const Version running = *parse_version("0.2.61");
    auto feed = read_feed(text, running, package_target());
    if (!feed) {
        if (feed.error().empty())
            std::abort();
        return 0;
    }
    if (!*feed)
        return 0;
    const Release& release = **feed;
    auto version = parse_version(release.version);
    if (!version || !(*version > running) || release.url.empty())
        std::abort();
    if (release.date && rfc3339(*release.date) != release.date)
        std::abort();
    (void)parse_signature(release.signature);
    return 0;
}
