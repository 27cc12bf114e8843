/*
 * A worker thread asks for a save path and blocks until the GTK main thread has an answer.
 * choose() posts show_on_main_thread() to the main loop and waits on a shared Outcome, first for
 * started, then for done. On the main thread a Session ties the shown chooser to that Outcome, and
 * either a response or the destruction of the parent window ends it through end_session(). The
 * Outcome's flags and answer are guarded by its mutex, while Sessions are touched on the main
 * thread alone. With the test variables set, a timer also fills in the dialog and presses its
 * buttons.
 */
#include <gtk/gtk.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "platform/files.hpp"
#include "platform/log.hpp"
#include "platform/save_dialog.hpp"

namespace vost::platform {
namespace fs = std::filesystem;
namespace {

// How long the main loop may take to pick up a request before the caller stops waiting (the loop
// may already have ended, and then nothing would ever answer).
constexpr auto kShowTimeout = std::chrono::seconds(5);

// Held by shared_ptr on both sides, because a caller that gives up returns while the queued
// request still refers to it.
struct Outcome {
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool abandoned = false;  // the caller stopped waiting before the dialog was shown
    bool done = false;
    std::optional<fs::path> chosen;

    // The first answer wins: a second call finds done set and changes nothing, so the waiting
    // caller cannot see its result replaced.
    void finish(std::optional<fs::path> path) {
        {
            std::lock_guard lock(mutex);
            if (done)
                return;
            done = true;
            chosen = std::move(path);
        }
        // Notified after the lock is released, so the woken caller does not run straight into a
        // mutex that is still held.
        changed.notify_all();
    }
};

// One shown dialog; lives on the main thread until it is answered.
struct Session {
    std::shared_ptr<Outcome> outcome;
    // Holds the reference from gtk_file_chooser_native_new(), given back in the idle callback of
    // end_session().
    GtkFileChooserNative* native = nullptr;
    // Borrowed; null when no main window was found or once it has been destroyed.
    GtkWidget* parent = nullptr;
    gulong parent_destroy_handler = 0;
};

// The result is borrowed, and null when no toplevel has the role "main". GTK lends the windows in
// the list, so only the list itself is freed.
GtkWindow* find_main_window() {
    GtkWindow* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
        GtkWindow* window = GTK_WINDOW(item->data);
        const char* role = gtk_window_get_role(window);
        if (role && std::string_view(role) == "main") {
            found = window;
            break;
        }
    }
    g_list_free(windows);
    return found;
}

// Must run once per session, since it schedules the delete. Both callers therefore first
// disconnect the session's handlers from the dialog.
void end_session(Session* session, std::optional<fs::path> chosen) {
    // Otherwise closing the main window later would call on_parent_destroyed() with a deleted
    // session.
    if (session->parent && session->parent_destroy_handler)
        g_signal_handler_disconnect(session->parent, session->parent_destroy_handler);
    session->parent_destroy_handler = 0;
    session->outcome->finish(std::move(chosen));
    // Dropped from an idle callback: the dialog may still be inside its own signal emission.
    g_idle_add(
        [](gpointer data) -> gboolean {
            auto* s = static_cast<Session*>(data);
            gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(s->native));
            g_object_unref(s->native);
            delete s;
            return G_SOURCE_REMOVE;
        },
        session);
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto* session = static_cast<Session*>(data);
    g_signal_handlers_disconnect_by_data(dialog, data);
    std::optional<fs::path> chosen;
    if (response == GTK_RESPONSE_ACCEPT) {
        if (GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog))) {
            // A location without a local path gives null here; chosen then stays empty and the
            // caller sees a cancel.
            if (char* path = g_file_get_path(file)) {
                chosen = fs::path(path);
                g_free(path);
            }
            g_object_unref(file);
        }
    }
    end_session(session, std::move(chosen));
}

// Closing the program while the dialog is up: the answer is a cancel, so no worker waits forever.
void on_parent_destroyed(GtkWidget*, gpointer data) {
    auto* session = static_cast<Session*>(data);
    // Both fields are cleared so that end_session() does not touch the window being destroyed.
    session->parent_destroy_handler = 0;
    session->parent = nullptr;
    // Disconnected before hiding, so no response can reach on_response() and end the same session
    // twice.
    g_signal_handlers_disconnect_by_data(session->native, data);
    gtk_native_dialog_hide(GTK_NATIVE_DIALOG(session->native));
    end_session(session, std::nullopt);
}

// --- test driver ------------------------------------------------------------------------------

std::optional<fs::path> test_answer_file() {
    const char* hooks = std::getenv("VOST_TEST_HOOKS");
    const char* file = std::getenv("VOST_TEST_SAVE_DIALOG");
    if (!hooks || std::string_view(hooks) != "1" || !file || !*file)
        return std::nullopt;
    return fs::path(file);
}

