/*
 * Maps each scale id to a handle and runs a detached thread for every connection it starts.
 * Requests reach the thread through the shared ConnectionState: the stop signal, the command queue
 * and the streaming switch go in, while status and diagnostics come out. Both sides own that
 * state, so it lives until the later of them lets go. The lock order is handles_mutex_ first, then
 * a status_mutex; hooks_mutex_ is held just long enough to copy or replace a pointer.
 */
#include "scale/connection/manager.hpp"

#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "platform/log.hpp"
#include "platform/thread.hpp"
#include "scale/connection/connection_thread.hpp"
#include "scale/protocol/generic_ascii.hpp"

namespace vost::scale {
namespace {

ScaleError not_found(const std::string& scale_id) {
    return {ScaleErrorKind::NotFound, scale_id};
}

}  // namespace

ScaleManager::ScaleManager(std::shared_ptr<const ProtocolRegistry> registry,
                           std::shared_ptr<const TransportFactory> factory,
                           std::shared_ptr<EventSink> sink, ManagerTimings timings)
    : registry_(std::move(registry)),
      factory_(std::move(factory)),
      sink_(std::move(sink)),
      timings_(timings),
      claims_(std::make_shared<PortClaims>()) {}

// The threads are detached and their context holds copies and shared pointers, none to the
// manager, so they can finish after it is gone.
ScaleManager::~ScaleManager() {
    std::lock_guard lock(handles_mutex_);
    for (auto& [id, handle] : handles_)
        handle.state->stop.request();
}

// Call with handles_mutex_ held and use the result under that same lock: it points into the map,
// and an erase would leave it dangling.
const ScaleManager::Handle* ScaleManager::find(const std::string& scale_id) const {
    auto it = handles_.find(scale_id);
    return it == handles_.end() ? nullptr : &it->second;
}

std::expected<void, ScaleError> ScaleManager::connect(const ScaleConfig& config) {
    std::shared_ptr<const ScaleProtocol> protocol;
    if (config.protocol == "generic-ascii")
        // Each connection reads bare numbers in its own scale's unit.
        protocol = std::make_shared<GenericAscii>(config.default_unit);
    else if (registry_)
        protocol = registry_->get(config.protocol);
    // Reached before any lock or stop, so a configuration with an unknown protocol leaves a
    // running connection of the same id untouched. A manager without a registry also ends here for
    // anything but generic-ascii.
    if (!protocol)
        return std::unexpected(ScaleError{ScaleErrorKind::UnsupportedProtocol, config.protocol});

    auto state = std::make_shared<ConnectionState>();
    ConnectionContext context{
        .scale_id = config.id,
        .config = config,
        .protocol = protocol,
        .state = state,
        .sink = sink_,
        .factory = factory_,
        .timings = timings_,
        .port_hook = nullptr,
        .claimed_hook = nullptr,
        .claims = claims_,
        .tried_ports = {},
    };
    {
        // Copies the pointers, not the functions. A hook set later replaces the manager's pointer,
        // while this connection keeps the one it started with.
        std::lock_guard lock(hooks_mutex_);
        context.port_hook = port_hook_;
        context.claimed_hook = claimed_hook_;
    }

    // Held through the wait and the thread start, so two calls for one id can't both start a
    // thread. The price is that other calls needing the map may wait up to 750 ms as well.
    std::lock_guard lock(handles_mutex_);
    if (auto old = handles_.find(config.id); old != handles_.end()) {
        // This copy keeps the state alive once the handle is erased, as the wait below still needs
        // it. When the wait times out, the replacement starts anyway and the old thread goes on
        // with its own state.
        auto old_state = old->second.state;
        handles_.erase(old);
        old_state->stop.request();
        if (!old_state->done.wait_for(kStopWait))
            platform::log_warn("scale.connection", "{}: önceki bağlantı {} ms içinde bitmedi",
                               config.id, kStopWait.count());
    }

    try {
        std::thread thread([context = std::move(context)]() mutable noexcept {
            // Takes its own reference because the context is moved away below. The done signal
            // thus comes after run_connection has returned and its context is destroyed, which is
            // what a replacing connect waits for.
            const auto state = context.state;
            try {
                // Building the name may throw, and an exception leaving this noexcept lambda would
                // end the process.
                platform::set_current_thread_name(fmt::format("scale-{}", context.scale_id));
            } catch (...) {
                // An unnamed thread still weighs.
            }
            run_connection(std::move(context));
            state->done.finish();
        });
        thread.detach();
    } catch (const std::system_error& e) {
        // Nothing has been inserted yet and a replaced entry is already erased, so after this
        // failure the id has no entry and reads as disconnected.
        return std::unexpected(ScaleError{
            ScaleErrorKind::Io, fmt::format("terazi iş parçacığı başlatılamadı: {}", e.what())});
    }
    handles_.insert_or_assign(config.id, Handle{config, std::move(protocol), std::move(state)});
    return {};
}

std::expected<void, ScaleError> ScaleManager::disconnect(const std::string& scale_id) {
    std::lock_guard lock(handles_mutex_);
    const Handle* handle = find(scale_id);
    if (!handle)
        return std::unexpected(not_found(scale_id));
    auto& state = *handle->state;
    state.stop.request();
    {
        // The wait releases this mutex while it sleeps, which lets the thread clear its reporting
        // flag. After 750 ms the call proceeds even if the flag is still set.
        std::unique_lock status_lock(state.status_mutex);
        // A status the thread stored before the stop goes out first; ours is the last word.
        state.reported.wait_for(status_lock, kStopWait, [&] { return !state.reporting; });
        state.status = ConnectionStatus::disconnected();
    }
    // Sent without the status lock but still under handles_mutex_, so a connect for the same id
    // can't start its thread, and report from it, before this event is out.
    sink_->connection(scale_id, ConnectionStatus::disconnected());
    return {};
}

std::expected<void, ScaleError> ScaleManager::tare(const std::string& scale_id) {
    std::lock_guard lock(handles_mutex_);
    const Handle* handle = find(scale_id);
    if (!handle)
        return std::unexpected(not_found(scale_id));
    if (!handle->protocol->supports_tare())
        return std::unexpected(
            ScaleError{ScaleErrorKind::UnsupportedProtocol,
                       fmt::format("{} dara komutu desteklemiyor", handle->protocol->name())});
    bool connected = false;
    {
        std::lock_guard status_lock(handle->state->status_mutex);
        connected = handle->state->status.is_connected();
    }
    // The status check keeps a tare from being queued while the scale is still unreachable. A
    // command the channel refuses gives the same error.
    if (!connected || !handle->state->commands.send(ScaleCommand::Tare))
        return std::unexpected(ScaleError{ScaleErrorKind::DeviceDisconnected, scale_id});
    return {};
}

void ScaleManager::forget(const std::string& scale_id) {
    std::lock_guard lock(handles_mutex_);
    auto it = handles_.find(scale_id);
    if (it == handles_.end())
        return;
    // Requested before the erase, which drops the manager's reference to the state. Unlike
    // disconnect, this neither sets a status nor sends an event.
    it->second.state->stop.request();
    handles_.erase(it);
}

ConnectionStatus ScaleManager::status(const std::string& scale_id) const {
    std::lock_guard lock(handles_mutex_);
    const Handle* handle = find(scale_id);
    if (!handle)
        return ConnectionStatus::disconnected();
    std::lock_guard status_lock(handle->state->status_mutex);
    return handle->state->status;
}

std::map<std::string, ConnectionStatus> ScaleManager::statuses() const {
    std::lock_guard lock(handles_mutex_);
    std::map<std::string, ConnectionStatus> out;
    for (const auto& [id, handle] : handles_) {
        std::lock_guard status_lock(handle.state->status_mutex);
        out.emplace(id, handle.state->status);
    }
    return out;
}

std::vector<ScaleConfig> ScaleManager::connected_configs() const {
    std::lock_guard lock(handles_mutex_);
    std::vector<ScaleConfig> out;
    for (const auto& [id, handle] : handles_) {
        {
            std::lock_guard status_lock(handle.state->status_mutex);
            if (!handle.state->status.is_connected())
                continue;
        }
        // Works on a copy so the handle keeps the configured port. With COM3 configured and COM5
        // claimed by this connection's state, the caller gets COM5; without a claim it gets COM3.
        ScaleConfig config = handle.config;
        if (auto* serial = std::get_if<SerialTransportConfig>(&config.transport))
            if (auto port = claims_->port_of(handle.state.get()))
                serial->port = std::move(*port);
        out.push_back(std::move(config));
    }
    return out;
}

std::expected<std::vector<DiagnosticEntry>, ScaleError> ScaleManager::diagnostics_snapshot(
    const std::string& scale_id) const {
    std::lock_guard lock(handles_mutex_);
    const Handle* handle = find(scale_id);
    if (!handle)
        return std::unexpected(not_found(scale_id));
    // Copies the ring under its own mutex, so the caller can read the entries with no lock while
    // the thread keeps recording.
    return handle->state->diagnostics.snapshot();
}

std::expected<void, ScaleError> ScaleManager::set_diagnostics_streaming(const std::string& scale_id,
                                                                        bool enabled) {
    std::lock_guard lock(handles_mutex_);
    const Handle* handle = find(scale_id);
    if (!handle)
        return std::unexpected(not_found(scale_id));
    // The switch belongs to the state, not to the id: a new connect builds a new state, where
    // streaming is off again.
    handle->state->diagnostics.streaming.store(enabled);
    return {};
}

void ScaleManager::on_port_moved(PortMovedHook hook) {
    // Even an empty function yields a non-null pointer here, so the pointer alone doesn't show
    // that there is something to call.
    auto shared = std::make_shared<const PortMovedHook>(std::move(hook));
    std::lock_guard lock(hooks_mutex_);
    port_hook_ = std::move(shared);
}

void ScaleManager::on_claimed_ports(ClaimedPortsHook hook) {
    auto shared = std::make_shared<const ClaimedPortsHook>(std::move(hook));
    std::lock_guard lock(hooks_mutex_);
    claimed_hook_ = std::move(shared);
}

}  // namespace vost::scale
