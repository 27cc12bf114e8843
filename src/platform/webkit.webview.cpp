/*
 * Builds the application's windows around WebKitGTK views and answers what their pages ask for.
 * The constructor prepares one web context and one content manager for all views: the context
 * routes requests for the app's scheme to serve, and the content manager injects the bridge script
 * and routes page messages to on_message. A message must begin with the door key of this run
 * before it is parsed and dispatched, and its answer returns through the main loop. wrap_in_window
 * adds entries to views_ and the destroy signal removes them; closing, focusing and event delivery
 * work from that list.
 */
#include "platform/private/webkit.webview.hpp"

#include <fmt/format.h>
#include <libsoup/soup.h>
#include <sys/random.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/bridge_message.hpp"
#include "platform/log.hpp"
#include "platform/opener.hpp"

extern "C" const char vost_bridge_script[];  // generated from bridge.js

namespace vost::platform {
namespace {

constexpr const char* kScheme = "vost";
// The same origin is spelled out in is_app_uri and in the script's allow list; the three must
// agree.
constexpr const char* kOrigin = "vost://localhost";
// Must equal the detail after "::" in the signal name the constructor connects, or page messages
// reach nobody.
constexpr const char* kHandlerName = "vost";

// Fills the first occurrence of each marker in the bridge script; a marker that is absent is
// skipped.
std::string bridge_source(const AppConfig& config, const std::string& door_key) {
    std::string source = vost_bridge_script;
    for (const auto& [marker, value] :
         {std::pair<std::string, std::string>{"__VOST_APP_VERSION__", config.version},
          {"__VOST_DOOR_KEY__", door_key}}) {
        auto at = source.find(marker);
        // dump() adds the quotes and escapes, so version 1.2.0 goes in as "1.2.0" with its quotes,
        // a complete JavaScript string literal.
        if (at != std::string::npos)
            source.replace(at, marker.size(), Json(value).dump());
    }
    return source;
}

// 32 hexadecimal digits from the system's secure source; new for every run.
std::string new_door_key() {
    unsigned char bytes[16];
    // getrandom may deliver fewer bytes than asked for, so the loop continues after those already
    // filled.
    std::size_t done = 0;
    while (done < sizeof bytes) {
        ssize_t n = getrandom(bytes + done, sizeof bytes - done, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // Without a secure source the door could be opened by a guess.
        if (n < 0)
            std::abort();
        done += static_cast<std::size_t>(n);
    }
    std::string key;
    // The padding keeps two digits for small bytes (10 becomes "0a"), so the key has 32 characters
    // whatever the bytes are.
    for (unsigned char b : bytes)
        key += fmt::format("{:02x}", b);
    return key;
}

// Compares without stopping at the first difference.
bool same_key(std::string_view a, std::string_view b) {
    // A text shorter than the key is refused here, which also keeps the loop below within both
    // strings.
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    // A differing bit stays set in diff: 'a' ^ 'b' is 3, and later equal characters only add 0.
    for (std::size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// True for addresses of the app's own origin.
bool is_app_uri(std::string_view uri) {
    // The slash is part of the prefix so that a longer host name beginning with "localhost" does
    // not match; the bare origin therefore needs its own test.
    return uri.starts_with("vost://localhost/") || uri == "vost://localhost";
}

// Returns -1 when the process's stat line cannot be read or has no closing parenthesis.
double seconds_since_process_start() {
    // The bench reads this to measure exec → DOMContentLoaded without instrumenting the page.
    timespec now{};
    // The kernel gives the start time counted from boot, so "now" must be taken from the boot
    // clock, not from wall time.
    clock_gettime(CLOCK_BOOTTIME, &now);
    FILE* stat = std::fopen("/proc/self/stat", "r");
    if (!stat)
        return -1;
    char buffer[1024] = {};
    std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, stat);
    std::fclose(stat);
    buffer[n] = '\0';
    // The program name stands in parentheses and may itself hold spaces or ')', so fields are
    // counted only after the last ')'.
    const char* after_comm = std::strrchr(buffer, ')');
    if (!after_comm)
        return -1;
    unsigned long long start_ticks = 0;
    // The name is field 2 and each space begins the next one: the first space after ')' leads to
    // field 3, and the start time is field 22.
    int field = 2;
    for (const char* p = after_comm + 1; *p; ++p) {
        if (*p == ' ' && ++field == 22) {
            start_ticks = std::strtoull(p + 1, nullptr, 10);
            break;
        }
    }
    // The start time is in clock ticks: 12345 ticks at 100 per second are 123.45 s after boot.
    double start = static_cast<double>(start_ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9 - start;
}

// Ends a request with a status and an empty body. The request takes what it needs, so the local
// references to stream and response are dropped on return.
void finish_with_status(WebKitURISchemeRequest* request, int status, const char* reason) {
    auto stream = adopt(g_memory_input_stream_new());
    auto response = adopt(webkit_uri_scheme_response_new(stream.get(), 0));
    webkit_uri_scheme_response_set_status(response.get(), status, reason);
    webkit_uri_scheme_response_set_content_type(response.get(), "text/plain; charset=utf-8");
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

// Everything the views depend on is registered here, before create_main_window makes the first
// one. The members initialised above come first because the body uses them: the directories, the
// configuration and the key.
WebViewHost::WebViewHost(AppHandle app, AssetTable assets, InvokeHandler handler, Options options)
    : app_(std::move(app)),
      door_key_(new_door_key()),
      assets_(assets),
      handler_(std::move(handler)),
      options_(std::move(options)) {
    // Only needed to build the context, which keeps its own reference; ours ends with the
    // constructor.
    auto data_manager = adopt(webkit_website_data_manager_new(
        "base-data-directory", options_.data_dir.c_str(), "base-cache-directory",
        options_.cache_dir.c_str(), nullptr));
    context_ = adopt(webkit_web_context_new_with_website_data_manager(data_manager.get()));
    webkit_web_context_register_uri_scheme(context_.get(), kScheme, &WebViewHost::on_scheme_request,
                                           this, nullptr);
    auto* security = webkit_web_context_get_security_manager(context_.get());
    // Secure keeps the scheme out of mixed-content blocking, and CORS-enabled permits CORS
    // requests to it; serve sends the matching Access-Control-Allow-Origin header.
    webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

    content_manager_ = adopt(webkit_user_content_manager_new());
    // The script carries the door key, so it goes only into pages of this origin, and below only
    // into the top frame. The list must end with a null pointer.
    const char* allow[] = {"vost://localhost/*", nullptr};
    std::string source = bridge_source(app_.config(), door_key_);
    // Injection at document start puts the bridge in place before the page's own scripts run.
    auto* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    // The content manager takes its own reference, so ours can be released right after.
    webkit_user_content_manager_add_script(content_manager_.get(), script);
    webkit_user_script_unref(script);
    // Connected before the handler is registered, so that no message can arrive while nobody
    // listens.
    g_signal_connect(content_manager_.get(), "script-message-with-reply-received::vost",
                     G_CALLBACK(&WebViewHost::on_script_message), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(content_manager_.get(),
                                                                           kHandlerName, nullptr);

    if (options_.automation) {
        webkit_web_context_set_automation_allowed(context_.get(), TRUE);
        g_signal_connect(context_.get(), "automation-started",
                         G_CALLBACK(&WebViewHost::on_automation_started), this);
    }

    // The sink captures this object; the destructor removes it by the id kept here.
    log_sink_ = add_log_sink([this](const LogRecord& record) { forward_log(record); });
}

// The log sink goes first, so that records written during the teardown no longer reach this
// object. The windows follow while the members still exist, because on_destroy uses views_ and may
// call on_last_window_closed. The signals on the shared objects are disconnected last.
WebViewHost::~WebViewHost() {
    remove_log_sink(log_sink_);
    destroy_windows();
    g_signal_handlers_disconnect_by_data(content_manager_.get(), this);
    g_signal_handlers_disconnect_by_data(context_.get(), this);
}

// Makes a view that is not yet in a window. Its initial reference is floating and is taken by the
// container in wrap_in_window, so the two calls belong together.
WebKitWebView* WebViewHost::new_web_view() {
    // The context, the content manager and the automation flag can be set only at construction,
    // which is why g_object_new is used directly.
    auto* web_view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "user-content-manager",
                     content_manager_.get(), "is-controlled-by-automation",
                     options_.automation ? TRUE : FALSE, nullptr));
    auto* settings = webkit_web_view_get_settings(web_view);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    // Without a user gesture a script cannot open a window; requests that do come are settled in
    // decide_policy.
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    g_signal_connect(web_view, "decide-policy", G_CALLBACK(&WebViewHost::on_decide_policy), this);
    // WebDriver closes its browsing contexts through the view; the window goes with it.
    g_signal_connect(web_view, "close", G_CALLBACK(+[](WebKitWebView* view, gpointer) {
                         // For a view outside any window the toplevel is not a window, hence the
                         // check. Destroying the window skips delete-event, so the page's close
                         // handlers are not asked; on_destroy still removes the entry.
                         if (GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
                             GTK_IS_WINDOW(top))
                             gtk_widget_destroy(top);
                     }),
                     nullptr);
    return web_view;
}

GtkWidget* WebViewHost::wrap_in_window(WebKitWebView* web_view, const WindowConfig& config) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), config.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), config.width, config.height);
    gtk_window_set_role(GTK_WINDOW(window), config.label.c_str());
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(web_view));
    // delete-event is the user's request to close and can be held back; destroy reports that the
    // window is really going.
    g_signal_connect(window, "delete-event", G_CALLBACK(&WebViewHost::on_delete_event), this);
    g_signal_connect(window, "destroy", G_CALLBACK(&WebViewHost::on_destroy), this);
    // Listed with no close handlers, so the window closes at once until its page reports some.
    views_.push_back({window, web_view, 0});
    gtk_widget_show_all(window);
    return window;
}