Json describe(GtkFileChooserDialog* dialog) {
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    Json filters = Json::array();
    GSList* list = gtk_file_chooser_list_filters(chooser);
    for (GSList* item = list; item; item = item->next) {
        GtkFileFilter* filter = GTK_FILE_FILTER(item->data);
        Json patterns = Json::array();
        // The variant is a pair of the filter's name and its rules, hence child 1. Each rule is a
        // kind and a text; kind 0 marks a glob pattern, so MIME type rules are left out.
        GVariant* variant = gtk_file_filter_to_gvariant(filter);
        GVariant* rules = g_variant_get_child_value(variant, 1);
        for (gsize i = 0; i < g_variant_n_children(rules); ++i) {
            guint32 kind = 0;
            const char* text = nullptr;
            // "&s" borrows the text from the variant; push_back() copies it before rules is
            // released.
            g_variant_get_child(rules, i, "(u&s)", &kind, &text);
            if (kind == 0)
                patterns.push_back(text);
        }
        g_variant_unref(rules);
        g_variant_unref(variant);
        const char* name = gtk_file_filter_get_name(filter);
        filters.push_back({{"name", name ? name : ""}, {"patterns", patterns}});
    }
    g_slist_free(list);
    char* current = gtk_file_chooser_get_current_name(chooser);
    GtkWindow* parent = gtk_window_get_transient_for(GTK_WINDOW(dialog));
    const char* parent_role = parent ? gtk_window_get_role(parent) : nullptr;
    Json shown = {{"currentName", current ? current : ""},
                  {"filters", filters},
                  {"modal", gtk_window_get_modal(GTK_WINDOW(dialog)) == TRUE},
                  {"parent", parent_role ? parent_role : ""}};
    g_free(current);
    return shown;
}

// Polls for the shown dialog, answers it and presses its button. A loaded machine can swallow a
// press (the chooser still settles its folder asynchronously), so a dialog still up a second
// later is answered and pressed again, as a person would.
struct TestDriver {
    fs::path answer_file;
    // Counts only the ticks spent waiting for a dialog to appear.
    int ticks = 0;
    int presses = 0;
    int ticks_since_press = 0;
    GtkWidget* pressed = nullptr;  // weak: cleared when the dialog goes away

    // GTK holds the address of the pressed field, so it must be unregistered before this object
    // goes, or a later dialog destruction would write into freed memory.
    ~TestDriver() {
        if (pressed)
            g_object_remove_weak_pointer(G_OBJECT(pressed), reinterpret_cast<gpointer*>(&pressed));
    }
};

constexpr int kTickMs = 20;
// 15000 / 20 = 750 ticks, about 15 seconds; the line below gives 1000 / 20 = 50 ticks, about one
// second.
constexpr int kTicksForDialog = 15'000 / kTickMs;
constexpr int kTicksBeforeRepress = 1'000 / kTickMs;
constexpr int kMaxPresses = 5;

// Sees only a chooser drawn by GTK in this process. With several visible, the last in the list is
// returned, as the loop does not stop at a match.
GtkFileChooserDialog* visible_file_chooser() {
    GtkFileChooserDialog* dialog = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
        if (GTK_IS_FILE_CHOOSER_DIALOG(item->data) &&
            gtk_widget_get_visible(GTK_WIDGET(item->data)))
            dialog = GTK_FILE_CHOOSER_DIALOG(item->data);
    }
    g_list_free(windows);
    return dialog;
}

// An unreadable file gives an empty answer, which answer_and_press() treats as a cancel. Trailing
// line ends are dropped because they would become part of the file name.
std::string read_answer(const fs::path& file) {
    std::string answer = read_file(file).value_or("");
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r'))
        answer.pop_back();
    return answer;
}

void answer_and_press(GtkFileChooserDialog* dialog, const std::string& answer) {
    int response = GTK_RESPONSE_CANCEL;
    if (answer != "cancel" && !answer.empty()) {
        // "/tmp/out/a.txt" is split into the folder "/tmp/out" and the name "a.txt", which the
        // chooser takes separately.
        fs::path target(answer);
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
        gtk_file_chooser_set_current_folder(chooser, target.parent_path().c_str());
        gtk_file_chooser_set_current_name(chooser, target.filename().c_str());
        response = GTK_RESPONSE_ACCEPT;
    }
    // Pressed like a person would, so the dialog's own checks run.
    GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response);
    if (button)
        gtk_button_clicked(GTK_BUTTON(button));
    else
        gtk_dialog_response(GTK_DIALOG(dialog), response);
}

