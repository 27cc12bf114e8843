/*
 * Declares the object that owns the web context, the content manager and the list of open windows.
 * GTK and WebKit signals arrive at the static functions, which cast their user pointer back to the
 * host. Since those signals and the log sink hold that raw pointer, the object cannot be copied
 * and must outlive its registrations; the destructor undoes them.
 */
#pragma once
// Window "main" with its web view: the asset scheme, the page's door, navigation policy, the
// close request and WebDriver automation. Main thread only.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/application.hpp"
#include "platform/log.hpp"
#include "platform/private/gobject_ptr.hpp"

namespace vost::platform {

class WebViewHost {
  public:
    struct Options {
        bool automation = false;
        std::filesystem::path data_dir;  // persistent web storage
        std::filesystem::path cache_dir;
    };

    WebViewHost(AppHandle app, AssetTable assets, InvokeHandler handler, Options options);
    ~WebViewHost();
    WebViewHost(const WebViewHost&) = delete;
    WebViewHost& operator=(const WebViewHost&) = delete;

    void create_main_window();
    void emit(const std::string& event, const std::string& payload_json);
    void focus_main();
    void destroy_windows();

    // Called when the last window is gone.
    std::function<void()> on_last_window_closed;

  private:
    // One open window and the view inside it. Both pointers are borrowed: GTK owns the widgets,
    // and the entry goes when the window is destroyed.
    struct View {
        GtkWidget* window = nullptr;
        WebKitWebView* web_view = nullptr;
        // Reported by the page; while it is not zero, on_delete leaves the closing to the page.
        int close_handlers = 0;
    };

    WebKitWebView* new_web_view();
    GtkWidget* wrap_in_window(WebKitWebView* web_view, const WindowConfig& config);
    View* find(WebKitWebView* web_view);
    void forget(GtkWidget* window);

    void serve(WebKitURISchemeRequest* request);
    void on_message(WebKitWebView* web_view, JSCValue* value, WebKitScriptMessageReply* reply);
    // Returns true when the decision was made here, false to leave it to WebKit.
    bool decide_policy(WebKitWebView* web_view, WebKitPolicyDecision* decision,
                       WebKitPolicyDecisionType type);
    // Returns true to keep the window open for now.
    bool on_delete(GtkWidget* window);
    void open_external(const std::string& uri);
    void forward_log(const LogRecord& record);

    static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
    static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                                      WebKitScriptMessageReply* reply, gpointer self);
    static gboolean on_decide_policy(WebKitWebView* web_view, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self);
    static gboolean on_delete_event(GtkWidget* window, GdkEvent*, gpointer self);
    static void on_destroy(GtkWidget* window, gpointer self);
    static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                      gpointer self);
    static WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer self);

    AppHandle app_;
    // Proves a message came from the door script of the top frame, which alone holds it.
    std::string door_key_;
    AssetTable assets_;
    InvokeHandler handler_;
    Options options_;
    g_object_ptr<WebKitWebContext> context_;
    g_object_ptr<WebKitUserContentManager> content_manager_;
    // In order of creation; the front entry is treated as window "main".
    std::vector<View> views_;
    // Set at WebDriver's first request and not reset, so later requests get windows of their own.
    bool main_view_handed_to_automation_ = false;
    int log_sink_ = 0;
};

}  // namespace vost::platform
