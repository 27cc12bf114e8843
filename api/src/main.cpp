// brenvika-api: the REST service of the back office. Started without arguments; everything it
// needs comes from its environment (API_PORT, LAN_MODE, CORS_ORIGIN, JWT_SECRET, HMAC_KEY,
// LOG_LEVEL, GOOGLE_TOKEN_DIR, DATABASE_URL).

#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "app.hpp"
#include "config.hpp"
#include "log.hpp"

extern "C" const char brenvika_init_db_sql[];

namespace {

// How long to wait for PostgreSQL before giving up: the host starts us right after it.
constexpr std::chrono::seconds kDatabaseWait{30};

}  // namespace

int main() {
    using namespace brenvika;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::setvbuf(stderr, nullptr, _IOLBF, 0);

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
        if (auto schema = probe.apply_schema(brenvika_init_db_sql); !schema) {
            log::error("api", "cannot apply the schema: {}", schema.error());
            return 1;
        }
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

    auto created = App::create(*config, std::move(*mailer), std::move(*google));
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
