#include "backend/integrity/sidecar_integrity.hpp"

#include "platform/files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>
#include <sodium.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "util/text.hpp"

extern const char vost_sidecar_digests[];

namespace vost::sidecar {
namespace fs = std::filesystem;

namespace {

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

std::string_view build_time_digests() {
    return vost_sidecar_digests;
}

std::vector<std::string> parse_digest_list(std::string_view list) {
    std::vector<std::string> out;
    for (;;) {
        auto comma = list.find(',');
        auto item = trim_whitespace(list.substr(0, comma));
        if (!item.empty())
            out.push_back(ascii_lower(item));
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
    }
    return out;
}

std::string hex_lower(std::span<const unsigned char> bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes)
        fmt::format_to(std::back_inserter(out), "{:02x}", b);
    return out;
}

std::expected<std::string, std::string> file_sha256_hex(const fs::path& file) {
    auto content = platform::read_file(file);
    if (!content)
        return std::unexpected(content.error());
    if (sodium_init() < 0)
        return std::unexpected(std::string("the hash library cannot start"));
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(content->data()),
                       content->size());
    return hex_lower(digest);
}

std::expected<void, std::string> verify_sidecar_integrity(const fs::path& executable,
                                                          std::string_view digest_list) {
    auto expected = parse_digest_list(digest_list);
    if (expected.empty()) {
        std::fputs(
            "[vost] sidecar integrity: no build-time hash embedded — check skipped (dev build)\n",
            stderr);
        return {};
    }
    auto actual = file_sha256_hex(executable);
    if (!actual)
        return std::unexpected(
            fmt::format("cannot read sidecar {}: {}", executable.string(), actual.error()));
    for (const auto& digest : expected)
        if (digest == *actual)
            return {};
    return std::unexpected(fmt::format(
        "API sidecar integrity check failed: {} does not match the build-time hash. The "
        "installation is damaged or modified; reinstall Brenvika.",
        executable.string()));
}

std::expected<void, std::string> verify_sidecar_integrity(const fs::path& executable) {
    return verify_sidecar_integrity(executable, build_time_digests());
}

}  // namespace vost::sidecar
