#include "backend/db_config.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <sodium.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "util/base64.hpp"
#include "util/text.hpp"

namespace vost {
namespace fs = std::filesystem;

namespace {

// An unsigned 16-bit decimal number: digits only, an optional leading "+".
std::optional<std::uint16_t> parse_u16(std::string_view text) {
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > 0xFFFF)
            return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

DbConfig defaults() {
    DbConfig config;
    config.user = std::string(db_config::kDefaultUser);
    config.host = std::string(db_config::kDefaultHost);
    config.port = db_config::kDefaultPort;
    config.name = std::string(db_config::kDefaultName);
    return config;
}

// The old texts of a bad base64 password, which the start-up log shows.
std::string base64_problem(const Base64Error& e, std::size_t length) {
    switch (e.kind) {
        case Base64Error::Kind::Length:
            return fmt::format("invalid length {}", length);
        case Base64Error::Kind::Padding:
        case Base64Error::Kind::Symbol:
            return fmt::format("invalid character at offset {}", e.offset);
        case Base64Error::Kind::LastSymbol:
            break;
    }
    return "non-zero bits after the last byte";
}

}  // namespace

std::string DbConfig::to_dsn() const {
    // User, host and name go in as given: a DATABASE_URL carries them escaped already, and
    // encoding them again would name another role and database.
    return fmt::format("postgresql://{}:{}@{}:{}/{}?sslmode=disable", user,
                       db_config::percent_encode(password), host, port, name);
}

std::string DbConfig::masked_dsn() const {
    return fmt::format("postgresql://{}:***@{}:{}/{}", user, host, port, name);
}

namespace db_config {

std::string percent_encode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '.' || c == '_' || c == '~';
        if (keep) {
            out.push_back(static_cast<char>(c));
        } else {
            fmt::format_to(std::back_inserter(out), "%{:02X}", c);
        }
    }
    return out;
}

std::string generate_password() {
    // libsodium's generator is the system CSPRNG; sodium_init only has to run once.
    static const int ready = sodium_init();
    (void)ready;
    std::string out;
    out.reserve(64);
    for (int uuid = 0; uuid < 2; ++uuid) {
        std::array<unsigned char, 16> bytes{};
        randombytes_buf(bytes.data(), bytes.size());
        bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
        bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
        for (unsigned char b : bytes)
            fmt::format_to(std::back_inserter(out), "{:02x}", b);
    }
    return out;
}

std::expected<DbConfig, std::string> parse_dsn(std::string_view dsn) {
    std::string_view rest;
    if (dsn.starts_with("postgresql://")) {
        rest = dsn.substr(13);
    } else if (dsn.starts_with("postgres://")) {
        rest = dsn.substr(11);
    } else {
        return std::unexpected(std::string("DSN must start with postgresql:// or postgres://"));
    }
    rest = rest.substr(0, rest.find('?'));

    auto at = rest.find('@');
    if (at == std::string_view::npos)
        return std::unexpected(std::string("DSN missing '@'"));
    std::string_view userinfo = rest.substr(0, at);
    std::string_view location = rest.substr(at + 1);

    auto colon = userinfo.find(':');
    if (colon == std::string_view::npos)
        return std::unexpected(std::string("DSN missing ':' in userinfo"));

    auto slash = location.find('/');
    if (slash == std::string_view::npos)
        return std::unexpected(std::string("DSN missing database name"));
    std::string_view host_port = location.substr(0, slash);

    DbConfig config;
    config.user = std::string(userinfo.substr(0, colon));
    config.password = std::string(userinfo.substr(colon + 1));
    config.name = std::string(location.substr(slash + 1));
    config.port = kDefaultPort;
    if (auto pc = host_port.find(':'); pc != std::string_view::npos) {
        config.host = std::string(host_port.substr(0, pc));
        config.port = parse_u16(host_port.substr(pc + 1)).value_or(kDefaultPort);
    } else {
        config.host = std::string(host_port);
    }
    config.legacy_shared_password = false;
    return config;
}

std::expected<DbConfig, std::string> parse_file(std::string_view text) {
    DbConfig config = defaults();
    std::optional<std::string> pw_source;
    std::optional<std::string> pw_encoding;

    while (!text.empty()) {
        auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        line = trim_whitespace(line);
        if (line.empty() || line.front() == '#')
            continue;
        auto eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        std::string_view key = trim_whitespace(line.substr(0, eq));
        std::string value(trim_whitespace(line.substr(eq + 1)));
        if (key == "user")
            config.user = value;
        else if (key == "host")
            config.host = value;
        else if (key == "name")
            config.name = value;
        else if (key == "password")
            config.password = value;
        else if (key == "pw_source")
            pw_source = value;
        else if (key == "pw_encoding")
            pw_encoding = value;
        else if (key == "port")
            config.port = parse_u16(value).value_or(kDefaultPort);
    }

    auto fail = [](std::string_view why) {
        return std::unexpected(fmt::format("db.conf parse error: {}", why));
    };
    if (config.password.empty())
        return fail("db.conf: password field is missing or empty");
    if (pw_encoding == "base64") {
        auto decoded = base64_decode(config.password);
        if (!decoded)
            return fail(fmt::format("db.conf: password field is not valid base64: {}",
                                    base64_problem(decoded.error(), config.password.size())));
        if (!is_valid_utf8(*decoded))
            return fail("db.conf: decoded password is not valid UTF-8");
        config.password = std::move(*decoded);
    }
    config.legacy_shared_password = pw_source != "random";
    return config;
}

