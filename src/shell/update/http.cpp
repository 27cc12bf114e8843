/*
 * Runs one blocking libcurl GET per call, once check_url has passed the address. perform sets up
 * the handle and gives one Transfer to three callbacks: on_header notes the announced length,
 * on_body has begin_body judge the status before any bytes reach the handlers, and on_progress
 * watches for a stall. A callback that stops the transfer leaves its reason in Transfer::failure,
 * which perform reports ahead of curl's own error. http_get_text gathers the chunks in a string up
 * to a cap, while http_download passes them to the caller's handlers.
 */
#include "shell/update/http.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <cctype>
#include <charconv>
#include <memory>

#include "util/text.hpp"

namespace vost::update {
namespace {

using Clock = std::chrono::steady_clock;

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
    void operator()(char* text) const { curl_free(text); }
};
template <class T>
using CurlPtr = std::unique_ptr<T, CurlDeleter>;

// Compares without regard to case. The casts are needed because std::tolower is undefined for
// negative values, which a plain char from 0x80 up can have.
bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The state one transfer's callbacks share.
struct Transfer {
    CURL* curl = nullptr;
    const HttpRequest* request = nullptr;
    const DownloadHandlers* handlers = nullptr;
    std::optional<std::uint64_t> content_length;
    // Stays 0 until begin_body asks curl for it, for instance when the connection failed.
    long status = 0;
    bool started = false;
    std::optional<std::string> failure;  // set by a callback that stopped the transfer
    Clock::time_point last_progress = Clock::now();
    curl_off_t last_received = 0;
};

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    std::string_view line(data, size * count);
    // Every answer (a redirect too) starts over with its status line.
    if (line.starts_with("HTTP/")) {
        // Without this, the length of a redirect's own body could be announced as the size of the
        // package.
        t.content_length.reset();
        return size * count;
    }
    auto colon = line.find(':');
    if (colon != std::string_view::npos &&
        iequals(vost::trim_whitespace(line.substr(0, colon)), "content-length")) {
        auto value = vost::trim_whitespace(line.substr(colon + 1));
        std::uint64_t length = 0;
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), length);
        // The whole value has to be a number: "1024" gives 1024, while "12abc", an empty value or
        // one too large for 64 bits leaves content_length as it was.
        if (ec == std::errc() && end == value.data() + value.size() && !value.empty())
            t.content_length = length;
    }
    return size * count;
}

// Judges the answer once per transfer, from the first body chunk or, for an empty body, from
// perform. A second call returns true even after a refusal, so callers must look at failure first,
// as perform does.
bool begin_body(Transfer& t) {
    if (t.started)
        return true;
    t.started = true;
    curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &t.status);
    if (t.status < 200 || t.status > 299) {
        t.failure = fmt::format("Download request failed with status: {}", t.status);
        return false;
    }
    if (t.handlers && t.handlers->on_response)
        t.handlers->on_response(t.content_length);
    return true;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    if (!begin_body(t))
        return CURL_WRITEFUNC_ERROR;
    auto chunk = std::span(reinterpret_cast<const std::byte*>(data), size * count);
    // on_chunk has to be set, unlike on_response, which is tested first. The chunk points into
    // curl's buffer and is valid only during this call.
    if (auto kept = t.handlers->on_chunk(chunk); !kept) {
        t.failure = kept.error();
        return CURL_WRITEFUNC_ERROR;
    }
    return size * count;
}

// curl keeps calling this while no data moves, which is what lets the stall limit end a silent
// connection. A non-zero return aborts the transfer.
int on_progress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
    auto& t = *static_cast<Transfer*>(user);
    auto now = Clock::now();
    // Any change restarts the clock, not only growth, as the counter may start again after a
    // redirect.
    if (received != t.last_received) {
        t.last_received = received;
        t.last_progress = now;
        return 0;
    }
    // A stall limit of 0 switches the check off. With 30000 ms, a gap of exactly 30000 ms still
    // passes and the first call after that ends the transfer.
    if (t.request->limits.stall.count() > 0 && now - t.last_progress > t.request->limits.stall) {
        t.failure = fmt::format("no data received for {} ms", t.request->limits.stall.count());
        return 1;
    }
    return 0;
}

