#pragma once
// Shared pieces of the connection tests: a recording event sink, small test protocols, a
// scale that can be unplugged and plugged back under the same port name, a transport factory
// that lists pseudo-terminals as USB adapters, and a log capture.

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/log.hpp"
#include "scale/connection/events.hpp"
#include "scale/protocol/definition.hpp"
#include "scale/protocol/generic_ascii.hpp"
#include "scale/protocol/registry.hpp"
#include "scale/transport/serial.hpp"
#include "support/pty_pair.hpp"
#include "support/temp_dir.hpp"

namespace vost::scale::testing {

using vost::testing::TempDir;

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// "S 12.345 g" / "U 12.345 g": the scale says whether it is stable; "T\r\n" tares, "P\r\n"
// asks for a reading.
inline constexpr const char* kLabDefinition =
    R"j({"id":"lab","name":"Lab Scale","parser":{"pattern":"^(?P<stable>[SU]) +(?P<value>[-+]?[0-9.]+) *(?P<unit>[a-z]+)?$","stableValue":"S"},"tare":"T\r\n","probe":"P\r\n"})j";
// The same lines without a stability verdict: the connection decides.
inline constexpr const char* kPlainDefinition =
    R"j({"id":"plain","name":"Plain Scale","parser":{"pattern":"^[SU]? *(?P<value>[-+]?[0-9.]+) *(?P<unit>[a-z]+)?$"}})j";

inline std::shared_ptr<const ScaleProtocol> defined(const char* json) {
    auto protocol = DefinedProtocol::from_json(json);
    if (!protocol)
        throw std::runtime_error(protocol.error().display());
    return std::make_shared<DefinedProtocol>(std::move(*protocol));
}

inline std::shared_ptr<const ProtocolRegistry> test_registry() {
    auto registry = std::make_shared<ProtocolRegistry>();
    registry->append(defined(kLabDefinition));
    registry->append(defined(kPlainDefinition));
    registry->append(std::make_shared<GenericAscii>());
    return registry;
}

class RecordingSink final : public EventSink {
  public:
    struct Event {
        std::string kind;  // "weight", "connection", "diagnostic", "discovery"
        std::string scale_id;
        std::optional<Weight> weight;
        std::optional<ConnectionStatus> status;
        std::optional<DiagnosticEntry> entry;
        Clock::time_point at;
        std::optional<DiscoveryProgress> progress;
    };

    void weight(const std::string& id, const Weight& weight) override {
        add({"weight", id, weight, std::nullopt, std::nullopt, Clock::now()});
    }
    void connection(const std::string& id, const ConnectionStatus& status) override {
        // A slow window side, as seen from the connection threads only.
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        if (std::string_view(name).starts_with("scale-"))
            std::this_thread::sleep_for(slow_reports.load());
        add({"connection", id, std::nullopt, status, std::nullopt, Clock::now()});
    }
    void diagnostic(const std::string& id, const DiagnosticEntry& entry) override {
        add({"diagnostic", id, std::nullopt, std::nullopt, entry, Clock::now()});
    }
    void discovery(const DiscoveryProgress& progress) override {
        add({"discovery", "", std::nullopt, std::nullopt, std::nullopt, Clock::now(), progress});
    }
    std::vector<DiscoveryProgress> progress() {
        std::vector<DiscoveryProgress> out;
        for (const auto& e : events("discovery"))
            out.push_back(*e.progress);
        return out;
    }

    std::atomic<std::chrono::milliseconds> slow_reports{std::chrono::milliseconds(0)};

    std::vector<Event> events(const std::string& kind, const std::string& id = "") {
        std::lock_guard lock(mutex_);
        std::vector<Event> out;
        for (const auto& e : events_)
            if (e.kind == kind && (id.empty() || e.scale_id == id))
                out.push_back(e);
        return out;
    }
    std::vector<Weight> weights(const std::string& id = "") {
        std::vector<Weight> out;
        for (const auto& e : events("weight", id))
            out.push_back(*e.weight);
        return out;
    }
    std::vector<ConnectionStatus> statuses(const std::string& id = "") {
        std::vector<ConnectionStatus> out;
        for (const auto& e : events("connection", id))
            out.push_back(*e.status);
        return out;
    }

