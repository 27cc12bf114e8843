/*
 * Runs the connection of one scale: open the device, read until the reader gives up, wait, and
 * open again until a stop is requested. run_connection wraps the Worker so that the port claim and
 * the command channel are given back on every exit and a fault is still reported. Status changes
 * go through update_status, which coordinates with `disconnect` through the mutex and flags of the
 * shared state. PortClaims records which port each connection uses, and follow_port consults it
 * before it tries a serial adapter that has come back under another name.
 */
#include "scale/connection/connection_thread.hpp"

#include <algorithm>
#include <array>
#include <exception>
#include <variant>

#include <fmt/format.h>

#include "device/serial_ports.hpp"
#include "platform/log.hpp"
#include "scale/connection/reader.hpp"
#include "scale/protocol/framing.hpp"

namespace vost::scale {

// Claims are keyed by connection, not by scale, so a connection that is ending cannot erase the
// claim of a newer one for the same scale. A second call replaces the owner's earlier port. The
// pointer serves as a key and is not dereferenced.
void PortClaims::set(const ConnectionState* owner, const std::string& scale_id,
                     const std::string& port) {
    std::lock_guard lock(mutex_);
    claims_[owner] = {scale_id, port};
}

void PortClaims::erase(const ConnectionState* owner) {
    std::lock_guard lock(mutex_);
    // Erasing an owner without a claim does nothing, which is the case for HID connections.
    claims_.erase(owner);
}

std::optional<std::string> PortClaims::port_of(const ConnectionState* owner) const {
    std::lock_guard lock(mutex_);
    auto it = claims_.find(owner);
    if (it == claims_.end())
        return std::nullopt;
    // Returns a copy, since a reference into the map would be unprotected once the lock is gone.
    return it->second.second;
}

// Filters by scale id, so another connection of the same scale does not block its own port.
std::vector<std::string> PortClaims::ports_of_others(std::string_view scale_id) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> ports;
    for (const auto& [owner, claim] : claims_)
        if (claim.first != scale_id)
            ports.push_back(claim.second);
    return ports;
}

namespace {

// A port that is not there is a port not found, whatever else the transport says.
ScaleError open_error(const TransportError& error) {
    if (error.kind == TransportError::Kind::Disconnected)
        return {ScaleErrorKind::PortNotFound, error.text};
    return ScaleError::from_transport(error);
}

// Readings a candidate port must give before a moved scale counts as found there.
constexpr unsigned kReadingsToFollow = 2;
// How long a candidate port is listened to, in read time-outs.
constexpr int kFollowListenReads = 20;

// Holds only a reference, so the context must outlive the worker. What has to last from one
// attempt to the next, such as the port name and the tried ports, is kept in that context.
class Worker {
  public:
    explicit Worker(ConnectionContext& context) : c_(context) {}

    void run() {
        update_status(ConnectionStatus::connecting());
        if (stopped())
            return;
        for (;;) {
            std::unique_ptr<ScaleTransport> transport;
            auto* serial = std::get_if<SerialTransportConfig>(&c_.config.transport);
            // An adapter with a serial number is looked up by it in open_transport. The search by
            // vendor and product id is for adapters without one and needs both ids.
            if (serial && serial->vid && serial->pid && !serial->serial_no)
                transport = follow_port(*serial);
            if (stopped())
                return;

            // No transport here means that the configured port is still listed or that no
            // candidate answered. Either way the configured device is tried.
            if (!transport) {
                auto opened = open_transport();
                if (opened)
                    transport = std::move(*opened);
                else
                    update_status(ConnectionStatus::disconnected(opened.error().display()));
            }
            if (transport) {
                platform::log_info("scale.connection", "{}: bağlandı ({})", c_.scale_id,
                                   transport->describe());
                update_status(ConnectionStatus::connected());
                auto& state = *c_.state;
                // Blocks while the scale is being read. The reader borrows the transport by
                // reference, so it can be reset only after this returns. No reason means an end
                // without a disconnect report; a reason leads to another attempt.
                auto reason = run_reader(ReaderContext{
                    c_.scale_id,
                    *transport,
                    *c_.protocol,
                    c_.config.stability,
                    ReaderTimings{c_.timings.read_timeout, c_.timings.poll_after_idle_reads,
                                  c_.timings.poll_every_idle_reads},
                    state.commands,
                    state.stop,
                    state.diagnostics,
                    *c_.sink,
                });
                if (!reason)
                    return;
                // Let go of the device while waiting: it may come back under the same name.
                transport.reset();
                update_status(ConnectionStatus::disconnected(
                    ScaleError{ScaleErrorKind::DeviceDisconnected, *reason}.display()));
            }
            // Waits on the stop signal instead of sleeping, so that a stop need not sit out the
            // reconnect delay.
            if (c_.state->stop.wait_until(std::chrono::steady_clock::now() +
                                          c_.timings.reconnect_delay))
                return;
        }
    }