// Timer callback with two phases: wait for a dialog and press once, then watch that it goes away.
// Each path that returns G_SOURCE_REMOVE deletes the driver first, as nothing else owns it.
gboolean drive_dialog(gpointer data) {
    auto* driver = static_cast<TestDriver*>(data);
    GtkFileChooserDialog* dialog = visible_file_chooser();
    if (driver->presses > 0) {
        // A destroyed dialog has cleared pressed, and a hidden one is not found by
        // visible_file_chooser(); both count as answered.
        const bool still_up = driver->pressed && dialog && GTK_WIDGET(dialog) == driver->pressed;
        if (!still_up) {
            delete driver;
            return G_SOURCE_REMOVE;
        }
        if (++driver->ticks_since_press < kTicksBeforeRepress)
            return G_SOURCE_CONTINUE;
        // The first press counts too, so after five presses and one more second of waiting the
        // driver gives up.
        if (driver->presses >= kMaxPresses) {
            log_error("dialog", "test driver: the save dialog ignores its buttons");
            delete driver;
            return G_SOURCE_REMOVE;
        }
        log_warn("dialog", "test driver: the save dialog is still up; pressing again");
        driver->ticks_since_press = 0;
        ++driver->presses;
        answer_and_press(dialog, read_answer(driver->answer_file));
        return G_SOURCE_CONTINUE;
    }
    if (!dialog) {
        if (++driver->ticks < kTicksForDialog)
            return G_SOURCE_CONTINUE;
        log_error("dialog", "test driver: no save dialog appeared");
        delete driver;
        return G_SOURCE_REMOVE;
    }
    {
        // The inner scope closes the file before the button is pressed, so the description is
        // complete by the time the caller gets its answer.
        std::ofstream shown(fs::path(driver->answer_file).concat(".shown"), std::ios::trunc);
        shown << describe(dialog).dump();
    }
    driver->pressed = GTK_WIDGET(dialog);
    // Registered before the press, which may already destroy the dialog.
    g_object_add_weak_pointer(G_OBJECT(dialog), reinterpret_cast<gpointer*>(&driver->pressed));
    ++driver->presses;
    answer_and_press(dialog, read_answer(driver->answer_file));
    return G_SOURCE_CONTINUE;
}

// --- the dialog -------------------------------------------------------------------------------

void show_on_main_thread(const std::shared_ptr<Outcome>& outcome,
                         const SaveDialogRequest& request) {
    {
        // started and abandoned are decided under one lock, so either the caller waits for the
        // answer or no dialog appears, never both a timeout and a dialog.
        std::lock_guard lock(outcome->mutex);
        if (outcome->abandoned)
            return;
        outcome->started = true;
    }
    outcome->changed.notify_all();

    GtkWindow* parent = find_main_window();
    GtkFileChooserNative* native = gtk_file_chooser_native_new(
        nullptr, parent, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_current_name(chooser, request.suggested_name.c_str());
    for (const auto& filter : request.filters) {
        GtkFileFilter* gtk_filter = gtk_file_filter_new();
        gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
        // An extension comes without its dot: "txt" becomes "*.txt".
        for (const auto& extension : filter.extensions)
            gtk_file_filter_add_pattern(gtk_filter, ("*." + extension).c_str());
        gtk_file_chooser_add_filter(chooser, gtk_filter);  // takes the floating reference
    }

    auto* session = new Session{outcome, native, GTK_WIDGET(parent), 0};
    // Connected before the dialog is shown, so no response can be missed.
    g_signal_connect(native, "response", G_CALLBACK(on_response), session);
    if (parent)
        session->parent_destroy_handler =
            g_signal_connect(parent, "destroy", G_CALLBACK(on_parent_destroyed), session);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));

    if (auto answer = test_answer_file())
        g_timeout_add(kTickMs, drive_dialog, new TestDriver{*answer});
}

class NativeSaveDialog final : public SaveDialog {
  public:
    explicit NativeSaveDialog(AppHandle app) : app_(std::move(app)) {}

    std::expected<std::optional<fs::path>, std::string> choose(
        const SaveDialogRequest& request) override {
        // The answer arrives through the main loop, so waiting on the thread that runs it would
        // block forever.
        if (g_main_context_is_owner(g_main_context_default()))
            return std::unexpected(std::string("the save dialog cannot wait on the main thread"));
        auto outcome = std::make_shared<Outcome>();
        // The request is captured by copy because choose() may time out and return before the
        // closure runs.
        app_.run_on_main_thread([outcome, request] { show_on_main_thread(outcome, request); });
        std::unique_lock lock(outcome->mutex);
        if (!outcome->changed.wait_for(lock, kShowTimeout, [&] { return outcome->started; })) {
            // The lock is held again after wait_for(), so show_on_main_thread() cannot set started
            // in between.
            outcome->abandoned = true;
            return std::unexpected(std::string("the save dialog could not be shown"));
        }
        // No limit here, as a person may take any time to choose. An empty result means cancel,
        // while an unexpected one means that no dialog was shown.
        outcome->changed.wait(lock, [&] { return outcome->done; });
        return outcome->chosen;
    }

  private:
    AppHandle app_;
};

}  // namespace

std::unique_ptr<SaveDialog> native_save_dialog(const AppHandle& app) {
    return std::make_unique<NativeSaveDialog>(app);
}

}  // namespace vost::platform