    // Waits until `predicate` holds over the recorded events.
    bool wait(const std::function<bool()>& predicate, std::chrono::milliseconds timeout = 5s) {
        const auto deadline = Clock::now() + timeout;
        std::unique_lock lock(mutex_);
        for (;;) {
            const auto seen = events_.size();
            lock.unlock();
            if (predicate())
                return true;
            lock.lock();
            if (!wake_.wait_until(lock, deadline, [&] { return events_.size() != seen; })) {
                lock.unlock();
                return predicate();
            }
        }
    }
    bool wait_weights(const std::string& id, std::size_t count,
                      std::chrono::milliseconds timeout = 5s) {
        return wait([&] { return weights(id).size() >= count; }, timeout);
    }
    bool wait_status(const std::string& id, const ConnectionStatus& status,
                     std::chrono::milliseconds timeout = 5s) {
        return wait(
            [&] {
                auto all = statuses(id);
                return !all.empty() && all.back() == status;
            },
            timeout);
    }
    bool wait_state(const std::string& id, ConnectionStatus::State state,
                    std::chrono::milliseconds timeout = 5s) {
        return wait(
            [&] {
                auto all = statuses(id);
                return !all.empty() && all.back().state == state;
            },
            timeout);
    }

  private:
    void add(Event event) {
        {
            std::lock_guard lock(mutex_);
            events_.push_back(std::move(event));
        }
        wake_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Event> events_;
};

// A simulated scale behind a stable port name (a symbolic link to a pseudo-terminal), so it
// can be unplugged and plugged back in the way a USB adapter comes back under its name.
class PluggableScale {
  public:
    explicit PluggableScale(std::filesystem::path port) : port_(std::move(port)) { plug(); }

    std::string port() const { return port_.string(); }

    void plug() {
        std::lock_guard lock(mutex_);
        pty_ = std::make_unique<vost::testing::PtyPair>();
        std::error_code ec;
        std::filesystem::remove(port_, ec);
        std::filesystem::create_symlink(pty_->slave_path(), port_);
    }
    void unplug() {
        std::lock_guard lock(mutex_);
        std::error_code ec;
        std::filesystem::remove(port_, ec);
        pty_.reset();  // hang-up: the open port's next read fails
    }
    void send(std::string_view bytes) {
        std::lock_guard lock(mutex_);
        pty_->send(bytes);
    }
    // Sends what fits without waiting (nobody may be reading); nothing while unplugged.
    void offer(std::string_view bytes) {
        std::lock_guard lock(mutex_);
        if (!pty_)
            return;
        const int fd = pty_->master_fd();
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        (void)!::write(fd, bytes.data(), bytes.size());
    }
    std::string receive(std::size_t count, std::chrono::milliseconds timeout) {
        std::lock_guard lock(mutex_);
        return pty_->receive(count, timeout);
    }

  private:
    std::filesystem::path port_;
    std::mutex mutex_;
    std::unique_ptr<vost::testing::PtyPair> pty_;
};

// Keeps scales talking on a thread of its own until destroyed.
class Chatter {
  public:
    Chatter(std::vector<std::pair<PluggableScale*, std::string>> lines,
            std::chrono::milliseconds every)
        : thread_([this, lines = std::move(lines), every] {
              std::unique_lock lock(mutex_);
              while (!stop_) {
                  lock.unlock();
                  for (const auto& [scale, line] : lines)
                      scale->offer(line);
                  lock.lock();
                  wake_.wait_for(lock, every, [this] { return stop_; });
              }
          }) {}
    ~Chatter() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

  private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

// Opens real serial ports (the pseudo-terminals) and answers a port listing the test sets,
// where the system could only list the machine's own ports. HID scales open as
// pseudo-terminals too: the connection reads them through the same interface.
class ListingFactory final : public TransportFactory {
  public:
    struct Open {
        std::string port;
        Clock::time_point at;
        bool ok;
        SerialSettings settings;
    };

