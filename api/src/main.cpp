// brenvika-api: the REST service of the back office. Started without arguments; everything it
// needs comes from its environment (API_PORT, LAN_MODE, CORS_ORIGIN, JWT_SECRET, HMAC_KEY,
// LOG_LEVEL, GOOGLE_TOKEN_DIR, DATABASE_URL). `brenvika-api migrate` only brings the database of
// DATABASE_URL up to date and exits (the test backend's schema step).

#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "app.hpp"
#include "config.hpp"
#include "db/migrations.hpp"
#include "log.hpp"
#ifdef BRENVIKA_TEST_CLOCK
#include "clock_for_tests.hpp"
#endif

namespace {

// How long to wait for PostgreSQL before giving up: the host starts us right after it.
constexpr std::chrono::seconds kDatabaseWait{30};

bool migrate(const std::string& database_url) {
    using namespace brenvika;
    auto applied = db::migrate(database_url);
    if (!applied) {
        log::error("api", "cannot migrate the database: {}", applied.error());
        return false;
    }
    for (const auto& name : *applied)
        log::info("api", "applied migration {}", name);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace brenvika;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::setvbuf(stderr, nullptr, _IOLBF, 0);

    if (argc == 2 && std::string_view(argv[1]) == "migrate") {
        const char* url = std::getenv("DATABASE_URL");
        if (url == nullptr || *url == '\0') {
            log::error("api", "cannot migrate: DATABASE_URL is not set");
            return 2;
        }
        return migrate(url) ? 0 : 1;
    }
    if (argc != 1) {
        log::error("api", "usage: brenvika-api [migrate]");
        return 2;
    }

    auto config = load_config(process_env());
    if (!config) {
        log::error("api", "cannot start: {}", config.error());
        return 2;
    }
    log::set_level(config->log_level);
    if (config->unknown_log_level) {
        log::warn("api", "LOG_LEVEL {} is not a level; using info", *config->unknown_log_level);
    }

    // Signals go to one waiting thread, never to the workers.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGUSR1);  // our own "stop waiting"
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    {
        db::Database probe(config->database_url, 1, std::chrono::milliseconds(0));
        if (auto up = probe.wait_until_reachable(std::chrono::steady_clock::now() + kDatabaseWait);
            !up) {
            log::error("api", "database not reachable: {}", up.error());
            return 1;
        }
        if (!migrate(config->database_url))
            return 1;
    }

    auto mailer = providers::make_mailer(config->mail_provider);
    auto google = providers::make_google_identity(config->google_provider);
    if (!mailer || !google) {
        log::error("api", "cannot start: {}", !mailer ? mailer.error() : google.error());
        return 2;
    }
    // The only providers of this build are the stand-ins: say so, as their files hold secrets.
    if (!config->mail_provider.empty())
        log::warn("api", "mail is recorded to a file, not sent (MAIL_PROVIDER)");
    if (!config->google_provider.empty())
        log::warn("api", "Google sign-in answers from a stand-in file (GOOGLE_PROVIDER)");

#ifdef BRENVIKA_TEST_CLOCK
    std::unique_ptr<Clock> clock = test_build_clock(process_env());
#else
    std::unique_ptr<Clock> clock = std::make_unique<SystemClock>();
#endif
    auto created = App::create(*config, std::move(*mailer), std::move(*google), std::move(clock));
    if (!created) {
        log::error("api", "cannot start: {}", created.error());
        return 1;
    }
    auto& app = *created;

    std::thread signal_waiter([&] {
        int received = 0;
        if (sigwait(&signals, &received) == 0 && received != SIGUSR1) {
            log::info("api", "signal {} received, stopping", received);
            app->stop();
        }
    });

    const auto result = app->run();
    pthread_kill(signal_waiter.native_handle(), SIGUSR1);
    signal_waiter.join();
    if (!result) {
        log::error("api", "{}", result.error());
        return 1;
    }
    log::info("api", "stopped");
    return 0;
}
