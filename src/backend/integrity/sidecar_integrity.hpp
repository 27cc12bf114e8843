#pragma once
// The API service executable is started only when its SHA-256 is one of the digests recorded
// when this program was built.

#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vost::sidecar {

// The list this build embeds ("" when the build had no brenvika-api to measure).
std::string_view build_time_digests();

// Split at ",", each item trimmed and lower-cased; empty items dropped.
std::vector<std::string> parse_digest_list(std::string_view list);
std::string hex_lower(std::span<const unsigned char> bytes);
// SHA-256 of the whole file in lower-case hex. Error: the system error text.
std::expected<std::string, std::string> file_sha256_hex(const std::filesystem::path& file);

// Nothing when `executable` may be started; else "cannot read sidecar {}: {}" or the
// "integrity check failed" text. An empty list skips the check with a note on stderr.
std::expected<void, std::string> verify_sidecar_integrity(const std::filesystem::path& executable,
                                                          std::string_view digest_list);
// The same against the build-time list.
std::expected<void, std::string> verify_sidecar_integrity(const std::filesystem::path& executable);

}  // namespace vost::sidecar