    void set_ports(std::vector<device::SerialPortInfo> ports) {
        std::lock_guard lock(mutex_);
        ports_ = std::move(ports);
    }
    void set_hid(std::vector<HidDeviceInfo> devices, std::map<std::string, std::string> ptys) {
        std::lock_guard lock(mutex_);
        hid_ = std::move(devices);
        hid_ptys_ = std::move(ptys);
    }
    std::vector<Open> opens() {
        std::lock_guard lock(mutex_);
        return opens_;
    }
    std::vector<Open> opens_of(const std::string& port) {
        std::vector<Open> out;
        for (const auto& o : opens())
            if (o.port == port)
                out.push_back(o);
        return out;
    }

    // Opens `port` holding `line` and drops whatever waited on it: a simulated scale that sends
    // under the same lock can then never have bytes meant for the previous speed read at this one.
    void open_under(const std::string& port, std::mutex& line) {
        std::lock_guard lock(mutex_);
        lines_[port] = &line;
    }

    std::expected<std::unique_ptr<ScaleTransport>, TransportError> open_serial(
        const std::string& port, const SerialSettings& settings) const override {
        std::mutex* line = nullptr;
        {
            std::lock_guard lock(mutex_);
            if (auto it = lines_.find(port); it != lines_.end())
                line = it->second;
        }
        std::unique_lock held = line ? std::unique_lock(*line) : std::unique_lock<std::mutex>();
        if (line)
            drop_waiting_input(port);
        auto opened = system_.open_serial(port, settings);
        held = {};
        std::lock_guard lock(mutex_);
        opens_.push_back({port, Clock::now(), opened.has_value(), settings});
        return opened;
    }
    std::expected<std::unique_ptr<ScaleTransport>, TransportError> open_hid(
        const HidDeviceInfo& device) const override {
        std::string pty;
        {
            std::lock_guard lock(mutex_);
            auto it = hid_ptys_.find(device.path);
            if (it == hid_ptys_.end())
                return std::unexpected(TransportError::disconnected(device.path));
            pty = it->second;
        }
        return open_serial(pty, SerialSettings{});
    }
    std::vector<device::SerialPortInfo> serial_ports() const override {
        std::lock_guard lock(mutex_);
        return ports_;
    }
    std::vector<HidDeviceInfo> hid_scales() const override {
        std::lock_guard lock(mutex_);
        return hid_;
    }

  private:
    static void drop_waiting_input(const std::string& port) {
        const int fd = ::open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::tcflush(fd, TCIFLUSH);
            ::close(fd);
        }
    }

    SystemTransportFactory system_;
    mutable std::mutex mutex_;
    std::map<std::string, std::mutex*> lines_;
    std::vector<device::SerialPortInfo> ports_;
    std::vector<HidDeviceInfo> hid_;
    std::map<std::string, std::string> hid_ptys_;
    mutable std::vector<Open> opens_;
};

inline device::SerialPortInfo usb_port(const std::string& name, std::uint16_t vid,
                                       std::uint16_t pid,
                                       std::optional<std::string> serial = std::nullopt) {
    device::UsbPortKind usb;
    usb.vid = vid;
    usb.pid = pid;
    usb.serial_number = std::move(serial);
    return {name, usb};
}

// Records what the code logs, for the lines a test must see.
class LogCapture {
  public:
    LogCapture() : state_(std::make_shared<State>()) {
        // The sink may still run on another thread just after removal: it owns its state.
        id_ = platform::add_log_sink([state = state_](const platform::LogRecord& record) {
            std::lock_guard lock(state->mutex);
            state->lines.push_back(std::string(record.target) + " " +
                                   std::string(platform::to_string(record.level)) + " " +
                                   std::string(record.message));
        });
    }
    ~LogCapture() { platform::remove_log_sink(id_); }
    std::vector<std::string> lines() {
        std::lock_guard lock(state_->mutex);
        return state_->lines;
    }
    bool contains(const std::string& text) {
        for (const auto& line : lines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

  private:
    struct State {
        std::mutex mutex;
        std::vector<std::string> lines;
    };
    std::shared_ptr<State> state_;
    int id_ = 0;
};

// Waits until every thread that holds `watched` has let go of it.
template <class T>
bool wait_released(const std::weak_ptr<T>& watched, std::chrono::milliseconds timeout = 3s) {
    const auto deadline = Clock::now() + timeout;
    while (!watched.expired()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

}  // namespace vost::scale::testing
