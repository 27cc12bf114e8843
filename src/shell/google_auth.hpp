#pragma once
// The browser half of the Google sign-in: PKCE values, the provider's page in the user's browser,
// and one redirect read on a loopback port. The interface exchanges the code itself.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/app.hpp"

namespace vost {

// Payload of "google-login-success".
struct PendingExchange {
    std::string code;
    std::string code_verifier;
    std::string redirect_uri;
};
platform::Json to_json(const PendingExchange& exchange);

// Settings of this edition, from the "googleSignIn" object of the application configuration.
struct GoogleLoginSettings {
    std::string authorization_endpoint;
    std::string client_id;
    std::string scope;
};
std::expected<GoogleLoginSettings, std::string> google_login_settings(
    const platform::AppConfig& config);

struct LoginTimings {
    std::chrono::milliseconds deadline{300'000};
    std::chrono::milliseconds poll_interval{150};
    std::chrono::milliseconds read_timeout{10'000};  // for the whole request line
};

struct PkceValues {
    std::string verifier;   // 64 lowercase hex digits
    std::string challenge;  // base64url of SHA-256(verifier), no padding
    std::string state;      // 32 lowercase hex digits
};
PkceValues make_pkce_values();
std::string code_challenge(std::string_view verifier);

std::string redirect_address(std::uint16_t port);
std::string authorization_address(const GoogleLoginSettings& settings,
                                  std::string_view redirect_uri, std::string_view state,
                                  std::string_view challenge);

struct RedirectValues {
    std::optional<std::string> code;
    std::optional<std::string> state;
    std::optional<std::string> error;
};
// The "code", "state" and "error" of the redirect's request line, percent-decoded; nullopt when
// its target has no query.
std::optional<RedirectValues> redirect_values(std::string_view request_line);

// A TCP listener on 127.0.0.1 with a port the system picked; closed when dropped.
class LoopbackListener {
  public:
    static std::expected<LoopbackListener, std::string> bind();
    LoopbackListener(LoopbackListener&& other) noexcept;
    LoopbackListener& operator=(LoopbackListener&& other) noexcept;
    ~LoopbackListener();

    int fd() const { return fd_; }
    std::expected<std::uint16_t, std::string> port() const;

  private:
    explicit LoopbackListener(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// Waits for the one redirect. `stop` ends the wait early (the program is closing).
std::expected<PendingExchange, std::string> run_login_listener(
    LoopbackListener& listener, const std::string& verifier, const std::string& expected_state,
    std::uint16_t port, const LoginTimings& timings = {}, const std::atomic<bool>* stop = nullptr);

// One HTTP/1.1 response in one write; write errors are ignored.
void write_http_response(int connection, int status, std::string_view content_type,
                         std::string_view body);

// Managed state: the listener threads of sign-ins still waiting; joined when dropped.
class GoogleLoginThreads {
  public:
    static constexpr const char* kStateName = "GoogleLoginThreads";
    ~GoogleLoginThreads();
    std::expected<void, std::string> start(std::function<void(const std::atomic<bool>& stop)> body);

  private:
    struct Entry {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    std::mutex mutex_;
    std::vector<Entry> entries_;
    std::atomic<bool> stop_{false};
};

// The command "start_google_id_login": true once the browser was asked to open the provider's
// page; the outcome follows as "google-login-success" or "google-login-error".
std::expected<bool, std::string> start_google_id_login(const platform::AppHandle& app);
std::expected<bool, std::string> start_google_id_login(const platform::AppHandle& app,
                                                       const GoogleLoginSettings& settings,
                                                       const LoginTimings& timings);

}  // namespace vost
