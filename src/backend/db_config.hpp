#pragma once
// The credentials of the local PostgreSQL cluster: "db.conf" in the application data directory,
// made once per installation, or the connection string in DATABASE_URL.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/app.hpp"

namespace vost {

struct DbConfig {
    std::string user;
    std::string password;  // plain text in memory only
    std::string host;
    std::uint16_t port = 0;
    std::string name;
    // True when db.conf lacks "pw_source=random": the cluster may still use an older password
    // that was shared between installations.
    bool legacy_shared_password = false;

    // "postgresql://user:password@host:port/name?sslmode=disable"; only the password is
    // percent-encoded, the other parts are inserted as they are.
    std::string to_dsn() const;
    // The same address for log lines: "postgresql://user:***@host:port/name".
    std::string masked_dsn() const;

    bool operator==(const DbConfig&) const = default;
};

namespace db_config {

inline constexpr std::string_view kDefaultUser = "vost";
inline constexpr std::string_view kDefaultHost = "127.0.0.1";
inline constexpr std::uint16_t kDefaultPort = 8893;
inline constexpr std::string_view kDefaultName = "vost";
inline constexpr std::string_view kFileName = "db.conf";

// App data dir + "db.conf", creating the directory when missing.
// Errors: "cannot resolve app_data_dir: {}", "cannot create app data dir: {}".
std::expected<std::filesystem::path, std::string> config_path(const platform::AppHandle& app);
// The db.conf path as text, or "db.conf" when it cannot be had.
std::string config_file_display_path(const platform::AppHandle& app);

// DATABASE_URL when set (and not empty), else db.conf; nothing when neither exists yet.
std::expected<std::optional<DbConfig>, std::string> load(const platform::AppHandle& app);
// Writes a new db.conf with the defaults and a new password.
std::expected<DbConfig, std::string> create(const platform::AppHandle& app);
// 64 lower-case hex characters: two random version 4 UUIDs in simple form.
std::string generate_password();

// The pieces `load` and `create` are made of.

// DATABASE_URL as `load` sees it: nothing when unset, empty or not valid UTF-8.
std::optional<std::string> database_url_from_env();
// `database_url` when given, else the file at `file` (nothing when it cannot be examined).
std::expected<std::optional<DbConfig>, std::string> load_from(
    const std::optional<std::string>& database_url, const std::filesystem::path& file);
// A connection string as DATABASE_URL gives it (no percent-decoding).
std::expected<DbConfig, std::string> parse_dsn(std::string_view dsn);
// The text of a db.conf. Errors are returned wrapped as "db.conf parse error: {}".
std::expected<DbConfig, std::string> parse_file(std::string_view text);
// The 20 lines of a new db.conf.
std::string render_file(const DbConfig& config);
// The defaults with a new password; `port` is the defaults' port unless a caller serves
// another one (tests).
DbConfig new_config(std::uint16_t port = kDefaultPort);
// Writes `render_file(config)` as the whole file, owner-only from creation.
// Error: "failed to write db.conf: {}".
std::expected<void, std::string> write_file(const std::filesystem::path& file,
                                            const DbConfig& config);

// Percent-encoding of every byte but A-Z, a-z, 0-9, "-", ".", "_", "~".
std::string percent_encode(std::string_view text);

}  // namespace db_config
}  // namespace vost
