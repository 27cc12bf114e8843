// The definition loader on arbitrary JSON text; a definition that compiles then parses the
// bytes after the first NUL as a frame.

#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "scale/protocol/definition.hpp"
#include "scale/protocol/registry.hpp"

using namespace vost::scale;

// Splits the input at its first NUL into a definition and a frame, then runs the frame through the
// built-in protocols and the new one alike. Without a NUL the whole input is the definition and
// the frame stays empty.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto* nul = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
    const std::size_t json_size = nul ? static_cast<std::size_t>(nul - data) : size;
    const std::string_view text(reinterpret_cast<const char*>(data), json_size);

    // Made anew for each input, so no definition carries over to the next.
    ProtocolRegistry registry = ProtocolRegistry::builtin();
    if (!registry.add_definition(text))
        return 0;
    std::span<const std::uint8_t> frame;
    // For "{}", NUL, "AB" the size is 5 and json_size 2, leaving 5 - 2 - 1 = 2 frame bytes.
    if (nul)
        frame = {nul + 1, size - json_size - 1};
    for (const auto& protocol : registry) {
        auto outcome = protocol->parse_frame(frame, "");
        if (const auto* reading = std::get_if<Reading>(&outcome))
            (void)nlohmann::ordered_json(reading->weight).dump();
        (void)protocol->detect(frame);
        (void)protocol->tare_command();
        (void)protocol->probe_command();
    }
    return 0;
}
