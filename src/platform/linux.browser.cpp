#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/browser.hpp"

extern char** environ;

namespace vost::platform {

std::expected<void, std::string> open_in_browser(const std::string& url) {
    auto spawn = [&](std::string program) -> std::expected<pid_t, int> {
        std::vector<char*> argv{program.data(), const_cast<char*>(url.c_str()), nullptr};
        pid_t pid = 0;
        int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
        if (rc != 0)
            return std::unexpected(rc);
        return pid;
    };
    // BROWSER may list several programs separated by ":"; the first is used, as a program and
    // not as shell text, so the address can never become part of a command line. When it
    // cannot be started, xdg-open decides.
    std::expected<pid_t, int> started = std::unexpected(ENOENT);
    if (const char* browser = std::getenv("BROWSER"); browser && *browser) {
        std::string list(browser);
        if (std::string first = list.substr(0, list.find(':')); !first.empty())
            started = spawn(first);
    }
    if (!started)
        started = spawn("xdg-open");
    if (!started)
        return std::unexpected(std::string(std::strerror(started.error())));
    pid_t pid = *started;
    // Reaped on a thread of its own, left to run on purpose: the browser may outlive the program.
    try {
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // Without a thread the child stays a zombie until the program ends; nothing worse.
    }
    return {};
}

}  // namespace vost::platform