std::expected<void, std::string> perform(Transfer& t, std::string_view accept) {
    CurlPtr<CURL> curl(curl_easy_init());
    if (!curl)
        return std::unexpected(std::string("cannot start an HTTP transfer"));
    t.curl = curl.get();
    const HttpRequest& r = *t.request;

    CurlPtr<curl_slist> headers;
    auto add_header = [&](const std::string& line) {
        // The list keeps its head; only the first append makes one.
        curl_slist* head = curl_slist_append(headers.get(), line.c_str());
        // Resetting to the same head on a later append would free the list that is still in use.
        if (head && !headers)
            headers.reset(head);
        return head != nullptr;
    };
    bool has_accept = false;
    for (const auto& [name, value] : r.headers) {
        has_accept = has_accept || iequals(name, "accept");
        if (!add_header(fmt::format("{}: {}", name, value)))
            return std::unexpected(std::string("out of memory"));
    }
    if (!has_accept && !add_header(fmt::format("Accept: {}", accept)))
        return std::unexpected(std::string("out of memory"));

    char error_text[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_USERAGENT, r.user_agent.c_str());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    // Applies to redirects only: even a transfer that began on plain http can be redirected only
    // to https.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(r.limits.connect.count()));
    // curl also reads 0 as no limit, so the default total passes straight through.
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(r.limits.total.count()));
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 64L * 1024L);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);

    // Restarted here so that set-up is not counted; waiting for the connection and the first byte
    // is.
    t.last_progress = Clock::now();
    CURLcode code = curl_easy_perform(c);
    // A callback that stops the transfer also makes curl return an error, but with a generic text,
    // so the recorded reason goes first.
    if (t.failure)
        return std::unexpected(*t.failure);
    if (code != CURLE_OK)
        return std::unexpected(std::string(*error_text ? error_text : curl_easy_strerror(code)));
    // An answer without a body never reached the body callback.
    if (!begin_body(t))
        return std::unexpected(*t.failure);
    return {};
}

}  // namespace

std::expected<void, std::string> check_url(std::string_view url) {
    CurlPtr<CURLU> parsed(curl_url());
    if (!parsed)
        return std::unexpected(std::string("out of memory"));
    std::string text(url);
    // With flags of 0 curl does not guess a scheme, so a text without one is refused here.
    if (curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK)
        return std::unexpected(fmt::format("\"{}\" is not an address", url));
    char* scheme_raw = nullptr;
    char* host_raw = nullptr;
    curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme_raw, 0);
    curl_url_get(parsed.get(), CURLUPART_HOST, &host_raw, 0);
    CurlPtr<char> scheme(scheme_raw);
    CurlPtr<char> host(host_raw);
    std::string_view s = scheme ? scheme.get() : "";
    std::string_view h = host ? host.get() : "";
    if (s == "https")
        return {};
    if (s == "http" && (h == "localhost" || h == "[::1]" || h.starts_with("127.")))
        return {};
    return std::unexpected(fmt::format("\"{}\" is not an https address", url));
}

std::expected<std::string, std::string> http_get_text(const HttpRequest& request,
                                                      std::size_t max_bytes) {
    if (auto allowed = check_url(request.url); !allowed)
        return std::unexpected(allowed.error());
    std::string body;
    DownloadHandlers handlers;
    handlers.on_chunk = [&](std::span<const std::byte> chunk) -> std::expected<void, std::string> {
        // With a cap of 10 and 8 bytes held, 2 more pass, while 3 more would make 11 and stop the
        // transfer before they are appended.
        if (body.size() + chunk.size() > max_bytes)
            return std::unexpected(fmt::format("the answer is longer than {} bytes", max_bytes));
        body.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
        return {};
    };
    Transfer t;
    t.request = &request;
    t.handlers = &handlers;
    if (auto done = perform(t, "application/json"); !done) {
        // Rewords a refused status for the feed. The status is 0 when the transfer failed before
        // it was read and 2xx when it broke off later; both keep perform's own text.
        if (t.status != 0 && (t.status < 200 || t.status > 299))
            return std::unexpected(fmt::format("the feed answered with status {}", t.status));
        return std::unexpected(done.error());
    }
    return body;
}

std::expected<void, std::string> http_download(const HttpRequest& request,
                                               const DownloadHandlers& handlers) {
    if (auto allowed = check_url(request.url); !allowed)
        return std::unexpected(allowed.error());
    Transfer t;
    t.request = &request;
    t.handlers = &handlers;
    return perform(t, "application/octet-stream");
}

}  // namespace vost::update
