// Links handed to the program by the desktop or a later copy: any text is refused or split into
// a URL whose scheme is lower case and whose parts hold no blank or control character; a reset
// link's token is UTF-8, so the page's event that carries it can always be written.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/deep_link.hpp"
#include "util/text.hpp"

using namespace vost;

namespace {

bool clean(std::string_view part) {
    for (char c : part) {
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b == 0x7f)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto url = parse_url(text);
    if (!url)
        return 0;
    if (url->scheme.empty() || !clean(url->scheme) || !clean(url->path) ||
        (url->host && !clean(*url->host)) || (url->query && !clean(*url->query)))
        std::abort();
    for (char c : url->scheme) {
        if (c >= 'A' && c <= 'Z')
            std::abort();
    }
    if (auto token = reset_token(*url)) {
        if (token->empty() || !is_valid_utf8(*token))
            std::abort();
        (void)nlohmann::json(*token).dump();
    }
    return 0;
}
