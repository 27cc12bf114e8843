/*
 * Carries change events from a writer's transaction to the subscribers in this process by way of a
 * PostgreSQL channel. invalidate() queues a JSON payload; the listener thread receives it in
 * listen(), and fan_out() parses it and delivers the text to the company's subscribers. mutex_
 * guards the subscribers and listening_, but is released before any subscriber is called. After an
 * interruption the listener tells all subscribers to refetch, since what was sent meanwhile is
 * lost.
 */
#include "events/events.hpp"

#include <nlohmann/json.hpp>

#include <utility>
#include <vector>

#include "log.hpp"

namespace brenvika::events {

using Json = nlohmann::json;

namespace {

constexpr std::chrono::milliseconds kRetry{1000};
constexpr long kPollMicros = 200000;  // how soon a stop is noticed; events wake it at once

// The blank line ends the event. dump() escapes line breaks inside strings, so the data stays on
// one line: "event: invalidate", then data: {"tags":["Vault"]}.
std::string sse(std::string_view event, const Json& data) {
    return "event: " + std::string(event) + "\ndata: " + data.dump() + "\n\n";
}

}  // namespace

void invalidate(pqxx::work& tx, const Caller& who, std::initializer_list<std::string_view> tags) {
    Json list = Json::array();
    for (const auto t : tags)
        list.push_back(t);
    const Json payload{{"kind", "invalidate"},
                       {"company", who.active_company_id},
                       {"session", who.session_id},
                       {"tags", std::move(list)}};
    // The function takes bound parameters, which the NOTIFY command does not. PostgreSQL limits
    // the payload's size, and a longer one fails the transaction.
    tx.exec_params("SELECT pg_notify($1, $2)", std::string(kChannel), payload.dump());
}

std::optional<Delivery> parse_payload(std::string_view payload) {
    // Without exceptions, malformed text gives a discarded value, which is_object() rejects like
    // any other non-object.
    const auto j = Json::parse(payload, nullptr, false);
    if (!j.is_object() || !j.contains("company") || !j["company"].is_string() ||
        !j.contains("kind") || !j["kind"].is_string())
        return std::nullopt;
    Delivery d{j["company"], {}, {}};
    const std::string kind = j["kind"];
    // origin_session stays empty here, so a notification reaches every session of the company.
    if (kind == "notification" && j.contains("id")) {
        d.text = sse("notification", Json{{"id", j["id"]}});
    } else if (kind == "invalidate" && j.contains("tags") && j["tags"].is_array()) {
        if (j.contains("session") && j["session"].is_string())
            d.origin_session = j["session"];
        d.text = sse("invalidate", Json{{"tags", j["tags"]}});
    } else {
        return std::nullopt;
    }
    return d;
}

Hub::Hub(std::string dsn) : dsn_(std::move(dsn)) {}

Hub::~Hub() {
    // Only asks the thread to stop; the join follows when listener_ is destroyed, before the
    // members the thread uses.
    listener_.request_stop();
}

bool Hub::start(std::chrono::milliseconds wait) {
    listener_ = std::jthread([this](std::stop_token stop) { listen(stop); });
    std::unique_lock lock(mutex_);
    // The predicate also covers a listener that got ready before this wait began. A timeout leaves
    // the thread running.
    return changed_.wait_for(lock, wait, [this] { return listening_; });
}

std::shared_ptr<void> Hub::subscribe(std::string company_id, std::string session_id,
                                     Deliver deliver) {
    std::uint64_t id = 0;
    {
        std::lock_guard lock(mutex_);
        id = next_id_++;
        subscribers_.emplace(
            id, std::make_shared<const Subscriber>(
                    Subscriber{std::move(company_id), std::move(session_id), std::move(deliver)}));
    }
    // A shared_ptr calls its deleter even for a null pointer, so dropping the last copy
    // unsubscribes. The deleter holds this, so the hub must outlive the handles.
    return std::shared_ptr<void>(nullptr, [this, id](void*) { unsubscribe(id); });
}

void Hub::unsubscribe(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    subscribers_.erase(id);
}

void Hub::fan_out(std::string_view payload) {
    const auto delivery = parse_payload(payload);
    if (!delivery) {
        log::warn("events", "ignored a payload on {}", kChannel);
        return;
    }
    // Shared pointers keep a subscriber alive through its call even if it is removed meanwhile.
    // Calling outside the lock also lets a callback drop its handle, which locks mutex_ again.
    std::vector<std::shared_ptr<const Subscriber>> targets;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [id, s] : subscribers_) {
            if (s->company_id == delivery->company_id &&
                (delivery->origin_session.empty() || s->session_id != delivery->origin_session))
                targets.push_back(s);
        }
    }
    for (const auto& s : targets)
        s->deliver(delivery->text);
}

namespace {

// The base constructor issues the LISTEN, so the channel is followed once this object exists.
class Receiver : public pqxx::notification_receiver {
  public:
    Receiver(pqxx::connection_base& conn, Hub& hub)
        : pqxx::notification_receiver(conn, std::string(kChannel)), hub_(hub) {}
    void operator()(const std::string& payload, int) override { hub_.fan_out(payload); }

  private:
    Hub& hub_;
};

}  // namespace

// Goes to every company and session, as nobody knows whose events were missed.
void Hub::refetch_everything() {
    Json tags = Json::array();
    for (const auto t : kEverything)
        tags.push_back(t);
    const auto text = sse("invalidate", Json{{"tags", std::move(tags)}});
    std::vector<std::shared_ptr<const Subscriber>> targets;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [id, s] : subscribers_)
            targets.push_back(s);
    }
    for (const auto& s : targets)
        s->deliver(text);
}

void Hub::listen(std::stop_token stop) {
    // Set once an attempt failed or the connection dropped: events may have gone by unheard.
    bool missed = false;
    while (!stop.stop_requested()) {
        try {
            pqxx::connection conn(dsn_);
            conn.set_variable("application_name", "'brenvika-events'");
            Receiver receiver(conn, *this);
            {
                std::lock_guard lock(mutex_);
                listening_ = true;
            }
            changed_.notify_all();
            // After the LISTEN on purpose: a change made during the refetch is then heard as an
            // event. A first connection that succeeds at once skips this.
            if (std::exchange(missed, false)) {
                log::info("events", "listening on {} again; every stream refetches", kChannel);
                refetch_everything();
            }
            while (!stop.stop_requested())
                conn.await_notification(0, kPollMicros);
        } catch (const std::exception& e) {
            log::warn("events", "listening on {} failed: {}", kChannel, e.what());
            missed = true;
        }
        // Reached on a stop too, where the wait returns at once. Otherwise the false predicate
        // makes it last the full second, whatever notifications arrive.
        std::unique_lock lock(mutex_);
        listening_ = false;
        changed_.wait_for(lock, stop, kRetry, [] { return false; });
    }
}

}  // namespace brenvika::events