// Opens the first configured window, or an 800 by 600 one showing index.html when none is
// configured. Further configured windows are not opened here.
void WebViewHost::create_main_window() {
    const auto& windows = app_.config().windows;
    WindowConfig config =
        windows.empty() ? WindowConfig{"main", "index.html", "", 800, 600} : windows.front();
    WebKitWebView* web_view = new_web_view();
    wrap_in_window(web_view, config);
    // Page "index.html" is requested as path "/index.html", the form in which serve looks it up.
    // Loading starts after the window is listed, so the page's first messages already find it in
    // views_.
    std::string uri = fmt::format("{}/{}", kOrigin, config.page);
    webkit_web_view_load_uri(web_view, uri.c_str());
}

// The result points into views_ and is valid only until a window is added or removed. Null when
// the view is not listed.
WebViewHost::View* WebViewHost::find(WebKitWebView* web_view) {
    auto it = std::ranges::find(views_, web_view, &View::web_view);
    return it == views_.end() ? nullptr : &*it;
}

void WebViewHost::forget(GtkWidget* window) {
    // Only drops the entry, it does not destroy the window; an unknown window changes nothing.
    std::erase_if(views_, [window](const View& v) { return v.window == window; });
}

// Calls the bridge's dispatch function in each view. The payload's JSON text is encoded once more,
// so the page receives a string: {"a":1} arrives as those seven characters, not as an object.
void WebViewHost::emit(const std::string& event, const std::string& payload_json) {
    // The test before the call makes this a no-op in a page without the bridge. dump() writes pure
    // ASCII and replaces invalid UTF-8 where it would otherwise throw.
    std::string script =
        fmt::format("window.__vostHostDispatch && window.__vostHostDispatch({}, {});",
                    Json(event).dump(-1, ' ', true, Json::error_handler_t::replace),
                    Json(payload_json).dump(-1, ' ', true, Json::error_handler_t::replace));
    for (auto& view : views_) {
        // No callback is given, so neither a result nor a script error comes back to the caller.
        webkit_web_view_evaluate_javascript(view.web_view, script.c_str(),
                                            static_cast<gssize>(script.size()), nullptr, nullptr,
                                            nullptr, nullptr, nullptr);
    }
}

