/*
 * Runs a browser sign-in by the OAuth authorization code flow with PKCE. It makes one-time values,
 * opens a listener on the loopback address, sends the browser to the sign-in page, and waits on a
 * background thread for the redirect that brings the code. The listener has to exist before the
 * address is built, because the address names its port. The thread reports through events: on
 * success the interface receives the code, the verifier and the redirect URI, which it needs to
 * redeem the code.
 */
#include "shell/google_auth.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <poll.h>
#include <sodium.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <system_error>

#include "platform/browser.hpp"
#include "platform/log.hpp"
#include "platform/thread.hpp"
#include "shell/instance_secret.hpp"
#include "util/text.hpp"

namespace vost {
namespace {

using Clock = std::chrono::steady_clock;

// Bounds the request line and sizes the read buffer, so one receive can fill the whole allowance.
constexpr std::size_t kRequestLineLimit = 8 * 1024;
constexpr std::string_view kCallbackPath = "/oauth2callback";

// Everything the page uses is inline, because the listener stops after sending it and could not
// serve a second file. Browsers may refuse to close a tab that a script did not open, so the page
// also asks the user to do it.
constexpr std::string_view kSuccessPage = R"html(<!doctype html>
<html lang="tr">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Brenvika — Giriş Başarılı</title>
<style>
  :root { color-scheme: light dark; --accent: #b8960c; --bg: #f6f4ee; --card: #ffffff; --text: #1f1d17; --muted: #6b6658; }
  @media (prefers-color-scheme: dark) {
    :root { --accent: #d4af37; --bg: #15140f; --card: #211f18; --text: #f2efe6; --muted: #a8a293; }
  }
  * { box-sizing: border-box; }
  body { margin: 0; min-height: 100vh; display: flex; align-items: center; justify-content: center;
         padding: 1.5rem; background: var(--bg); color: var(--text);
         font-family: system-ui, -apple-system, "Segoe UI", Roboto, sans-serif; }
  .card { width: 100%; max-width: 440px; padding: 2.5rem 2rem; border-radius: 18px; text-align: center;
          background: var(--card); box-shadow: 0 10px 30px rgba(0, 0, 0, 0.08); }
  .badge { width: 72px; height: 72px; margin: 0 auto 1.25rem; border-radius: 50%;
           display: flex; align-items: center; justify-content: center;
           background: color-mix(in srgb, var(--accent) 16%, transparent); }
  .badge svg { width: 38px; height: 38px; }
  .badge path { fill: none; stroke: var(--accent); stroke-width: 3; stroke-linecap: round;
                stroke-linejoin: round; stroke-dasharray: 40; stroke-dashoffset: 40;
                animation: draw 0.6s ease-out 0.15s forwards; }
  @keyframes draw { to { stroke-dashoffset: 0; } }
  .label { margin: 0 0 0.5rem; font-size: 0.75rem; font-weight: 600; letter-spacing: 0.08em;
           text-transform: uppercase; color: var(--accent); }
  h1 { margin: 0 0 0.75rem; font-size: 1.4rem; }
  p { margin: 0 0 0.75rem; line-height: 1.5; }
  .hint { margin: 1rem 0 0; font-size: 0.8rem; color: var(--muted); }
</style>
</head>
<body>
<main class="card">
  <div class="badge"><svg viewBox="0 0 24 24" aria-hidden="true"><path d="M5 12.5l4.5 4.5L19 7.5"/></svg></div>
  <p class="label">Giriş Başarılı</p>
  <h1>Brenvika'a giriş yapıldı</h1>
  <p>Google hesabınızla kimliğiniz doğrulandı. Bu sekmeyi kapatıp Brenvika uygulamasına dönebilirsiniz.</p>
  <p class="hint">Bu pencere birkaç saniye içinde otomatik olarak kapanmayı deneyecek.</p>
</main>
<script>
  setTimeout(function () { try { window.close(); } catch (e) {} }, 2500);
</script>
</body>
</html>
)html";

// Fixed text without the reason, so nothing from the request is echoed into the page; the reason
// goes to the interface instead.
constexpr std::string_view kFailurePage = R"html(<!doctype html>
<html>
<head>
<meta charset="utf-8">
<title>Brenvika</title>
</head>
<body style="font-family: system-ui, -apple-system, 'Segoe UI', Roboto, sans-serif; text-align: center; padding: 3rem;">
<h1>Giriş tamamlanmadı</h1>
<p>Bu sekmeyi kapatabilirsiniz.</p>
</body>
</html>
)html";

std::string error_text(int error) {
    return std::strerror(error);
}

// The search resumes behind the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty: it would match at every position and the loop would
// not end.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Unlike std::isspace, this does not depend on the locale and accepts negative char values.
bool is_ascii_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// A connection accepted from the listener; closed when dropped.
class Connection {
  public:
    explicit Connection(int fd) : fd_(fd) {}
    // Not copyable, since two owners would close the same descriptor twice.
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() {
        // Unread request bytes would turn the close into a reset that can cost the browser
        // the response; take what already arrived first.
        std::array<char, 4096> sink{};
        // MSG_DONTWAIT ends the loop as soon as nothing is queued, so closing does not wait for a
        // silent peer although the socket is blocking.
        while (::recv(fd_, sink.data(), sink.size(), MSG_DONTWAIT) > 0) {
        }
        ::close(fd_);
    }
    int fd() const { return fd_; }