std::string render_file(const DbConfig& config) {
    return fmt::format(
        "# Brenvika database configuration - do not delete\n"
        "# Generated once per installation. Preserved across application updates.\n"
        "#\n"
        "# The password field is base64 (NOT encryption -- see PW_ENCODING_KEY doc\n"
        "# in db_config for why plaintext-next-to-plaintext beats a fake sense of\n"
        "# security). Decode it to reach this database with psql during remote support:\n"
        "#   PowerShell:  [Text.Encoding]::ASCII.GetString([Convert]::FromBase64String('...'))\n"
        "#   macOS/Linux: base64 -d\n"
        "# That is only safe while PostgreSQL listens on loopback alone -- see the\n"
        "# loopback-only block at the end of pgdata/postgresql.conf before changing\n"
        "# listen_addresses.\n"
        "#\n"
        "# Keep the `key=value` lines unspaced; the Windows installer parses them.\n"
        "user={}\n"
        "password={}\n"
        "host={}\n"
        "port={}\n"
        "name={}\n"
        "pw_source=random\n"
        "pw_encoding=base64\n",
        config.user, base64_encode(config.password), config.host, config.port, config.name);
}

DbConfig new_config(std::uint16_t port) {
    DbConfig config = defaults();
    config.port = port;
    config.password = generate_password();
    config.legacy_shared_password = false;
    return config;
}

std::expected<void, std::string> write_file(const fs::path& file, const DbConfig& config) {
    auto fail = [](int err) {
        return std::unexpected(fmt::format("failed to write db.conf: {}", std::strerror(err)));
    };
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(errno);
    // A file left by someone else may be wider than owner-only; the mode of creation does not
    // apply to it.
    if (::fchmod(fd, 0600) != 0) {
        int err = errno;
        ::close(fd);
        return fail(err);
    }
    std::string text = render_file(config);
    std::string_view rest = text;
    while (!rest.empty()) {
        ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            int err = n < 0 ? errno : EIO;
            ::close(fd);
            return fail(err);
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    // The password exists nowhere else: it must outlive a power cut once the cluster does.
    if (::fsync(fd) != 0) {
        int err = errno;
        ::close(fd);
        return fail(err);
    }
    if (::close(fd) != 0)
        return fail(errno);
    return {};
}

std::optional<std::string> database_url_from_env() {
    const char* value = std::getenv("DATABASE_URL");
    if (!value || !*value)
        return std::nullopt;
    std::string text(value);
    if (!is_valid_utf8(text))
        return std::nullopt;
    return text;
}

std::expected<std::optional<DbConfig>, std::string> load_from(
    const std::optional<std::string>& database_url, const fs::path& file) {
    if (database_url && !database_url->empty()) {
        auto parsed = parse_dsn(*database_url);
        if (!parsed)
            return std::unexpected(fmt::format("DATABASE_URL parse error: {}", parsed.error()));
        return std::optional<DbConfig>(std::move(*parsed));
    }
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return std::optional<DbConfig>();

    std::string text;
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(fmt::format("failed to read db.conf: {}", std::strerror(errno)));
    std::array<char, 4096> chunk{};
    for (;;) {
        ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            int err = errno;
            ::close(fd);
            return std::unexpected(fmt::format("failed to read db.conf: {}", std::strerror(err)));
        }
        if (n == 0)
            break;
        text.append(chunk.data(), static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!is_valid_utf8(text))
        return std::unexpected(std::string("failed to read db.conf: the file is not valid UTF-8"));
    auto parsed = parse_file(text);
    if (!parsed)
        return std::unexpected(parsed.error());
    return std::optional<DbConfig>(std::move(*parsed));
}

std::expected<fs::path, std::string> config_path(const platform::AppHandle& app) {
    auto dir = app.app_data_dir();
    if (!dir)
        return std::unexpected(fmt::format("cannot resolve app_data_dir: {}", dir.error()));
    std::error_code ec;
    fs::create_directories(*dir, ec);
    if (!ec && !fs::is_directory(*dir, ec) && !ec)
        ec = std::make_error_code(std::errc::not_a_directory);
    if (ec)
        return std::unexpected(fmt::format("cannot create app data dir: {}", ec.message()));
    return *dir / kFileName;
}

std::string config_file_display_path(const platform::AppHandle& app) {
    auto path = config_path(app);
    return path ? path->string() : std::string(kFileName);
}

std::expected<std::optional<DbConfig>, std::string> load(const platform::AppHandle& app) {
    auto url = database_url_from_env();
    if (url)
        return load_from(url, {});
    auto path = config_path(app);
    if (!path)
        return std::unexpected(path.error());
    return load_from(std::nullopt, *path);
}

std::expected<DbConfig, std::string> create(const platform::AppHandle& app) {
    auto path = config_path(app);
    if (!path)
        return std::unexpected(path.error());
    DbConfig config = new_config();
    if (auto written = write_file(*path, config); !written)
        return std::unexpected(written.error());
    return config;
}

}  // namespace db_config
}  // namespace vost