void WebViewHost::focus_main() {
    if (views_.empty())
        return;
    GtkWindow* window = GTK_WINDOW(views_.front().window);
    // A window that is not active may be minimised, so it is restored before it is shown and
    // raised.
    if (gtk_window_is_active(window) == FALSE)
        gtk_window_deiconify(window);
    gtk_widget_show(GTK_WIDGET(window));
    gtk_window_present(window);
}

void WebViewHost::destroy_windows() {
    // Works on a copy, because destroying a window runs on_destroy, which erases from views_ and
    // would invalidate the loop.
    auto views = views_;
    for (auto& view : views)
        gtk_widget_destroy(view.window);
    views_.clear();
}

void WebViewHost::forward_log(const LogRecord& record) {
    // Records that came from the page would only echo back into its console.
    if (record.target == "webview")
        return;
    Json payload = {
        {"level", to_string(record.level)}, {"target", record.target}, {"message", record.message}};
    app_.emit("log://log", payload);
}

// --- the asset scheme --------------------------------------------------------------------

void WebViewHost::on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
    static_cast<WebViewHost*>(self)->serve(request);
}

// Answers one request from the asset table. Each path through the function finishes the request
// exactly once, with 400, 404, 500 or the asset.
void WebViewHost::serve(WebKitURISchemeRequest* request) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    // The flag keeps percent escapes in the path, so that it is decoded once, below. Decoding
    // twice would turn "%2541" into "%41" and then into "A".
    GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_ENCODED_PATH, nullptr);
    if (!parsed) {
        finish_with_status(request, 400, "Bad Request");
        return;
    }
    // Host and path belong to the parsed URI and may be null, so they are copied before it is
    // released; a missing host ends as 404.
    std::string host = g_uri_get_host(parsed) ? g_uri_get_host(parsed) : "";
    std::string path = g_uri_get_path(parsed) ? g_uri_get_path(parsed) : "";
    g_uri_unref(parsed);
    if (host != "localhost") {
        finish_with_status(request, 404, "Not Found");
        return;
    }
    if (path.empty() || path == "/")
        path = "/index.html";
    // Gives null for an invalid escape; the path then stays as it was and is looked up undecoded.
    char* decoded = g_uri_unescape_string(path.c_str(), nullptr);
    if (decoded) {
        path = decoded;
        g_free(decoded);
    }
    const AssetEntry* entry = assets_.find(path);
    if (!entry) {
        log_debug("webview", "no asset {}", path);
        finish_with_status(request, 404, "Not Found");
        return;
    }
    auto bytes = assets_.read(*entry);
    if (!bytes) {
        log_error("webview", "asset {}: {}", path, bytes.error());
        finish_with_status(request, 500, "Internal Server Error");
        return;
    }
    // Taken before the move below empties the vector.
    auto size = bytes->size();
    // WebKit reads the body after this function has returned, so the bytes move to the heap and
    // the GBytes deletes the vector when its last reference goes.
    auto* data = new std::vector<std::byte>(std::move(*bytes));
    GBytes* gbytes = g_bytes_new_with_free_func(
        data->data(), size, [](gpointer p) { delete static_cast<std::vector<std::byte>*>(p); },
        data);
    auto stream = adopt(g_memory_input_stream_new_from_bytes(gbytes));
    // The stream holds its own reference, which keeps the data alive.
    g_bytes_unref(gbytes);
    auto response = adopt(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
    webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
    std::string type(content_type_for(path));
    webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", type.c_str());
    if (const auto& policy = app_.config().content_security_policy;
        policy && type.starts_with("text/html"))
        soup_message_headers_append(headers, "Content-Security-Policy", policy->c_str());
    // The page itself is revalidated on each load, while other assets may be reused for a year
    // (365 × 86400 s) without asking; changed content therefore needs a new path. A request for
    // "/" was already rewritten and counts as the page.
    soup_message_headers_append(headers, "Cache-Control",
                                path == "/index.html" ? "no-cache" : "max-age=31536000, immutable");
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", kOrigin);
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// --- the page's door -----------------------------------------------------------------------

gboolean WebViewHost::on_script_message(WebKitUserContentManager*, JSCValue* value,
                                        WebKitScriptMessageReply* reply, gpointer self) {
    // The content manager is shared by every view; the reply is answered by whichever owns it.
    static_cast<WebViewHost*>(self)->on_message(nullptr, value, reply);
    // Tells WebKit that the reply will be given, possibly after this handler has returned.
    return TRUE;
}

// Checks, parses and dispatches one page message. Each branch must settle the responder or leave
// that to the command handler, because the page waits for a reply.
void WebViewHost::on_message(WebKitWebView*, JSCValue* value, WebKitScriptMessageReply* reply) {
    // The answer may come long after the signal has ended, so reply and context are both held
    // until then. These references are released by the settle function, which must therefore run
    // once.
    webkit_script_message_reply_ref(reply);
    auto context = retain(jsc_value_get_context(value));
    auto* frontend_app = &app_;
    // Settles on the main loop whichever thread answers; the reply and context are released there.
    auto settle = [app = *frontend_app, reply, ctx = context.release()](bool ok,
                                                                        Json result) mutable {
        // The text is built on the answering thread, but JavaScript values are created only on the
        // main loop, where the page's context lives.
        std::string text = bridge::reply_text(ok, result);
        app.run_on_main_thread([reply, ctx, text = std::move(text)] {
            JSCValue* answer = jsc_value_new_string(ctx, text.c_str());
            webkit_script_message_reply_return_value(reply, answer);
            g_object_unref(answer);
            g_object_unref(ctx);
            webkit_script_message_reply_unref(reply);
        });
    };
    Responder responder(std::move(settle));

    if (!jsc_value_is_string(value)) {
        responder.reject("the message is not text");
        return;
    }
    // The string is allocated for the caller, so it is copied and freed at once.
    char* raw = jsc_value_to_string(value);
    std::string text = raw ? raw : "";
    g_free(raw);
    // Any frame can reach the handler; only the door script of the top frame knows the key.
    if (!same_key(std::string_view(text).substr(0, door_key_.size()), door_key_)) {
        log_warn("webview", "refused a message from outside the app's window");
        responder.reject("the message does not come from the app's window");
        return;
    }
    // What remains after the key is the message proper, the form parse_message expects.
    text.erase(0, door_key_.size());
    auto message = bridge::parse_message(text);
    if (!message) {
        log_warn("webview", "rejected a page message: {}", message.error());
        responder.reject(message.error());
        return;
    }

    std::visit(
        [&](auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, bridge::Invoke>) {
                // The arguments are moved out, but the command name is only copied because the
                // "not found" text below still needs it.
                Invocation invocation{m.command, std::move(m.args), app_, responder};
                // A handler that returns true has taken over the answer and may give it later
                // through its copy of the responder. With no handler set, each command is "not
                // found".
                bool handled = handler_ && handler_(invocation);
                if (!handled)
                    responder.reject(fmt::format("command {} not found", m.command));
            } else if constexpr (std::is_same_v<M, bridge::Log>) {
                // An unknown level is logged as Info. The target "webview" is the one forward_log
                // skips, so the record does not return to the page.
                auto level = parse_log_level(m.level).value_or(LogLevel::Info);
                log(level, "webview", m.message);
                responder.resolve(nullptr);
            } else if constexpr (std::is_same_v<M, bridge::OpenUrl>) {
                // open_external repeats this check and the next, but it cannot answer the page;
                // here a refusal reaches the caller with its reason.
                if (!bridge::is_openable_url(m.url)) {
                    responder.reject(fmt::format("not allowed to open {}", Json(m.url).dump()));
                    return;
                }
                if (!app_.state<OutsideLinks>()) {
                    responder.reject(std::string("outside links are not enabled"));
                    return;
                }
                open_external(m.url);
                responder.resolve(nullptr);
            } else if constexpr (std::is_same_v<M, bridge::CloseWindow>) {
                // Destroys the window directly, without a new delete-event. This completes the
                // exchange begun in on_delete, whose handlers would otherwise be asked again.
                if (!views_.empty())
                    gtk_widget_destroy(views_.front().window);
                responder.resolve(nullptr);
            } else if constexpr (std::is_same_v<M, bridge::CloseHandlers>) {
                // Kept for on_delete: 0 lets the window close at once, another value hands the
                // decision to the page.
                if (!views_.empty())
                    views_.front().close_handlers = m.count;
                responder.resolve(nullptr);
            } else if constexpr (std::is_same_v<M, bridge::DomReady>) {
                log_debug("webview", "DOMContentLoaded after {:.3f} s",
                          seconds_since_process_start());
                responder.resolve(nullptr);
            }
        },
        *message);
}

