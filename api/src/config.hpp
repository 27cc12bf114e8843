#pragma once
// The service's settings, read from its environment once at start.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "log.hpp"

namespace brenvika {

struct Config {
    std::uint16_t port = 8894;
    std::string bind_address = "127.0.0.1";  // every interface ("0.0.0.0") in LAN mode
    std::vector<std::string> cors_origins;
    std::string jwt_secret;
    std::string hmac_key;
    log::Level log_level = log::Level::info;
    std::optional<std::string> unknown_log_level;  // kept to warn about once logging is up
    std::string google_token_dir;
    std::string database_url;
    // Outgoing mail and the Google identity provider (providers/mail.hpp, providers/google.hpp);
    // empty: none in this build.
    std::string mail_provider;
    std::string google_provider;
    // Where report sheets go (providers/drive.hpp); empty: no Drive in this build.
    std::string drive_provider;
    // Where links in e-mails point (the address verification link); by default this service on
    // loopback.
    std::string public_api_url;
};

using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The shortest JWT_SECRET accepted: a shorter key would make forged tokens a matter of time.
inline constexpr std::size_t kMinJwtSecretBytes = 32;

std::expected<Config, std::string> load_config(const EnvLookup& env);
EnvLookup process_env();
std::vector<std::string> split_origins(std::string_view list);

}  // namespace brenvika
