#pragma once
// The two per-install secrets of the local API service, kept in "instance.key".

#include <expected>
#include <filesystem>
#include <string>

#include "platform/app.hpp"

namespace vost {

struct InstanceSecrets {
    std::string jwt_secret;
    std::string hmac_key;
};

// 64 lowercase hexadecimal characters: the random digits of two version-4 UUIDs.
std::string generate_secret();

// Reads the secrets of this installation, or creates them on first use.
std::expected<InstanceSecrets, std::string> load_or_create(const platform::AppHandle& app);
// The same, in a given application data directory.
std::expected<InstanceSecrets, std::string> load_or_create_in(const std::filesystem::path& dir);

}  // namespace vost
