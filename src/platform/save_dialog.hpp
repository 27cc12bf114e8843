#pragma once
// The native save dialog. Callers run on worker threads and wait for the user's choice; the
// dialog itself lives on the main loop, modal for window "main".

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/app.hpp"

namespace vost::platform {

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;  // without the dot: "pdf", "dump.gz"
};

struct SaveDialogRequest {
    std::string suggested_name;
    std::vector<FileFilter> filters;
};

class SaveDialog {
  public:
    virtual ~SaveDialog() = default;
    // Blocks until the user answered: the chosen path, nullopt when cancelled, or an error when
    // the dialog could not be shown. Never call it on the main thread.
    virtual std::expected<std::optional<std::filesystem::path>, std::string> choose(
        const SaveDialogRequest& request) = 0;
};

// GtkFileChooserNative on the application's main loop.
//
// With VOST_TEST_HOOKS=1 and VOST_TEST_SAVE_DIALOG=<file>, the shown dialog is answered by a
// test driver instead of a person: it writes what the dialog shows to <file>.shown (JSON) and
// answers as <file> says ("cancel", or the full path to save to).
std::unique_ptr<SaveDialog> native_save_dialog(const AppHandle& app);

}  // namespace vost::platform