  private:
    int fd_;
};

// The request's first line, up to and without its end; read within `timeout` in all.
std::expected<std::string, std::string> read_request_line(int fd, std::chrono::milliseconds timeout,
                                                          std::chrono::milliseconds slice,
                                                          const std::atomic<bool>* stop) {
    std::string line;
    // One deadline for the whole line: a peer that sends a byte at a time does not gain time with
    // each byte.
    auto deadline = Clock::now() + timeout;
    std::array<char, kRequestLineLimit> buffer{};
    for (;;) {
        // Looked at once per slice, so shutdown waits about one slice at most for this loop.
        if (stop && stop->load())
            return std::unexpected(std::string("the program is closing"));
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // EAGAIN is what a socket's own receive timeout reports, so running out of time reads the
        // same here.
        if (left.count() <= 0)
            return std::unexpected(error_text(EAGAIN));
        pollfd p{fd, POLLIN, 0};
        // The cast above cuts fractions off, and the added millisecond makes up for it: with 30.7
        // ms left and a slice of 50, the wait is 31 ms. It also keeps a slice of zero from turning
        // the loop into a busy one.
        int ready = ::poll(&p, 1, static_cast<int>(std::min(left, slice).count()) + 1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(error_text(errno));
        }
        // The slice passed without data; go round to check the stop flag and the deadline again.
        if (ready == 0)
            continue;
        // Cannot be zero, because a full line without a newline has already returned below. A
        // zero-sized receive would return 0 and look like the end of the stream.
        std::size_t room = kRequestLineLimit - line.size();
        ssize_t n = ::recv(fd, buffer.data(), std::min(room, buffer.size()), 0);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return std::unexpected(error_text(errno));
        }
        // What has arrived so far then counts as the line, even when it is empty or lacks a
        // newline.
        if (n == 0)
            break;  // the peer finished sending
        line.append(buffer.data(), static_cast<std::size_t>(n));
        if (auto end = line.find('\n'); end != std::string::npos) {
            // The newline stays in the result and the headers behind it are cut off. target_query
            // splits at white space, so the newline does not get into the target.
            line.resize(end + 1);
            break;
        }
        // Tested after the search for the newline, so a line of exactly 8192 bytes including its
        // newline is still accepted.
        if (line.size() >= kRequestLineLimit)
            return std::unexpected(
                fmt::format("the request line is longer than {} bytes", kRequestLineLimit));
    }
    // This covers the raw bytes only. Percent-encoded ones are plain ASCII at this point, so
    // utf8_value checks them again after decoding.
    if (!is_valid_utf8(line))
        return std::unexpected(std::string("stream did not contain valid UTF-8"));
    return line;
}

// The query of the request target: after its first "?" up to the next "?" or the end.
std::optional<std::string_view> target_query(std::string_view line) {
    // Walks the words of the line. For "GET /oauth2callback?code=a&state=b HTTP/1.1" the target
    // starts at index 4 and the result is "code=a&state=b". The result points into `line`, which
    // must outlive it.
    std::size_t i = 0;
    auto skip_space = [&] {
        while (i < line.size() && is_ascii_space(line[i]))
            ++i;
    };
    auto skip_word = [&] {
        while (i < line.size() && !is_ascii_space(line[i]))
            ++i;
    };
    skip_space();
    skip_word();  // the method
    skip_space();
    std::size_t start = i;
    skip_word();
    std::string_view target = line.substr(start, i - start);
    auto question = target.find('?');
    if (target.empty() || question == std::string_view::npos)
        return std::nullopt;
    std::string_view query = target.substr(question + 1);
    // "/p?a=1?b=2" yields "a=1"; without a second "?" the count is npos and the whole rest is
    // kept.
    return query.substr(0, query.find('?'));
}

// Real codes, states and errors are ASCII; a value whose bytes are not UTF-8 is left out, so the
// page's event that carries the values can always be written.
std::optional<std::string> utf8_value(std::string_view encoded) {
    std::string decoded = percent_decode(encoded);
    if (!is_valid_utf8(decoded))
        return std::nullopt;
    return decoded;
}

// A repeated name overwrites the earlier value, so the last one counts. Names are compared as
// sent, without decoding, and other names are ignored.
RedirectValues query_values(std::string_view query) {
    RedirectValues values;
    std::size_t start = 0;
    // The end is included so that the last piece is handled: with "a&" the starts are 0 and 2, and
    // then 3 ends the loop. An empty query makes one pass with an empty piece.
    while (start <= query.size()) {
        auto end = query.find('&', start);
        if (end == std::string_view::npos)
            end = query.size();
        std::string_view piece = query.substr(start, end - start);
        if (piece.starts_with("code="))
            values.code = utf8_value(piece.substr(5));
        else if (piece.starts_with("state="))
            values.state = utf8_value(piece.substr(6));
        else if (piece.starts_with("error="))
            values.error = utf8_value(piece.substr(6));
        start = end + 1;
    }
    return values;
}

// Answers a request that is not the redirect, such as a browser's fetch of a site icon, while the
// sign-in goes on waiting.
void answer_keep_waiting(int fd) {
    write_http_response(fd, 204, "text/plain", "");
}

std::optional<std::chrono::milliseconds> test_deadline() {
    const char* hooks = std::getenv("VOST_TEST_HOOKS");
    const char* value = std::getenv("VOST_TEST_GOOGLE_LOGIN_DEADLINE_MS");
    // Both variables are needed: a deadline alone has no effect unless the hooks variable is
    // exactly "1".
    if (!hooks || std::string_view(hooks) != "1" || !value || !*value)
        return std::nullopt;
    char* end = nullptr;
    long long ms = std::strtoll(value, &end, 10);
    // The whole text must be a positive number: "1500" gives 1500 ms, while "15s" stops at "s" and
    // leaves the normal deadline in force.
    if (*end != '\0' || ms <= 0)
        return std::nullopt;
    return std::chrono::milliseconds(ms);
}

}  // namespace

