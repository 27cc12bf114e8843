// The request line the browser sends to the sign-in's loopback listener. The listener refuses a
// line that is not UTF-8 before reading it; from any other line the code, state and error come
// out as UTF-8, so the page's event that carries them can always be written.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "shell/google_auth.hpp"
#include "util/text.hpp"

using namespace vost;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    auto values = redirect_values(line);
    if (!values || !is_valid_utf8(line))
        return 0;
    for (const auto* value : {&values->code, &values->state, &values->error}) {
        if (*value && !is_valid_utf8(**value))
            std::abort();
    }
    if (values->code)
        (void)to_json(PendingExchange{*values->code, "verifier", "http://127.0.0.1:1/"}).dump();
    return 0;
}
