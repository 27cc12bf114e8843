// Runs the scale setup as a user the system does not know and without HOME, where the
// application data directory cannot be resolved; prints the log and whether the service exists.
// Must start as root (to take that user's ids).

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/log.hpp"
#include "scale/service/service.hpp"
#include "support/recording_frontend.hpp"

int main() {
    uid_t stranger = 54321;
    while (::getpwuid(stranger) != nullptr)
        ++stranger;
    ::unsetenv("HOME");
    ::unsetenv("XDG_DATA_HOME");
    if (::setresgid(stranger, stranger, stranger) != 0 ||
        ::setresuid(stranger, stranger, stranger) != 0) {
        std::perror("setresuid");
        return 2;
    }
    vost::platform::add_log_sink([](const vost::platform::LogRecord& record) {
        std::printf("%.*s %s %.*s\n", static_cast<int>(record.target.size()), record.target.data(),
                    std::string(vost::platform::to_string(record.level)).c_str(),
                    static_cast<int>(record.message.size()), record.message.data());
    });
    auto frontend = std::make_shared<vost::testing::RecordingFrontend>();
    auto app = vost::platform::AppHandle::create(vost::testing::test_app_config(), frontend);
    vost::scale::setup(app);
    std::printf("service: %s\n", app.state<vost::scale::ScaleService>() ? "present" : "absent");
    std::fflush(stdout);
    return 0;
}