// The keys are the parameter names of an OAuth token request, and the receiver of the success
// event depends on them.
platform::Json to_json(const PendingExchange& exchange) {
    return {{"code", exchange.code},
            {"code_verifier", exchange.code_verifier},
            {"redirect_uri", exchange.redirect_uri}};
}

std::expected<GoogleLoginSettings, std::string> google_login_settings(
    const platform::AppConfig& config) {
    const auto& raw = config.raw;
    auto section = raw.is_object() ? raw.find("googleSignIn") : raw.end();
    // Types are checked before anything is read, so a configuration of the wrong shape gives an
    // error text instead of a JSON exception.
    if (!raw.is_object() || section == raw.end() || !section->is_object())
        return std::unexpected(std::string("the configuration has no googleSignIn settings"));
    GoogleLoginSettings settings;
    // Pairs each key with the member it fills, so one check serves them all. The first missing,
    // empty or non-text value ends the loop and the partly filled settings are discarded.
    for (auto [key, target] :
         {std::pair{"authorizationEndpoint", &settings.authorization_endpoint},
          std::pair{"clientId", &settings.client_id}, std::pair{"scope", &settings.scope}}) {
        auto value = section->find(key);
        if (value == section->end() || !value->is_string() || value->get<std::string>().empty())
            return std::unexpected(fmt::format("the googleSignIn setting {} is missing", key));
        *target = value->get<std::string>();
    }
    return settings;
}

// The S256 method of PKCE: the SHA-256 of the verifier's characters in URL-safe base64 without
// padding. The 32 digest bytes become 43 characters.
std::string code_challenge(std::string_view verifier) {
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(verifier.data()),
                       verifier.size());
    // The length macro counts the terminating zero, so the array has 44 places and the string
    // built from it below stops at the zero.
    std::array<char, sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES,
                                               sodium_base64_VARIANT_URLSAFE_NO_PADDING)>
        text{};
    sodium_bin2base64(text.data(), text.size(), digest.data(), digest.size(),
                      sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    return std::string(text.data());
}

