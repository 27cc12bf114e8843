/*
 * Builds the Config from an injected lookup function, so the same code runs against the process
 * environment or any other source of names and values. Loading stops at the first value it refuses
 * and returns a message in place of the settings; most absent values just leave the default
 * standing. The port is settled early because the default public URL is built from it.
 */
#include "config.hpp"

#include <charconv>
#include <cstdlib>

#include "text.hpp"

namespace brenvika {

// Blank items are dropped, so "a, ,b" gives "a" and "b". For the last item find returns npos, and
// substr then takes all that remains.
std::vector<std::string> split_origins(std::string_view list) {
    std::vector<std::string> out;
    while (!list.empty()) {
        const auto comma = list.find(',');
        const auto item = text::trim(list.substr(0, comma));
        if (!item.empty())
            out.emplace_back(item);
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
    }
    return out;
}

EnvLookup process_env() {
    return [](std::string_view name) -> std::optional<std::string> {
        const char* value = std::getenv(std::string(name).c_str());
        // An unset variable gives nullopt and a set but empty one gives an empty string; the
        // loader relies on the difference for some names.
        if (value == nullptr)
            return std::nullopt;
        return std::string(value);
    };
}

std::expected<Config, std::string> load_config(const EnvLookup& env) {
    Config config;

    if (auto port = env("API_PORT"); port && !text::trim(*port).empty()) {
        const auto digits = text::trim(*port);
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // from_chars stops at the first non-digit without an error, so "80x" is caught only by the
        // end check. "0" and "65536" parse but fall outside the range.
        if (ec != std::errc{} || end != digits.data() + digits.size() || value == 0 ||
            value > 65535) {
            return std::unexpected("API_PORT is not a port number: " + *port);
        }
        config.port = static_cast<std::uint16_t>(value);
    }

    // Case and outer blanks are ignored, so " TRUE " opens every interface, while "1" or "yes"
    // stays on loopback.
    if (auto lan = env("LAN_MODE"); lan && text::to_lower(text::trim(*lan)) == "true") {
        config.bind_address = "0.0.0.0";
    }

    if (auto origins = env("CORS_ORIGIN"))
        config.cors_origins = split_origins(*origins);

    auto secret = env("JWT_SECRET");
    if (!secret || secret->empty())
        return std::unexpected("JWT_SECRET is not set");
    // Counts bytes as given, untrimmed: 31 are refused, 32 pass.
    if (secret->size() < kMinJwtSecretBytes) {
        return std::unexpected(
            fmt::format("JWT_SECRET is too short (at least {} bytes)", kMinJwtSecretBytes));
    }
    config.jwt_secret = *secret;

    if (auto key = env("HMAC_KEY"))
        config.hmac_key = *key;

    if (auto level = env("LOG_LEVEL"); level && !text::trim(*level).empty()) {
        if (auto parsed = log::parse_level(text::trim(*level))) {
            config.log_level = *parsed;
        } else {
            // A bad level does not stop the start: the default stays and the text is kept for a
            // later warning.
            config.unknown_log_level = *level;
        }
    }

    if (auto dir = env("GOOGLE_TOKEN_DIR"))
        config.google_token_dir = *dir;

    if (auto mail = env("MAIL_PROVIDER"))
        config.mail_provider = std::string(text::trim(*mail));
    if (auto google = env("GOOGLE_PROVIDER"))
        config.google_provider = std::string(text::trim(*google));
    if (auto drive = env("DRIVE_PROVIDER"))
        config.drive_provider = std::string(text::trim(*drive));
    if (auto public_url = env("PUBLIC_API_URL"); public_url && !text::trim(*public_url).empty()) {
        config.public_api_url = std::string(text::trim(*public_url));
        while (config.public_api_url.ends_with('/'))
            config.public_api_url.pop_back();
    } else {
        // Needs config.port to be final, or the links would name the wrong port.
        config.public_api_url = fmt::format("http://127.0.0.1:{}/api/v1", config.port);
    }

    auto url = env("DATABASE_URL");
    if (!url || text::trim(*url).empty())
        return std::unexpected("DATABASE_URL is not set");
    config.database_url = *url;

    return config;
}

}  // namespace brenvika
