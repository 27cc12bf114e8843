// The printer configuration the page sends with every print call: any JSON is refused with a
// text that names the key, or read into a configuration; the command table's reader agrees with
// the plain one.

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <type_traits>

#include "printer/config.hpp"

using namespace vost::printer::config;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto ordered = nlohmann::ordered_json::parse(text, nullptr, false);
    if (ordered.is_discarded())
        return 0;
    const Json plain = Json::parse(text, nullptr, false);
    auto config = read_printer_config(plain);
    auto arg = parse_command_arg(ordered, std::type_identity<PrinterConfig>{});
    if (config.has_value() != arg.has_value())
        std::abort();
    if (!config) {
        if (config.error().empty())
            std::abort();
        return 0;
    }
    (void)connection_kind(config->connection);
    if (plain.is_object() && plain.contains("connection"))
        (void)read_connection_config(plain["connection"]);
    return 0;
}