PkceValues make_pkce_values() {
    // A secret is exactly the verifier's form: the digits of two random version-4 UUIDs.
    std::string verifier = generate_secret();
    // Comes from a secret of its own, not from the verifier: the state travels in the browser's
    // address, where no part of the verifier may show.
    std::string state = generate_secret().substr(0, 32);
    // Has to be computed before the verifier is moved out in the return.
    std::string challenge = code_challenge(verifier);
    return {std::move(verifier), std::move(challenge), std::move(state)};
}

std::string redirect_address(std::uint16_t port) {
    return fmt::format("http://127.0.0.1:{}{}", port, kCallbackPath);
}

std::string authorization_address(const GoogleLoginSettings& settings,
                                  std::string_view redirect_uri, std::string_view state,
                                  std::string_view challenge) {
    std::string redirect =
        replace_all(replace_all(std::string(redirect_uri), ":", "%3A"), "/", "%2F");
    // Scopes are separated by spaces: "openid email" becomes "openid%20email".
    std::string scope = replace_all(settings.scope, " ", "%20");
    // The endpoint must come without a query of its own, since "?" is appended to it. It and the
    // client id are inserted exactly as configured; the challenge uses an alphabet that needs no
    // encoding.
    return fmt::format(
        "{}?client_id={}&redirect_uri={}&response_type=code&scope={}&state={}&access_type=online&"
        "prompt=select_account&code_challenge={}&code_challenge_method=S256",
        settings.authorization_endpoint, settings.client_id, redirect, scope, state, challenge);
}

// Gives nullopt for a request without a query. A query without a known name gives a result whose
// values are unset, and the caller has to tell the two apart from a real redirect.
std::optional<RedirectValues> redirect_values(std::string_view request_line) {
    auto query = target_query(request_line);
    if (!query)
        return std::nullopt;
    return query_values(*query);
}

// --- the listener -----------------------------------------------------------------------------

std::expected<LoopbackListener, std::string> LoopbackListener::bind() {
    // Close-on-exec keeps programs started later, such as the browser, from inheriting the socket
    // and holding the port open.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::unexpected(error_text(errno));
    // Owns the descriptor from here on, so the failure return below closes it.
    LoopbackListener listener(fd);
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Loopback only, so other machines cannot reach the port.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one; port() reads the choice back.
    address.sin_port = 0;
    // The socket listens from here on. A redirect that comes before the thread first accepts waits
    // in the queue.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 128) != 0)
        return std::unexpected(error_text(errno));
    return listener;
}