    void report(const ConnectionStatus& status) { update_status(status); }

  private:
    bool stopped() const { return c_.state->stop.requested(); }

    // Checks and stores the status under the lock but logs and calls the sink outside it, so a
    // sink that needs the same mutex does not deadlock. A status equal to the last one is dropped,
    // so retries that keep failing in the same way are reported once.
    void update_status(const ConnectionStatus& next) {
        auto& state = *c_.state;
        {
            std::lock_guard lock(state.status_mutex);
            // A stopped connection reports nothing: `disconnect` has the last word.
            if (state.stop.requested() || state.status == next)
                return;
            state.status = next;
            // Set under the same lock as the stop check, so a thread holding the mutex sees either
            // no report begun or one marked as running.
            state.reporting = true;
        }
        // `disconnect` waits for this report, so its own event never comes before it.
        struct Reported {
            // A destructor clears the flag so that this also happens when logging or the sink
            // throws; otherwise the waiting thread would not be released.
            ConnectionState& state;
            ~Reported() {
                {
                    std::lock_guard lock(state.status_mutex);
                    state.reporting = false;
                }
                state.reported.notify_all();
            }
        } reported{state};

        if (next.state == ConnectionStatus::State::Disconnected && next.reason)
            platform::log_warn("scale.connection", "{}: bağlı değil — {}", c_.scale_id,
                               *next.reason);
        else
            platform::log_info("scale.connection", "{}: {}", c_.scale_id, next.debug_text());
        c_.sink->connection(c_.scale_id, next);
    }

    std::expected<std::unique_ptr<ScaleTransport>, ScaleError> open_transport() {
        if (const auto* hid = std::get_if<HidTransportConfig>(&c_.config.transport)) {
            const auto devices = c_.factory->hid_scales();
            const HidDeviceInfo* match = nullptr;
            // Matches in three passes, from the surest sign to the weakest: serial number, then
            // path, then vendor and product id. A later pass counts only while nothing has
            // matched, and the first hit in a pass wins. The match points into the device list,
            // which must live until the open call.
            if (hid->serial_no) {
                for (const auto& d : devices)
                    if (d.serial_number && *d.serial_number == *hid->serial_no) {
                        match = &d;
                        break;
                    }
            }
            for (const auto& d : devices)
                if (!match && d.path == hid->path)
                    match = &d;
            for (const auto& d : devices)
                if (!match && d.vendor_id == hid->vid && d.product_id == hid->pid)
                    match = &d;
            if (!match)
                return std::unexpected(
                    ScaleError{ScaleErrorKind::PortNotFound,
                               fmt::format("HID {}:{}", device::usb_id_hex(hid->vid),
                                           device::usb_id_hex(hid->pid))});
            auto opened = c_.factory->open_hid(*match);
            if (!opened)
                return std::unexpected(open_error(opened.error()));
            return std::move(*opened);
        }

        const auto& serial = std::get<SerialTransportConfig>(c_.config.transport);
        std::string port = serial.port;
        // The adapter's serial number overrides the configured port name. If no listed port
        // carries it, the configured name is tried as it stands.
        if (serial.serial_no) {
            for (const auto& listed : c_.factory->serial_ports()) {
                const auto* usb = std::get_if<device::UsbPortKind>(&listed.kind);
                if (usb && usb->serial_number == serial.serial_no) {
                    port = listed.name;
                    break;
                }
            }
        }
        // Claimed before opening, so that other connections searching for their scale already skip
        // this port. The claim stays when the open fails, as the next round tries again.
        c_.claims->set(c_.state.get(), c_.scale_id, port);
        auto opened = c_.factory->open_serial(port, serial.settings);
        if (!opened)
            return std::unexpected(open_error(opened.error()));
        return std::move(*opened);
    }