// --- navigation ----------------------------------------------------------------------------

gboolean WebViewHost::on_decide_policy(WebKitWebView* web_view, WebKitPolicyDecision* decision,
                                       WebKitPolicyDecisionType type, gpointer self) {
    return static_cast<WebViewHost*>(self)->decide_policy(web_view, decision, type) ? TRUE : FALSE;
}

// Decides where a navigation may go. True means that the decision was used or ignored here.
bool WebViewHost::decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                WebKitPolicyDecisionType type) {
    // Responses keep WebKit's default. They must leave here, because the cast below holds only for
    // navigation and new-window decisions.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return false;
    auto* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    auto is_outside_link = [&] {
        return uri.starts_with("http://") || uri.starts_with("https://") ||
               uri.starts_with("mailto:") || uri.starts_with("tel:");
    };
    // No second window is ever opened for a page: an outside link goes to the user's own program
    // and the request itself is dropped.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        if (is_outside_link())
            open_external(uri);
        webkit_policy_decision_ignore(decision);
        return true;
    }
    // Only the app's own pages (and the inert local kinds a page uses for downloads and
    // previews) load inside the window.
    if (is_app_uri(uri) || uri.starts_with("blob:") || uri.starts_with("data:") ||
        uri == "about:blank") {
        webkit_policy_decision_use(decision);
        return true;
    }
    // Inside the window a click or similar gesture is required, so a script or redirect alone
    // cannot start another program. The page stays where it is in either case.
    if (is_outside_link() && webkit_navigation_action_is_user_gesture(action))
        open_external(uri);
    log_warn("webview", "refused navigation to {}", uri);
    webkit_policy_decision_ignore(decision);
    return true;
}

