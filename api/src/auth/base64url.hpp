#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brenvika::auth {

std::string base64url_encode(std::string_view bytes);
// Strict: unpadded base64url only; nullopt for anything else (trailing junk included).
std::optional<std::string> base64url_decode(std::string_view text);

}  // namespace brenvika::auth
