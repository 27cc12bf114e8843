#pragma once
// Google sign-in as the service sees it: turning the desktop's authorisation code into an ID
// token, and reading a verified profile out of an ID token. The provider is chosen by the
// GOOGLE_PROVIDER setting: unset, this build talks to no identity provider and says so;
// "standin:<file>" answers from a JSON file that a test writes (codes it will exchange and the
// profiles behind the ID tokens it will accept):
//   {"codes": [{"code", "code_verifier", "redirect_uri", "id_token"}],
//    "id_tokens": {"<id token>": {"sub", "email", "email_verified", "name"}}}

#include <expected>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace brenvika::providers {

struct GoogleProfile {
    std::string subject;  // "sub": the account's stable id
    std::string email;    // lower-cased
    bool email_verified = false;
    std::string name;
};

enum class GoogleFailure {
    not_configured,  // no provider in this build
    rejected,        // the code or token is not valid
    unavailable,     // the provider could not be asked
};

class GoogleIdentity {
  public:
    virtual ~GoogleIdentity() = default;
    virtual bool configured() const = 0;
    // The ID token for an authorisation code of the PKCE flow.
    virtual std::expected<std::string, GoogleFailure> exchange_code(
        std::string_view code, std::string_view code_verifier, std::string_view redirect_uri) = 0;
    virtual std::expected<GoogleProfile, GoogleFailure> verify_id_token(
        std::string_view id_token) = 0;
};

class UnconfiguredGoogle final : public GoogleIdentity {
  public:
    bool configured() const override { return false; }
    std::expected<std::string, GoogleFailure> exchange_code(std::string_view, std::string_view,
                                                            std::string_view) override {
        return std::unexpected(GoogleFailure::not_configured);
    }
    std::expected<GoogleProfile, GoogleFailure> verify_id_token(std::string_view) override {
        return std::unexpected(GoogleFailure::not_configured);
    }
};

class StandInGoogle final : public GoogleIdentity {
  public:
    explicit StandInGoogle(std::string path) : path_(std::move(path)) {}
    bool configured() const override { return true; }
    std::expected<std::string, GoogleFailure> exchange_code(std::string_view code,
                                                            std::string_view code_verifier,
                                                            std::string_view redirect_uri) override;
    std::expected<GoogleProfile, GoogleFailure> verify_id_token(std::string_view id_token) override;

  private:
    std::string path_;
    std::mutex mutex_;
    std::set<std::string, std::less<>> used_codes_;  // a code is good for one exchange
};

std::expected<std::unique_ptr<GoogleIdentity>, std::string> make_google_identity(
    std::string_view setting);

}  // namespace brenvika::providers
