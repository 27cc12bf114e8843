/*
 * Answers the two steps of a sign-in from a JSON file: exchange_code trades a code for an ID
 * token, and verify_id_token looks that token up to get the profile. The file is read again on
 * each call, so an edit takes effect without a restart. The codes already spent are kept in memory
 * only, for the life of the object, and one mutex covers both steps.
 */
#include "providers/google.hpp"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "text.hpp"

namespace brenvika::providers {

namespace {

constexpr std::string_view kStandInPrefix = "standin:";

std::optional<nlohmann::json> read_json(const std::string& path) {
    std::ifstream in(path);
    if (!in)
        return std::nullopt;
    std::stringstream s;
    s << in.rdbuf();
    // The false argument turns off exceptions, so bad JSON comes back as a discarded value. An
    // unreadable file, bad JSON and a root that is not an object all end as unavailable in the
    // callers.
    auto parsed = nlohmann::json::parse(s.str(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    return parsed;
}

// A missing key and a value that is not a string both give an empty string.
std::string text_of(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::expected<std::string, GoogleFailure> StandInGoogle::exchange_code(
    std::string_view code, std::string_view code_verifier, std::string_view redirect_uri) {
    std::lock_guard lock(mutex_);
    const auto plan = read_json(path_);
    if (!plan)
        return std::unexpected(GoogleFailure::unavailable);
    // Test and insertion happen under the same lock, so two calls at once cannot both spend one
    // code.
    if (used_codes_.contains(code))
        return std::unexpected(GoogleFailure::rejected);
    const auto codes = plan->find("codes");
    if (codes == plan->end() || !codes->is_array())
        return std::unexpected(GoogleFailure::rejected);
    for (const auto& entry : *codes) {
        if (!entry.is_object() || text_of(entry, "code") != code)
            continue;
        // As the provider does: the verifier must be the one the challenge was made from, and
        // the redirect address the one the code was sent to.
        if (text_of(entry, "code_verifier") != code_verifier ||
            text_of(entry, "redirect_uri") != redirect_uri) {
            // The first entry with the code decides; later entries with the same code are not
            // tried. The code is marked as used only after a match, so a mismatch does not spend
            // it.
            return std::unexpected(GoogleFailure::rejected);
        }
        used_codes_.emplace(code);
        return text_of(entry, "id_token");
    }
    return std::unexpected(GoogleFailure::rejected);
}

std::expected<GoogleProfile, GoogleFailure> StandInGoogle::verify_id_token(
    std::string_view id_token) {
    std::lock_guard lock(mutex_);
    const auto plan = read_json(path_);
    if (!plan)
        return std::unexpected(GoogleFailure::unavailable);
    const auto tokens = plan->find("id_tokens");
    if (tokens == plan->end() || !tokens->is_object())
        return std::unexpected(GoogleFailure::rejected);
    const auto found = tokens->find(std::string(id_token));
    if (found == tokens->end() || !found->is_object())
        return std::unexpected(GoogleFailure::rejected);
    GoogleProfile profile;
    profile.subject = text_of(*found, "sub");
    profile.email = text::to_lower(text::trim(text_of(*found, "email")));
    const auto verified = found->find("email_verified");
    // Only a JSON true counts: the text "true", a number or a missing field leaves the address
    // unverified.
    profile.email_verified =
        verified != found->end() && verified->is_boolean() && verified->get<bool>();
    profile.name = std::string(text::trim(text_of(*found, "name")));
    // The subject is the one field a profile must have; email and name may be empty.
    if (profile.subject.empty())
        return std::unexpected(GoogleFailure::rejected);
    return profile;
}

std::expected<std::unique_ptr<GoogleIdentity>, std::string> make_google_identity(
    std::string_view setting) {
    if (setting.empty())
        return std::make_unique<UnconfiguredGoogle>();
    if (setting.starts_with(kStandInPrefix) && setting.size() > kStandInPrefix.size()) {
        return std::make_unique<StandInGoogle>(std::string(setting.substr(kStandInPrefix.size())));
    }
    return std::unexpected("GOOGLE_PROVIDER is not a provider of this build: " +
                           std::string(setting));
}

}  // namespace brenvika::providers