    // The configured port is gone: look for the same adapter (vendor and product id) under
    // another name, skipping ports that belong to other scales.
    std::unique_ptr<ScaleTransport> follow_port(SerialTransportConfig& serial) {
        const auto ports = c_.factory->serial_ports();
        auto listed = [&](const std::string& name) {
            return std::any_of(ports.begin(), ports.end(),
                               [&](const auto& p) { return p.name == name; });
        };
        // Forgets ports that have vanished, so an adapter plugged in again gets a new trial. Those
        // still listed are not probed again in each round.
        std::erase_if(c_.tried_ports, [&](const std::string& name) { return !listed(name); });
        if (listed(serial.port))
            return nullptr;

        // Collects ports from two sources, the claims of running connections and the optional
        // hook, so that a trial does not disturb another scale.
        std::set<std::string> taken;
        for (auto& port : c_.claims->ports_of_others(c_.scale_id))
            taken.insert(std::move(port));
        if (c_.claimed_hook && *c_.claimed_hook) {
            try {
                for (auto& port : (*c_.claimed_hook)(c_.scale_id))
                    taken.insert(std::move(port));
            } catch (const std::exception& e) {
                // Without knowing whose ports are whose, claiming none is the safe answer.
                platform::log_warn("scale.connection", "{}: port sahipleri okunamadı: {}",
                                   c_.scale_id, e.what());
                return nullptr;
            }
        }

        for (const auto& candidate : ports) {
            // Checked for each candidate, because listening to one can take the whole listening
            // time.
            if (stopped())
                return nullptr;
            const auto* usb = std::get_if<device::UsbPortKind>(&candidate.kind);
            if (!usb || usb->vid != *serial.vid || usb->pid != *serial.pid ||
                c_.tried_ports.contains(candidate.name) || taken.contains(candidate.name))
                continue;
            // Noted before the open, so that a port that fails or stays silent is not tried again
            // while it remains listed.
            c_.tried_ports.insert(candidate.name);
            auto opened = c_.factory->open_serial(candidate.name, serial.settings);
            // Going on to the next candidate destroys the opened transport and so lets go of the
            // port.
            if (!opened || !scale_answers(**opened))
                continue;

            platform::log_info("scale.connection", "{}: terazi {} yerine {} portunda bulundu",
                               c_.scale_id, serial.port, candidate.name);
            // Changes the config in the context, so later attempts start from the new name. The
            // log line above needs the old name and must stay ahead of this.
            serial.port = candidate.name;
            c_.claims->set(c_.state.get(), c_.scale_id, candidate.name);
            if (c_.port_hook && *c_.port_hook) {
                try {
                    (*c_.port_hook)(c_.scale_id, candidate.name);
                } catch (const std::exception& e) {
                    // A failing hook costs only the notification; the connection goes on with the
                    // new port.
                    platform::log_warn("scale.connection", "{}: yeni port bildirilemedi: {}",
                                       c_.scale_id, e.what());
                }
            }
            return std::move(*opened);
        }
        return nullptr;
    }

    // Two readings of the connection's protocol within the listening time.
    bool scale_answers(ScaleTransport& transport) {
        // With a read time-out of 100 ms, for example, the 20 reads allow 2 seconds.
        const auto deadline =
            std::chrono::steady_clock::now() + kFollowListenReads * c_.timings.read_timeout;
        // Kept outside the loop so that a frame split over two reads can still be completed.
        FrameBuffer frames(c_.protocol->framing());
        std::array<std::uint8_t, 512> buffer{};
        unsigned readings = 0;
        while (std::chrono::steady_clock::now() < deadline && !stopped()) {
            auto n = transport.read(buffer, c_.timings.read_timeout);
            if (!n)
                return false;
            // The count rises only for frames that parse as a Reading; other frames are passed
            // over and do not end the trial. The readings counted here are not handed on to the
            // reader.
            for (const auto& frame : frames.push({buffer.data(), *n}))
                if (std::holds_alternative<Reading>(c_.protocol->parse_frame(frame, "")) &&
                    ++readings >= kReadingsToFollow)
                    return true;
        }
        return false;
    }

    ConnectionContext& c_;
};

// The thread ends on an unexpected fault; the page must not go on showing it connected.
void stopped_by_fault(ConnectionContext& context, const char* what) noexcept {
    // The function is noexcept, so an exception leaving it would end the process. Even building
    // the message can throw, hence the silent catch around everything.
    try {
        platform::log_error("scale.connection", "{}: bağlantı iş parçacığı durdu: {}",
                            context.scale_id, what);
        // A fresh worker on the same context is enough, as the status lives in the shared state.
        // If a stop was already requested, update_status drops this report.
        Worker(context).report(ConnectionStatus::disconnected(
            ScaleError{ScaleErrorKind::Io, fmt::format("bağlantı iş parçacığı durdu: {}", what)}
                .display()));
    } catch (...) {
    }
}

}  // namespace

// Takes the context by value, so it lives as long as the call and is still there for the catch
// blocks.
void run_connection(ConnectionContext context) noexcept {
    // The thread's end closes the command channel and gives its port back, however it ends.
    struct Release {
        ConnectionContext& c;
        ~Release() {
            c.state->commands.close();
            c.claims->erase(c.state.get());
        }
    };
    try {
        // Sits inside the try, so on a fault the channel is closed and the claim erased before the
        // catch block reports the disconnect.
        Release release{context};
        // Claims the configured port before the first attempt, so that other connections see it as
        // taken from the start.
        if (auto* serial = std::get_if<SerialTransportConfig>(&context.config.transport))
            context.claims->set(context.state.get(), context.scale_id, serial->port);
        Worker(context).run();
    } catch (const std::exception& e) {
        stopped_by_fault(context, e.what());
    } catch (...) {
        stopped_by_fault(context, "unknown error");
    }
}

}  // namespace vost::scale
