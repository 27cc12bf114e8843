/*
 * Finds the app's own URLs among the launch arguments and makes this program the desktop's handler
 * for their schemes. DeepLinkPlugin stores the arguments in a shared DeepLinks during on_build,
 * where launch_urls() later filters them by scheme. on_ready moves the registration to a blocking
 * task: scheme_registration() computes the desktop entry, and register_url_schemes() compares it
 * with what is on disk and with what xdg-mime answers. Only a difference leads to writing the file
 * and setting the defaults, so an unchanged installation costs a file read and one query per
 * scheme.
 */
#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/deep_link.hpp"
#include "platform/log.hpp"
#include "platform/paths.hpp"
#include "util/text.hpp"

extern char** environ;

namespace vost::platform {
namespace fs = std::filesystem;
namespace {

// Limits the reading of one command's output, not the registration as a whole.
constexpr auto kCommandTimeout = std::chrono::seconds(10);

// True when the text is the scheme followed by a colon, ignoring ASCII case. With scheme "foo",
// "FOO:x" and the bare "foo:" match, while "foo" is too short and "foobar:x" has 'b' where the
// colon must be.
bool starts_with_scheme(std::string_view text, std::string_view scheme) {
    if (text.size() <= scheme.size() || text[scheme.size()] != ':')
        return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        // Folds A-Z by hand, so the result does not depend on the process locale.
        auto lower = [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        };
        if (lower(text[i]) != lower(scheme[i]))
            return false;
    }
    return true;
}

// The executable as one argument of an Exec line (the desktop-entry rules: quoting, then
// the escapes of a string value, and "%" doubled).
std::expected<std::string, std::string> exec_argument(const std::string& path) {
    // An entry is line based, so a line break in the path would end the Exec line early.
    if (path.find_first_of("\n\r") != std::string::npos)
        return std::unexpected(std::string("the program path holds a line break"));
    std::string quoted;
    // A percent sign is not in this set: it needs doubling, not quotes.
    bool needs_quotes = path.find_first_of(" \t\"'\\><~|&;$*?#()`") != std::string::npos;
    if (needs_quotes) {
        quoted += '"';
        for (char c : path) {
            // These four stay special inside double quotes and take a backslash there.
            if (c == '"' || c == '`' || c == '$' || c == '\\')
                quoted += '\\';
            quoted += c;
        }
        quoted += '"';
    } else {
        quoted = path;
    }
    // The second pass must run over the quoted form, because the backslashes added for quoting
    // need escaping too. The path a\b becomes "a\\b" in the first pass and "a\\\\b" here; a path
    // ending in 50% ends in 50%%.
    std::string escaped;
    for (char c : quoted) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '%')
            escaped += "%%";
        else
            escaped += c;
    }
    return escaped;
}

// The status is the exit code, or -1 when the program did not exit by itself, for instance because
// a signal ended it.
struct CommandResult {
    int status;
    std::string output;
};