// The source is left with -1, which the destructor and the assignment take as nothing to close.
LoopbackListener::LoopbackListener(LoopbackListener&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

LoopbackListener& LoopbackListener::operator=(LoopbackListener&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

LoopbackListener::~LoopbackListener() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::expected<std::uint16_t, std::string> LoopbackListener::port() const {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return std::unexpected(error_text(errno));
    // The address holds the port in network byte order.
    return ntohs(address.sin_port);
}

void write_http_response(int connection, int status, std::string_view content_type,
                         std::string_view body) {
    // Knows the reasons for the statuses used here; a new status needs its own entry, or it is
    // sent as "OK".
    std::string_view reason = status == 400 ? "Bad Request" : status == 204 ? "No Content" : "OK";
    // The length counts bytes, not letters, as HTTP wants it; the pages hold Turkish letters that
    // take two bytes each in UTF-8.
    std::string response = fmt::format(
        "HTTP/1.1 {} {}\r\nContent-Type: {}\r\nContent-Length: {}\r\nConnection: close\r\n\r\n{}",
        status, reason, content_type, body.size(), body);
    std::size_t sent = 0;
    while (sent < response.size()) {
        // A send may take part of the data, so the loop goes on from what was accepted.
        // MSG_NOSIGNAL turns a browser that has gone away into an error here instead of a SIGPIPE
        // that would end the process.
        ssize_t n =
            ::send(connection, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        // The answer is given up silently: the outcome of the sign-in does not depend on the page
        // being seen.
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
}

std::expected<PendingExchange, std::string> run_login_listener(
    LoopbackListener& listener, const std::string& verifier, const std::string& expected_state,
    std::uint16_t port, const LoginTimings& timings, const std::atomic<bool>* stop) {
    // Accepting must not block, or the loop could not notice the stop flag or the deadline while
    // no browser connects.
    int flags = ::fcntl(listener.fd(), F_GETFL);
    if (flags < 0 || ::fcntl(listener.fd(), F_SETFL, flags | O_NONBLOCK) != 0)
        return std::unexpected(fmt::format("Dinleyici yapılandırılamadı: {}", error_text(errno)));

    // Checked between connections; one accepted just before the end may still be read for up to
    // read_timeout.
    auto deadline = Clock::now() + timings.deadline;
    while (Clock::now() < deadline) {
        if (stop && stop->load())
            return std::unexpected(std::string("the program is closing"));
        int fd = ::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                auto left = deadline - Clock::now();
                // Sleeps no longer than the time left: with an interval of 50 ms and 20 ms to go,
                // it sleeps 20. A negative rest returns at once.
                std::this_thread::sleep_for(std::min<Clock::duration>(timings.poll_interval, left));
                continue;
            }
            if (errno == EINTR)
                continue;
            return std::unexpected(fmt::format("Bağlantı kabul hatası: {}", error_text(errno)));
        }
        // Closes the connection on each way out of this pass, after the answer has been written.
        Connection connection(fd);
        // The connection must be blocking: write_http_response gives up on EAGAIN, which would cut
        // a page short.
        int conn_flags = ::fcntl(fd, F_GETFL);
        if (conn_flags < 0 || ::fcntl(fd, F_SETFL, conn_flags & ~O_NONBLOCK) != 0)
            return std::unexpected(
                fmt::format("Bağlantı yapılandırılamadı: {}", error_text(errno)));

        auto line = read_request_line(fd, timings.read_timeout, timings.poll_interval, stop);
        if (!line)
            return std::unexpected(fmt::format("HTTP isteği okunamadı: {}", line.error()));

        auto redirect = redirect_values(*line);
        if (!redirect) {
            answer_keep_waiting(fd);
            continue;
        }
        const RedirectValues& values = *redirect;
        // Looked at before the code, so a redirect that carries both counts as failed.
        // "access_denied" is OAuth's word for a refusal by the user and is reported as a cancelled
        // sign-in.
        if (values.error) {
            write_http_response(fd, 200, "text/html; charset=utf-8", kFailurePage);
            if (*values.error == "access_denied")
                return std::unexpected(std::string("Google girişi iptal edildi."));
            return std::unexpected(fmt::format("Google girişi başarısız: {}", *values.error));
        }
        if (values.code) {
            // The state shows that the redirect answers this attempt. A missing state is treated
            // like a wrong one, and either ends the sign-in instead of waiting for another
            // request.
            if (values.state && *values.state == expected_state) {
                write_http_response(fd, 200, "text/html; charset=utf-8", kSuccessPage);
                // Carries the verifier along, because the code can be redeemed only together with
                // it.
                return PendingExchange{*values.code, verifier, redirect_address(port)};
            }
            write_http_response(fd, 400, "text/plain; charset=utf-8", "Gecersiz istek.");
            return std::unexpected(std::string(
                "Google yanıtı doğrulanamadı (state eşleşmedi). Güvenlik gereği giriş iptal "
                "edildi."));
        }
        // A query with neither a code nor an error, for instance one whose code did not decode to
        // UTF-8.
        answer_keep_waiting(fd);
    }
    return std::unexpected(
        std::string("Google girişi zaman aşımına uğradı (5 dk). Lütfen yeniden deneyin."));
}

// --- listener threads -------------------------------------------------------------------------

GoogleLoginThreads::~GoogleLoginThreads() {
    // Set before joining, so the threads leave their loops at the next check instead of running to
    // the deadline.
    stop_ = true;
    std::vector<Entry> entries;
    {
        std::lock_guard lock(mutex_);
        // The entries are moved out under the lock and joined after it is released, so the mutex
        // is not held while waiting.
        entries.swap(entries_);
    }
    for (auto& entry : entries) {
        if (!entry.thread.joinable())
            continue;
        // A sign-in thread can hold the last handle of the application and so end up here.
        if (entry.thread.get_id() == std::this_thread::get_id())
            entry.thread.detach();
        else
            entry.thread.join();
    }
}

std::expected<void, std::string> GoogleLoginThreads::start(
    std::function<void(const std::atomic<bool>& stop)> body) {
    std::lock_guard lock(mutex_);
    // Threads of sign-ins that already ended are joined here, so the list stays short.
    std::erase_if(entries_, [](Entry& entry) {
        // The flag is the last thing a thread sets, so the join below returns almost at once.
        if (!entry.finished->load())
            return false;
        entry.thread.join();
        return true;
    });
    // Shared by the thread and its entry. A thread that was detached in the destructor can still
    // set it after this object is gone.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    try {
        // `this` is captured for stop_, which the body gets by reference. The destructor joins the
        // threads, so the flag outlives them; the detached one must not touch it after the
        // destructor has run.
        std::thread thread([this, body = std::move(body), finished] {
            platform::set_current_thread_name("google-login-listener");
            body(stop_);
            finished->store(true);
        });
        entries_.push_back({std::move(thread), finished});
    } catch (const std::system_error& e) {
        // std::thread throws when the system cannot start another thread; callers get that as an
        // error text.
        return std::unexpected(e.code().message());
    }
    return {};
}

// --- the command ------------------------------------------------------------------------------

std::expected<bool, std::string> start_google_id_login(const platform::AppHandle& app,
                                                       const GoogleLoginSettings& settings,
                                                       const LoginTimings& timings) {
    PkceValues values = make_pkce_values();

    // Opened before the browser, so the redirect finds a listener however fast it comes. An early
    // return below closes the port again.
    auto listener = LoopbackListener::bind();
    if (!listener)
        return std::unexpected(
            fmt::format("Giriş geri dönüş portu açılamadı: {}", listener.error()));
    auto port = listener->port();
    if (!port)
        return std::unexpected(fmt::format("Giriş geri dönüş portu okunamadı: {}", port.error()));

    std::string redirect = redirect_address(*port);
    std::string address = authorization_address(settings, redirect, values.state, values.challenge);
    // No thread runs yet, so a failure here leaves nothing behind to wait for a redirect.
    if (auto opened = platform::open_in_browser(address); !opened)
        return std::unexpected(fmt::format("Tarayıcı açılamadı: {}", opened.error()));

    app.manage(std::make_shared<GoogleLoginThreads>());
    auto threads = app.state<GoogleLoginThreads>();
    // std::function needs a callable that can be copied, while the listener can only be moved, so
    // it is held through a shared pointer.
    auto shared_listener = std::make_shared<LoopbackListener>(std::move(*listener));
    // Weak: the application must not be kept alive (or ended) by a sign-in thread.
    std::weak_ptr<platform::AppCore> weak_app = app.core();
    // The values are captured by copy, because this function returns long before the thread is
    // done. The lambda is mutable so that it can release the listener itself.
    auto started = threads->start([weak_app, shared_listener = std::move(shared_listener),
                                   verifier = values.verifier, state = values.state, port = *port,
                                   timings](const std::atomic<bool>& stop) mutable {
        auto result = run_login_listener(*shared_listener, verifier, state, port, timings, &stop);
        if (stop.load())
            return;  // the program is closing; nobody is left to tell
        // Locked only after the wait, so the application is held just while the result is
        // delivered.
        auto core = weak_app.lock();
        if (!core)
            return;
        platform::AppHandle app(core);
        if (result) {
            app.emit("google-login-success", to_json(*result));
        } else {
            // Escaped: the text can hold what the redirect carried.
            platform::log_warn("google-login", "sign-in ended: {}",
                               platform::Json(result.error())
                                   .dump(-1, ' ', false, platform::Json::error_handler_t::replace));
            app.emit("google-login-error", {{"message", result.error()}});
        }
        shared_listener.reset();  // the port is closed here
    });
    if (!started)
        return std::unexpected(
            fmt::format("Giriş dinleyici thread başlatılamadı: {}", started.error()));
    // True means that the sign-in has begun, not that it succeeded; the events carry the outcome.
    return true;
}

// The entry point for the command: it adds the configured settings and the default timings, whose
// deadline a test may replace.
std::expected<bool, std::string> start_google_id_login(const platform::AppHandle& app) {
    auto settings = google_login_settings(app.config());
    if (!settings)
        return std::unexpected(settings.error());
    LoginTimings timings;
    if (auto deadline = test_deadline())
        timings.deadline = *deadline;
    return start_google_id_login(app, *settings, timings);
}

}  // namespace vost
