/*
 * Builds the JSON payloads for the page and emits them as window events. Each sink method hands
 * send an event name and a callable that makes the payload, so building and emitting run under the
 * same exception barrier on the calling thread. A failure ends as a debug log line, and connection
 * threads carry on.
 */
#include "scale/connection/events.hpp"

#include <exception>

#include "platform/log.hpp"

namespace vost::scale {

using Json = nlohmann::ordered_json;

void to_json(Json& j, DiscoveryPhase phase) {
    j = phase == DiscoveryPhase::Listen ? "listen" : "probe";
}

void to_json(Json& j, const DiscoveryProgress& progress) {
    j = Json{{"port", progress.port}, {"baudRate", progress.baud_rate}, {"phase", progress.phase}};
}

Json weight_event(const std::string& scale_id, const Weight& weight) {
    return Json{{"scaleId", scale_id}, {"weight", weight}};
}

Json connection_event(const std::string& scale_id, const ConnectionStatus& status) {
    Json payload{{"scaleId", scale_id}};
    // Held in a named variable because items() refers to the object it walks; a temporary could be
    // gone before the loop runs. ordered_json keeps insertion order, so scaleId stays in front of
    // the copied keys.
    const Json fields = status;
    for (const auto& [key, value] : fields.items())
        payload[key] = value;
    return payload;
}

Json diagnostic_event(const std::string& scale_id, const DiagnosticEntry& entry) {
    Json payload{{"scaleId", scale_id}};
    const Json fields = entry;
    for (const auto& [key, value] : fields.items())
        payload[key] = value;
    return payload;
}

// Building the payload is part of sending: whatever fails there is a failed send, which the
// caller never sees.
template <class Build>
void AppEventSink::send(const char* event, Build&& build) {
    try {
        app_.emit(event, build());
    } catch (const std::exception& e) {
        platform::log_debug("scale.events", "{} yayınlanamadı: {}", event, e.what());
    } catch (...) {
        platform::log_debug("scale.events", "{} yayınlanamadı: {}", event, "unknown error");
    }
}

void AppEventSink::weight(const std::string& scale_id, const Weight& weight) {
    // Capturing by reference is enough, since send calls the lambda before it returns and keeps no
    // copy.
    send("scale-weight", [&] { return weight_event(scale_id, weight); });
}

void AppEventSink::connection(const std::string& scale_id, const ConnectionStatus& status) {
    // Logged ahead of the send, so the change of state is on record even when the event can't be
    // emitted.
    platform::log_info("scale.connection", "{}: {}", scale_id, status.debug_text());
    send("scale-connection", [&] { return connection_event(scale_id, status); });
}

void AppEventSink::diagnostic(const std::string& scale_id, const DiagnosticEntry& entry) {
    send("scale-diagnostic", [&] { return diagnostic_event(scale_id, entry); });
}

void AppEventSink::discovery(const DiscoveryProgress& progress) {
    send("scale-discovery", [&] { return Json(progress); });
}

}  // namespace vost::scale
