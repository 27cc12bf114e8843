// Printer configurations as the service receives them: any body is refused with 400 and a code,
// or read into a configuration that keeps the reader's promises (a lower-case UUID as its id, a
// known connection kind, the dot width, code page and feed lines within their ranges, no key the
// reader does not know).

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "printers/config_reader.hpp"

using namespace brenvika;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto form = printers::read_printer_config(bytes);
    if (!form) {
        if (form.error().status != 400 || form.error().code.empty())
            std::abort();
        return 0;
    }
    const http::Json& c = form->config;
    static const std::set<std::string> kKeys = {
        "id",       "name",    "connection", "codepage",  "paperPreset", "customPaper",
        "dotWidth", "autoCut", "feedLines",  "createdAt", "fontTemplate"};
    for (const auto& [key, value] : c.items()) {
        if (!kKeys.contains(key))
            std::abort();
    }
    if (form->id.size() != 36 || form->id != c.at("id").get<std::string>())
        std::abort();
    for (const char ch : form->id) {
        if (ch >= 'A' && ch <= 'Z')
            std::abort();
    }
    static const std::set<std::string> kKinds = {"usb", "serial", "tcp", "system", "ble"};
    if (!kKinds.contains(c.at("connection").at("type").get<std::string>()))
        std::abort();
    const auto dots = c.at("dotWidth").get<std::int64_t>();
    if (dots <= 0 || dots > 1200 || dots % 8 != 0)
        std::abort();
    if (c.contains("codepage") && (c["codepage"] < 0 || c["codepage"] > 255))
        std::abort();
    if (c.contains("feedLines") && (c["feedLines"] < 0 || c["feedLines"] > 12))
        std::abort();
    (void)c.dump(-1, ' ', false, http::Json::error_handler_t::replace);
    return 0;
}
