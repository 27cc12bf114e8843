/*
 * Supplies the two secrets of an installation, read from "instance.key" when its first two lines
 * are long enough and made anew otherwise. A file that can be read but does not hold two such
 * lines is moved aside before its replacement is written. A file that cannot be read, or is not
 * UTF-8, ends in an error and stays where it is, so a passing read failure never replaces secrets
 * still in use. Every path that creates a file draws its secrets from the system's random source.
 */
#include "shell/instance_secret.hpp"

#include <fcntl.h>
#include <fmt/chrono.h>
#include <fmt/format.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/files.hpp"
#include "platform/log.hpp"
#include "util/text.hpp"

namespace vost {
namespace fs = std::filesystem;
namespace {

// Counted after trimming, for each line on its own. A generated secret has 64 characters and
// passes; a line of 31 makes the whole file count as damaged.
constexpr std::size_t kMinimumSecretBytes = 32;

// getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes on
// from `done` until the buffer is full.
void fill_random(unsigned char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = getrandom(data + done, size - done, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Without a secure random source no secret may be made at all.
            std::abort();
        }
        done += static_cast<std::size_t>(n);
    }
}

std::string uuid_v4_digits() {
    std::array<unsigned char, 16> bytes{};
    fill_random(bytes.data(), bytes.size());
    // The masks overwrite six of the 128 random bits, leaving 122 per UUID: a drawn 0xAB becomes
    // 0x4B here, and 0xFF becomes 0xBF in the next step.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    std::string out;
    out.reserve(32);
    for (unsigned char b : bytes)
        out += fmt::format("{:02x}", b);
    return out;
}

std::expected<std::string, std::string> read_text(const fs::path& path) {
    auto content = platform::read_file(path);
    if (!content)
        return content;
    if (!is_valid_utf8(*content))
        return std::unexpected(std::string("stream did not contain valid UTF-8"));
    return content;
}

// The secrets of a damaged file still signed recovery codes and sessions: it is kept beside its
// replacement as "instance.key.damaged-<UTC stamp>" for whoever looks into it.
void keep_damaged(const fs::path& path) {
    const std::string stamp =
        fmt::format("{:%Y%m%dT%H%M%SZ}", fmt::gmtime(std::chrono::system_clock::now()));
    fs::path kept = path;
    kept += ".damaged-" + stamp;
    std::error_code ec;
    // A second damaged file within the same second gets the ending "-2", then "-3". The symlink
    // test also finds a dangling link, which exists() reports as absent and rename would replace.
    for (int n = 2; fs::exists(kept, ec) || fs::is_symlink(kept, ec); ++n) {
        kept = path;
        kept += fmt::format(".damaged-{}-{}", stamp, n);
    }
    fs::rename(path, kept, ec);
    if (ec)
        platform::log_warn("instance_secret",
                           "instance.key is damaged and could not be kept as {}: {}", kept.string(),
                           ec.message());
    else
        platform::log_warn("instance_secret",
                           "instance.key is damaged; kept as {}, new secrets made", kept.string());
}

}  // namespace

std::string generate_secret() {
    return uuid_v4_digits() + uuid_v4_digits();
}

std::expected<InstanceSecrets, std::string> load_or_create_in(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec)
        return std::unexpected(fmt::format("cannot create app_data_dir: {}", ec.message()));
    const fs::path path = dir / "instance.key";

    // A dangling link counts as present too: reading it then fails with an error instead of new
    // secrets being made in its place.
    if (fs::exists(path, ec) || fs::is_symlink(path, ec)) {
        auto content = read_text(path);
        if (!content)
            return std::unexpected(fmt::format("cannot read instance.key: {}", content.error()));
        std::vector<std::string_view> lines;
        std::string_view rest = *content;
        // Stops after two lines and ignores what follows. An empty file gives no lines and a file
        // with one line gives one, so both go on to keep_damaged.
        while (!rest.empty() && lines.size() < 2) {
            auto end = rest.find('\n');
            std::string_view line = rest.substr(0, end);
            if (line.ends_with('\r'))
                line.remove_suffix(1);
            lines.push_back(trim_whitespace(line));
            rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        }
        if (lines.size() == 2 && lines[0].size() >= kMinimumSecretBytes &&
            lines[1].size() >= kMinimumSecretBytes)
            return InstanceSecrets{std::string(lines[0]), std::string(lines[1])};
        keep_damaged(path);
    }

    InstanceSecrets secrets{generate_secret(), generate_secret()};
    // The order written here, jwt_secret and then hmac_key, is the order the lines are read back
    // in. The secrets are returned only once they are on disk; otherwise the next start would make
    // different ones.
    if (auto written = platform::replace_file(
            path, fmt::format("{}\n{}\n", secrets.jwt_secret, secrets.hmac_key),
            platform::FileAccess::OwnerOnly);
        !written)
        return std::unexpected(fmt::format("cannot write instance.key: {}", written.error()));
    return secrets;
}

std::expected<InstanceSecrets, std::string> load_or_create(const platform::AppHandle& app) {
    auto dir = app.app_data_dir();
    if (!dir)
        return std::unexpected(fmt::format("cannot resolve app_data_dir: {}", dir.error()));
    return load_or_create_in(*dir);
}

}  // namespace vost
