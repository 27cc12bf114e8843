// The yardstick for the host's window: a bare GTK + WebKitGTK window that serves the same
// packed page from a custom scheme and nothing else. It prints when the page's DOMContentLoaded
// fired and answers a "ping" script message, so the host can be compared with it.
#include <gtk/gtk.h>
#include <time.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/assets.hpp"

namespace vost::generated {
platform::AssetTable bench_assets();
}

namespace {

vost::platform::AssetTable g_assets;  // this measuring program is one function deep

double seconds_since_start() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    FILE* stat = std::fopen("/proc/self/stat", "r");
    char buffer[1024] = {};
    std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, stat);
    std::fclose(stat);
    buffer[n] = 0;
    // The program name in parentheses may itself contain spaces or brackets, so counting starts
    // after the last closing one.
    const char* p = std::strrchr(buffer, ')');
    // The name just passed is field 2 and each space opens the next field, so the 20th space leads
    // to field 22.
    int field = 2;
    unsigned long long ticks = 0;
    for (++p; *p; ++p)
        if (*p == ' ' && ++field == 22) {
            ticks = std::strtoull(p + 1, nullptr, 10);
            break;
        }
    return now.tv_sec + now.tv_nsec / 1e9 - double(ticks) / sysconf(_SC_CLK_TCK);
}

void serve(WebKitURISchemeRequest* request, gpointer) {
    GUri* uri =
        g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED_PATH, nullptr);
    // The path is copied into a string before the URI is released. A URI that can't be parsed
    // counts as "/", which becomes the index page below.
    std::string path = uri && g_uri_get_path(uri) ? g_uri_get_path(uri) : "/";
    if (uri)
        g_uri_unref(uri);
    if (path == "/")
        path = "/index.html";
    const auto* entry = g_assets.find(path);
    // An unknown path is turned into an error value, so it shares the "not found" answer with an
    // asset that can't be read.
    auto bytes = entry ? g_assets.read(*entry) : std::unexpected(std::string("missing"));
    if (!bytes) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    // g_bytes_new copies the content, so the answer doesn't depend on `bytes`, which is gone once
    // this function returns. The stream and the request hold their own references, hence the two
    // unrefs at the end.
    GBytes* data = g_bytes_new(bytes->data(), bytes->size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
    std::string type(vost::platform::content_type_for(path));
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(bytes->size()),
                                     type.c_str());
    g_object_unref(stream);
    g_bytes_unref(data);
}

// Every message gets the same reply, whatever its text; returning TRUE tells WebKit that the reply
// is taken care of here.
gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer) {
    char* text = jsc_value_to_string(value);
    if (std::strcmp(text, "dom_ready") == 0)
        std::printf("DOMContentLoaded after %.3f s\n", seconds_since_start());
    // Into a pipe, stdout is buffered in blocks; without the flush, a program waiting for the line
    // would not see it until exit.
    std::fflush(stdout);
    g_free(text);
    JSCValue* answer =
        jsc_value_new_string(jsc_value_get_context(value), "{\"ok\":true,\"value\":null}");
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    return TRUE;
}

// Global because the automation callback has to return the view that main created.
WebKitWebView* g_view = nullptr;

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer) {
    return g_view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "bare-window");
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    // The last argument 0 keeps a value already set in the environment.
    setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
    bool automation = argc > 1 && std::strcmp(argv[1], "--automation") == 0;
    gtk_init(&argc, &argv);
    g_assets = vost::generated::bench_assets();

    WebKitWebContext* context = webkit_web_context_new();
    webkit_web_context_register_uri_scheme(context, "vost", serve, nullptr, nullptr);
    // Pages of a custom scheme aren't a secure context by default, which would withhold some web
    // features from them.
    webkit_security_manager_register_uri_scheme_as_secure(
        webkit_web_context_get_security_manager(context), "vost");
    if (automation) {
        webkit_web_context_set_automation_allowed(context, TRUE);
        g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), nullptr);
    }
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    // Connected before the handler is registered, so that no message can arrive unheard. The
    // "bare" after the colons, the registered name and the name in the script must agree.
    g_signal_connect(manager, "script-message-with-reply-received::bare", G_CALLBACK(on_message),
                     nullptr);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, "bare",
                                                                           nullptr);
    WebKitUserScript* script = webkit_user_script_new(
        "document.addEventListener('DOMContentLoaded', () => "
        "window.webkit.messageHandlers.bare.postMessage('dom_ready'));",
        WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
        nullptr);
    webkit_user_content_manager_add_script(manager, script);

    // These three properties can only be set at construction, which is why the view is made with
    // g_object_new.
    g_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                          "user-content-manager", manager,
                                          "is-controlled-by-automation", automation, nullptr));
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(g_view));
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    // When the view closes, its window is destroyed, and that in turn ends the main loop through
    // the "destroy" handler above.
    g_signal_connect(
        g_view, "close",
        G_CALLBACK(+[](WebKitWebView*, gpointer w) { gtk_widget_destroy(GTK_WIDGET(w)); }), window);
    gtk_widget_show_all(window);
    webkit_web_view_load_uri(g_view, "vost://localhost/index.html");
    gtk_main();
    return 0;
}