// Runs a program with stdin and stderr on /dev/null and collects its standard output.
std::expected<CommandResult, std::string> run_command(std::vector<std::string> args) {
    int pipe_fds[2];
    // Close-on-exec keeps both pipe ends out of the spawned program; the copy that dup2 makes as
    // its descriptor 1 does not inherit the flag and stays open.
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0)
        return std::unexpected(std::string(std::strerror(errno)));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The pointers refer to the strings in args, which is taken by value and so stays alive and
    // writable until the function returns. The list must end in a null pointer.
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Looks the program up in PATH and returns the error number directly, which is why rc and not
    // errno is turned into text below.
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    // The parent's write end is closed next. While it stayed open, read() would never report the
    // end of the output, and each run would last until the time-out.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    if (rc != 0) {
        ::close(pipe_fds[0]);
        return std::unexpected(fmt::format("{}: {}", args[0], std::strerror(rc)));
    }
    std::string output;
    auto deadline = std::chrono::steady_clock::now() + kCommandTimeout;
    bool timed_out = false;
    for (;;) {
        // Recomputed in each round, so the limit covers all the output together rather than each
        // wait. Rounding down means that less than one millisecond left counts as expired.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timed_out = true;
            break;
        }
        pollfd p{pipe_fds[0], POLLIN, 0};
        int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        // A wait that ran out goes back to the top, where the deadline check ends the loop.
        if (ready <= 0)
            continue;
        std::array<char, 4096> buffer{};
        ssize_t n = ::read(pipe_fds[0], buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means that the last write end was closed, the normal end; a read error also stops
        // here and keeps what has arrived.
        if (n <= 0)
            break;
        output.append(buffer.data(), static_cast<std::size_t>(n));
    }
    ::close(pipe_fds[0]);
    if (timed_out)
        ::kill(pid, SIGKILL);
    // Collects the child in both cases, since a killed process would otherwise remain as a zombie.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timed_out)
        return std::unexpected(fmt::format("{} did not finish", args[0]));
    return CommandResult{WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::move(output)};
}

// A file that is missing or cannot be opened gives an empty string. That suffices for
// register_url_schemes(), whose expected content is never empty.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes a neighbour file and renames it over the target, so a reader sees the old text or the new
// one, never half of it. The neighbour lies in the same directory because a rename cannot cross
// file systems.
std::expected<void, std::string> write_text_replacing(const fs::path& path,
                                                      const std::string& text) {
    fs::path temporary = path;
    // The process id keeps two running copies from sharing one temporary file: process 4321 writes
    // x.desktop.4321.part for x.desktop.
    temporary += fmt::format(".{}.part", ::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        // Flushing brings a failed open or write to light before the rename; the end of the block
        // then closes the file.
        if (!out.flush())
            return std::unexpected(fmt::format("cannot write {}", temporary.string()));
    }
    std::error_code ec;
    fs::rename(temporary, path, ec);
    if (ec) {
        fs::remove(temporary, ec);
        return std::unexpected(fmt::format("cannot write {}: {}", path.string(), ec.message()));
    }
    return {};
}

class DeepLinkPlugin final : public Plugin {
  public:
    explicit DeepLinkPlugin(std::vector<std::string> args) : args_(std::move(args)) {}
    std::string_view name() const override { return "deep-link"; }

    std::expected<void, std::string> on_build(const AppHandle& app) override {
        // Drops the program name. The test for an empty list matters, as begin() + 1 would be out
        // of range there.
        std::vector<std::string> launch(args_.empty() ? args_.begin() : args_.begin() + 1,
                                        args_.end());
        app.manage(std::make_shared<DeepLinks>(std::move(launch), app.config().deep_link_schemes));
        return {};
    }

    void on_ready(const AppHandle& app) override {
        if (app.config().deep_link_schemes.empty())
            return;
        // Off the main thread: it may run xdg-mime, a shell script.
        app.spawn_blocking([config = app.config()] {
            // The task has its own copy of the configuration and does not refer to the plugin, so
            // it can outlive this call.
            std::error_code ec;
            // Asks the kernel for the running binary, since argv[0] may be relative or just a name
            // found through PATH.
            fs::path executable = fs::read_symlink("/proc/self/exe", ec);
            if (ec) {
                log_warn("deep-link", "cannot register the URL schemes: {}", ec.message());
                return;
            }
            // A result of false means that everything was in place already and is not logged.
            // Failures are only warned about, so the app runs on without the registration.
            auto registered = register_url_schemes(config, executable);
            if (!registered)
                log_warn("deep-link", "cannot register the URL schemes: {}", registered.error());
            else if (*registered)
                log_info("deep-link", "registered {} as the handler of its URL schemes",
                         executable.string());
        });
    }

  private:
    // The full argument list, program name included; on_build strips it.
    std::vector<std::string> args_;
};

}  // namespace

