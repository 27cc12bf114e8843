#pragma once
// The company's change signals, fanned out through PostgreSQL so that every service process on
// the database delivers them, whichever process made the change.
//
// A family tells the other sessions what it changed from inside its transaction:
//     events::invalidate(tx, who, {"Account", "Vault"});
// PostgreSQL delivers a NOTIFY only when the transaction commits, so a rolled-back change sends
// nothing. A new row in `notifications` announces itself (a trigger), from any writer.

#include <pqxx/pqxx>

#include <condition_variable>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "caller.hpp"

namespace brenvika::events {

inline constexpr std::string_view kChannel = "brenvika_events";

// Tag types (the interface's cache tags) that the caller's change touched, for every other
// session of the company in view; sent when `tx` commits.
void invalidate(pqxx::work& tx, const Caller& who, std::initializer_list<std::string_view> tags);

// One event as the stream writes it, or nothing for a subscriber it is not meant for.
struct Delivery {
    std::string company_id;
    std::string origin_session;  // the session that caused it; empty: for everyone
    std::string text;            // "event: …\ndata: …\n\n"
};
// Reads a NOTIFY payload; nullopt for anything this service did not write.
std::optional<Delivery> parse_payload(std::string_view payload);

// What a session must read again after it may have missed events: the interface's list of
// everything a long outage can leave stale.
inline constexpr std::string_view kEverything[] = {
    "Notification", "NotificationCount", "Workshop",    "Transaction", "Account", "AccountSummary",
    "Vault",        "Dashboard",         "ProductKind", "LaborRate"};

// Follows the channel on its own connection and hands each event to the subscribers of its
// company in this process. PostgreSQL keeps no NOTIFY for a listener that is gone, so when the
// connection comes back every subscriber is told to read everything again.
class Hub {
  public:
    explicit Hub(std::string dsn);
    ~Hub();
    Hub(const Hub&) = delete;
    Hub& operator=(const Hub&) = delete;

    // Starts listening; waits up to `wait` for the first LISTEN so that a stream opened right
    // after start misses nothing. False when the database did not answer in time (the listener
    // keeps trying).
    bool start(std::chrono::milliseconds wait);

    using Deliver = std::function<void(const std::string& text)>;
    // `deliver` is called from the listener thread, with no lock held, until the returned handle
    // is dropped.
    std::shared_ptr<void> subscribe(std::string company_id, std::string session_id,
                                    Deliver deliver);

    void fan_out(std::string_view payload);

  private:
    struct Subscriber {
        std::string company_id;
        std::string session_id;
        Deliver deliver;
    };
    void listen(std::stop_token stop);
    void unsubscribe(std::uint64_t id);
    void refetch_everything();

    std::string dsn_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    bool listening_ = false;
    std::uint64_t next_id_ = 0;
    std::map<std::uint64_t, std::shared_ptr<const Subscriber>> subscribers_;
    std::jthread listener_;  // last: stopped and joined before the rest goes
};

}  // namespace brenvika::events