// Hands an address to the user's desktop. decide_policy has looked only at its prefix, so the full
// check is made here, followed by the permission.
void WebViewHost::open_external(const std::string& uri) {
    if (!bridge::is_openable_url(uri))
        return;
    if (!app_.state<OutsideLinks>()) {
        log_warn("webview", "outside links are not enabled; {} stays closed", uri);
        return;
    }
    // The parent may be null, for example when the last window has just gone.
    GtkWindow* parent = views_.empty() ? nullptr : GTK_WINDOW(views_.front().window);
    GError* error = nullptr;
    // On failure GTK hands over an error object, which is ours to free after logging.
    if (!gtk_show_uri_on_window(parent, uri.c_str(), GDK_CURRENT_TIME, &error)) {
        log_warn("webview", "cannot open {}: {}", uri, error ? error->message : "unknown error");
        if (error)
            g_error_free(error);
    }
}

// --- closing -------------------------------------------------------------------------------

gboolean WebViewHost::on_delete_event(GtkWidget* window, GdkEvent*, gpointer self) {
    return static_cast<WebViewHost*>(self)->on_delete(window) ? TRUE : FALSE;
}

// Answers the user's request to close. Returning false lets GTK destroy the window.
bool WebViewHost::on_delete(GtkWidget* window) {
    auto it = std::ranges::find(views_, window, &View::window);
    if (it == views_.end() || it->close_handlers == 0)
        return false;  // close at once
    // The page decides: its handlers run and it asks to close unless one prevented it.
    std::string script =
        "window.__vostHostDispatch && window.__vostHostDispatch(\"vost://close-requested\", "
        "\"null\");";
    // The event has the same shape as in emit, with the payload as the string "null". A length of
    // -1 means the script ends at its null byte.
    webkit_web_view_evaluate_javascript(it->web_view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
    // Stops GTK's default handling; the window stays until the page answers with a CloseWindow
    // message.
    return true;
}

void WebViewHost::on_destroy(GtkWidget* window, gpointer self) {
    auto* host = static_cast<WebViewHost*>(self);
    // Looked up before forget removes the entry, so a repeated destroy signal for the same window
    // does not report the last close twice.
    bool known = std::ranges::find(host->views_, window, &View::window) != host->views_.end();
    host->forget(window);
    if (known && host->views_.empty() && host->on_last_window_closed)
        host->on_last_window_closed();
}

// --- WebDriver -----------------------------------------------------------------------------

void WebViewHost::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                        gpointer self) {
    auto* host = static_cast<WebViewHost*>(self);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, host->app_.config().package_name.c_str());
    unsigned major = 0, minor = 0, micro = 0;
    // Parts that are missing stay 0: "1.4" gives 1.4.0, and "2.3.1-beta" gives 2.3.1 because
    // reading stops at the hyphen.
    std::sscanf(host->app_.config().version.c_str(), "%u.%u.%u", &major, &minor, &micro);
    webkit_application_info_set_version(info, major, minor, micro);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    // Connected per session; WebKit asks through this signal for each view WebDriver needs.
    g_signal_connect(session, "create-web-view",
                     G_CALLBACK(&WebViewHost::on_automation_create_web_view), self);
}

WebKitWebView* WebViewHost::on_automation_create_web_view(WebKitAutomationSession*, gpointer self) {
    auto* host = static_cast<WebViewHost*>(self);
    // The first browsing context WebDriver asks for is window "main" itself.
    if (!host->main_view_handed_to_automation_ && !host->views_.empty()) {
        // Remembered so that the next request makes a separate window instead of returning the
        // same view again.
        host->main_view_handed_to_automation_ = true;
        return host->views_.front().web_view;
    }
    WebKitWebView* web_view = host->new_web_view();
    // No page is loaded here, so the empty page name goes unused; WebDriver navigates the view
    // itself.
    WindowConfig config{"automation", "", host->app_.config().product_name, 800, 600};
    host->wrap_in_window(web_view, config);
    return web_view;
}

}  // namespace vost::platform