std::expected<std::vector<std::string>, std::string> DeepLinks::launch_urls() const {
    std::vector<std::string> urls;
    for (const auto& arg : launch_args_) {
        for (const auto& scheme : schemes_) {
            if (starts_with_scheme(arg, scheme)) {
                urls.push_back(arg);
                // One match is enough: without the break, an argument would be listed twice if a
                // scheme were configured twice.
                break;
            }
        }
    }
    return urls;
}

// Computes the entry without touching the disk. The same configuration and path must give the same
// bytes, because register_url_schemes() compares the text as a whole; a moved executable changes
// the Exec line and so triggers a new registration.
std::expected<SchemeRegistration, std::string> scheme_registration(const AppConfig& config,
                                                                   const fs::path& executable,
                                                                   const fs::path& data_home) {
    auto exec = exec_argument(executable.string());
    if (!exec)
        return std::unexpected(exec.error());
    SchemeRegistration registration;
    registration.desktop_file =
        data_home / "applications" / (config.package_name + "-url-handler.desktop");
    std::string mime_list;
    for (const auto& scheme : config.deep_link_schemes) {
        registration.mime_types.push_back("x-scheme-handler/" + scheme);
        // Each type ends in a semicolon, the last one too: schemes a and b give
        // x-scheme-handler/a;x-scheme-handler/b;.
        mime_list += registration.mime_types.back() + ";";
    }
    // The desktop replaces %u with the one URL being opened, which then arrives as a launch
    // argument for launch_urls() to find.
    registration.content = fmt::format(
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name={}\n"
        "Exec={} %u\n"
        "Terminal=false\n"
        "NoDisplay=true\n"
        "MimeType={}\n",
        config.product_name, *exec, mime_list);
    return registration;
}

// Returns true after a registration, false when nothing had to change.
std::expected<bool, std::string> register_url_schemes(const AppConfig& config,
                                                      const fs::path& executable) {
    auto data_dir = Paths::app_data_dir(config.identifier);
    if (!data_dir)
        return std::unexpected(data_dir.error());
    // The parent of the app's own data directory serves as the data home shared by all
    // applications.
    auto registration = scheme_registration(config, executable, data_dir->parent_path());
    if (!registration)
        return std::unexpected(registration.error());
    std::string file_name = registration->desktop_file.filename().string();

    bool current = read_text(registration->desktop_file) == registration->content;
    for (const auto& mime : registration->mime_types) {
        // The first mismatch settles the matter and spares the remaining queries.
        if (!current)
            break;
        auto query = run_command({"xdg-mime", "query", "default", mime});
        // A query that fails counts as a mismatch and leads to a fresh registration. The output is
        // trimmed because the name comes with a line end.
        current = query && query->status == 0 && vost::trim_whitespace(query->output) == file_name;
    }
    if (current)
        return false;

    std::error_code ec;
    fs::create_directories(registration->desktop_file.parent_path(), ec);
    if (ec)
        return std::unexpected(fmt::format("cannot create {}: {}",
                                           registration->desktop_file.parent_path().string(),
                                           ec.message()));
    // The entry has to exist before the loop below makes it the default, as xdg-mime refers to it
    // by file name only.
    if (auto written = write_text_replacing(registration->desktop_file, registration->content);
        !written)
        return std::unexpected(written.error());
    for (const auto& mime : registration->mime_types) {
        auto set = run_command({"xdg-mime", "default", file_name, mime});
        // Stops at the first failure. Types set before it keep their new default, and the next
        // start checks them all again.
        if (!set)
            return std::unexpected(set.error());
        if (set->status != 0)
            return std::unexpected(fmt::format("xdg-mime default {} {} failed with status {}",
                                               file_name, mime, set->status));
    }
    return true;
}

std::unique_ptr<Plugin> deep_link_plugin(int argc, char** argv) {
    return std::make_unique<DeepLinkPlugin>(std::vector<std::string>(argv, argv + argc));
}

}  // namespace vost::platform
