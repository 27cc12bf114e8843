// A scale connection end to end, as the manager runs it: a simulated scale on a
// pseudo-terminal, the connection thread, the reader and the event sink.
//   - latency from a frame written on the scale side to "scale-weight" at the sink, and to the
//     window side (the frontend that receives the event text), each beside its floor: a bare
//     thread blocked in poll on a second pseudo-terminal that only timestamps each frame's end,
//     fed frames alternately with the connection so both see the same load;
//   - the CPU a connected but silent scale costs (one that is polled, one that is not);
//   - the memory of one connection over a million frames.
//
//   scale_connection_bench [frames-for-latency] [silent-seconds] [frames-for-memory]

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/app.hpp"
#include "scale/connection/events.hpp"
#include "scale/connection/manager.hpp"
#include "scale/protocol/definition.hpp"
#include "scale/protocol/generic_ascii.hpp"
#include "scale/transport/serial.hpp"
#include "support/pty_pair.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using namespace vost::scale;

// Notes when each read came back with bytes, to tell the connection's own work from the
// system's wake-up of the reading thread.
std::atomic<std::int64_t> g_read_returned_ns{0};

// Counts weights and notes when the latest one arrived.
class TimingSink final : public EventSink {
  public:
    // The clock is read before the lock is taken, so waiting for the mutex doesn't count as
    // latency. The waiters are notified after the lock is released.
    void weight(const std::string&, const Weight&) override {
        const auto now = Clock::now();
        {
            std::lock_guard lock(mutex_);
            last_ = now;
            // Both values are counts of the same steady clock, so their difference is the time
            // since the last read that returned bytes.
            work_ns_ = now.time_since_epoch().count() - g_read_returned_ns.load();
            ++count_;
        }
        wake_.notify_all();
    }
    // Follows the latest status in both directions: a lost connection sets the flag back to false.
    void connection(const std::string&, const ConnectionStatus& status) override {
        {
            std::lock_guard lock(mutex_);
            connected_ = status.is_connected();
        }
        wake_.notify_all();
    }
    void diagnostic(const std::string&, const DiagnosticEntry&) override {}
    void discovery(const DiscoveryProgress&) override {}

    // Returns false if no connection is reported within five seconds.
    bool wait_connected() {
        std::unique_lock lock(mutex_);
        return wake_.wait_for(lock, 5s, [&] { return connected_; });
    }
    // The arrival time of weight number `n` (1-based).
    std::optional<Clock::time_point> wait_count(std::uint64_t n,
                                                std::chrono::milliseconds limit = 5s) {
        // `last_` belongs to the newest weight, so it is the time of weight `n` only while no
        // later one has come in. `latency` ensures that by sending one frame and waiting for it
        // before the next.
        std::unique_lock lock(mutex_);
        if (!wake_.wait_for(lock, limit, [&] { return count_ >= n; }))
            return std::nullopt;
        return last_;
    }
    std::uint64_t count() {
        std::lock_guard lock(mutex_);
        return count_;
    }
    // From the read's return to this weight: framing, parsing, stability, the ring.
    double work_us() {
        // Converts nanoseconds to microseconds: 42,500 ns gives 42.5.
        std::lock_guard lock(mutex_);
        return static_cast<double>(work_ns_) / 1000.0;
    }

  private:
    std::mutex mutex_;
    std::condition_variable wake_;
    Clock::time_point last_;
    std::uint64_t count_ = 0;
    std::int64_t work_ns_ = 0;
    bool connected_ = false;
};

// The window side: notes when each "scale-weight" text is delivered on the main loop.
class TimingFrontend final : public vost::platform::Frontend {
  public:
    // The thread starts at once and uses the mutex, the queue and the stop flag, which works
    // because `loop_` is the last member and is therefore initialised after them.
    TimingFrontend() : loop_([this] { run(); }) {}
    ~TimingFrontend() override {
        {
            // Set under the lock, so the loop can't miss it between testing its condition and
            // going to sleep.
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        // Returns only when `run` has worked off the tasks still in the queue.
        loop_.join();
    }
    void post(std::function<void()> task) override {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        wake_.notify_all();
    }
    // Other events are left out, because they would shift the count that `wait_count` compares
    // with the number of frames sent.
    void emit_to_windows(const std::string& event, const std::string&) override {
        if (event != "scale-weight")
            return;
        std::lock_guard lock(mutex_);
        last_ = Clock::now();
        ++weights_;
        delivered_.notify_all();
    }
    void quit_loop() override {}
    void focus_main_window() override {}

    // Gives the newest delivery, so it too relies on one frame being under way at a time.
    std::optional<Clock::time_point> wait_count(std::uint64_t n) {
        std::unique_lock lock(mutex_);
        if (!delivered_.wait_for(lock, 5s, [&] { return weights_ >= n; }))
            return std::nullopt;
        return last_;
    }

  private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || !tasks_.empty(); });
            // An empty queue after the wait means stop was asked for. While tasks remain they are
            // still run, even with `stop_` set.
            if (tasks_.empty())
                return;
            auto task = std::move(tasks_.front());
            tasks_.erase(tasks_.begin());
            // The task runs without the lock, because it may call `post` or `emit_to_windows`,
            // which take the same non-recursive mutex and would otherwise block forever.
            lock.unlock();
            task();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    // Separate from `wake_`, so that a posted task wakes the loop and a delivered weight wakes the
    // waiting benchmark, without one disturbing the other.
    std::condition_variable delivered_;
    std::vector<std::function<void()>> tasks_;
    Clock::time_point last_;
    std::uint64_t weights_ = 0;
    bool stop_ = false;
    std::thread loop_;
};

// Hands every call on to the transport it owns and adds just the time stamp after a read.
class TimedTransport final : public ScaleTransport {
  public:
    explicit TimedTransport(std::unique_ptr<ScaleTransport> inner) : inner_(std::move(inner)) {}
    std::expected<std::size_t, TransportError> read(std::span<std::uint8_t> buffer,
                                                    std::chrono::milliseconds timeout) override {
        auto n = inner_->read(buffer, timeout);
        // A timeout or an error must not touch the stamp; otherwise a later empty read could
        // replace the one that belongs to the frame being worked on.
        if (n && *n > 0)
            g_read_returned_ns.store(Clock::now().time_since_epoch().count());
        return n;
    }
    std::expected<void, TransportError> write(std::span<const std::uint8_t> bytes) override {
        return inner_->write(bytes);
    }
    std::string describe() const override { return inner_->describe(); }

  private:
    std::unique_ptr<ScaleTransport> inner_;
};

// Wraps serial ports in `TimedTransport`; HID devices are passed on without a stamp. The two lists
// are empty, as the benchmark names its port directly.
class TimedFactory final : public TransportFactory {
  public:
    std::expected<std::unique_ptr<ScaleTransport>, TransportError> open_serial(
        const std::string& port, const SerialSettings& settings) const override {
        auto opened = system_.open_serial(port, settings);
        if (!opened)
            return std::unexpected(opened.error());
        return std::make_unique<TimedTransport>(std::move(*opened));
    }
    std::expected<std::unique_ptr<ScaleTransport>, TransportError> open_hid(
        const HidDeviceInfo& device) const override {
        return system_.open_hid(device);
    }
    std::vector<vost::device::SerialPortInfo> serial_ports() const override { return {}; }
    std::vector<HidDeviceInfo> hid_scales() const override { return {}; }

  private:
    SystemTransportFactory system_;
};

// The least any program pays from a frame written on the device side to a reading thread that
// holds the frame: poll on the port, read, find the line's end.
class FloorReader {
  public:
    explicit FloorReader(const std::string& port)
        : fd_(::open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)),
          stop_fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
        // Without the floor there is nothing to set the latency against, so the program ends here.
        if (fd_ < 0 || stop_fd_ < 0) {
            std::printf("the floor reader cannot open %s\n", port.c_str());
            std::exit(1);
        }
        termios raw{};
        ::tcgetattr(fd_, &raw);
        // Raw mode turns off line buffering, echo and the translation of carriage returns, so the
        // bytes arrive just as they were sent.
        cfmakeraw(&raw);
        ::tcsetattr(fd_, TCSANOW, &raw);
        // Started last, when both descriptors are open and the port is in raw mode.
        thread_ = std::thread([this] { run(); });
    }
    // A copy would close the same descriptors twice, and the thread works on `this`.
    FloorReader(const FloorReader&) = delete;
    FloorReader& operator=(const FloorReader&) = delete;
    ~FloorReader() {
        // Makes the eventfd readable, which ends a poll that has no timeout of its own. The join
        // comes before the closes, so the thread never polls a closed descriptor.
        const std::uint64_t one = 1;
        (void)::write(stop_fd_, &one, sizeof one);
        thread_.join();
        ::close(fd_);
        ::close(stop_fd_);
    }

    // The arrival time of frame number `n` (1-based).
    std::optional<Clock::time_point> wait_count(std::uint64_t n) {
        // Counts over the reader's whole life, so the caller has to keep its own running number.
        std::unique_lock lock(mutex_);
        if (!wake_.wait_for(lock, 5s, [&] { return count_ >= n; }))
            return std::nullopt;
        return last_;
    }

  private:
    void run() {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
        char buffer[256];
        for (;;) {
            // Waits without limit. An interrupted poll is simply repeated.
            if (::poll(fds, 2, -1) < 0)
                continue;
            // The stop signal goes before any data that is ready at the same time.
            if (fds[1].revents)
                return;
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            // The port doesn't block, so a read may come back with nothing, for which there is
            // nothing to time.
            if (n <= 0)
                continue;
            // Taken before counting and locking, so the floor holds as little of this program's
            // own work as possible.
            const auto now = Clock::now();
            // Only a line end completes a frame. If "S  12.3" and "45 g\r\n" arrive in two reads,
            // the first adds nothing and the frame gets the time of the second.
            const auto ends = std::count(buffer, buffer + n, '\n');
            if (ends == 0)
                continue;
            {
                std::lock_guard lock(mutex_);
                last_ = now;
                count_ += static_cast<std::uint64_t>(ends);
            }
            wake_.notify_all();
        }
    }

    int fd_;
    int stop_fd_;
    std::mutex mutex_;
    std::condition_variable wake_;
    Clock::time_point last_;
    std::uint64_t count_ = 0;
    std::thread thread_;
};

// Builds a new registry for each manager, with "lab" ahead of the generic protocol. The lab
// pattern splits "S  12.345 g" into the stable mark S, the value 12.345 and the unit g; its probe
// string is what makes it the polled case in `silent_cpu`.
std::shared_ptr<const ProtocolRegistry> registry() {
    auto r = std::make_shared<ProtocolRegistry>();
    auto lab = DefinedProtocol::from_json(
        R"j({"id":"lab","name":"Lab","parser":{"pattern":"^(?P<stable>[SU]) +(?P<value>[-+]?[0-9.]+) *(?P<unit>[a-z]+)?$","stableValue":"S"},"tare":"T\r\n","probe":"P\r\n"})j");
    r->append(std::make_shared<DefinedProtocol>(std::move(*lab)));
    r->append(std::make_shared<GenericAscii>());
    return r;
}

// The id also serves as the name, and it is what `disconnect` and the diagnostics switch are
// called with. The line settings don't slow the frames down, since a pseudo-terminal doesn't pace
// bytes by baud rate.
ScaleConfig config(const std::string& id, const std::string& port, const std::string& protocol) {
    ScaleConfig c;
    c.id = id;
    c.name = id;
    c.transport = SerialTransportConfig{port, {9600, 8, Parity::None, 1}, {}, {}, {}};
    c.protocol = protocol;
    return c;
}

// `p` is a fraction here, from 0 to 1, and the index is rounded down: for 3000 values, 0.99 * 2999
// = 2969.01 picks index 2969, and 1.0 picks the maximum. The copy is sorted, so the caller's order
// is kept.
double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

// Adds up all threads of the process, so the connection thread is included whichever thread asks.
double process_cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// The first number, the total size, is read only to get past it. The second is the resident pages:
// 25,600 pages of 4096 bytes make 100 MiB.
double rss_mib() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

// One frame at a time, a few milliseconds apart as a streaming scale sends them; each frame to
// the connection follows one to the floor reader.
void latency(int frames) {
    vost::testing::PtyPair scale;
    vost::testing::PtyPair floor_port;
    FloorReader floor(floor_port.slave_path());
    auto frontend = std::make_shared<TimingFrontend>();
    // Ties the second road together: `AppEventSink` works through this handle, and its events
    // reach `frontend`.
    auto app = vost::platform::AppHandle::create({}, frontend);

    struct Road {
        const char* name;
        std::shared_ptr<EventSink> sink;
    };
    auto timing = std::make_shared<TimingSink>();
    const Road roads[] = {
        {"sink (EventSink::weight)", timing},
        {"window (AppEventSink -> main loop)", std::make_shared<AppEventSink>(app)}};
    // Not reset between the roads, because the one `FloorReader` serves both and goes on counting.
    std::uint64_t floor_frames = 0;
    for (const auto& road : roads) {
        // Each road gets a manager of its own on the same port, so the previous connection has to
        // be gone first.
        ScaleManager manager(registry(), std::make_shared<TimedFactory>(), road.sink);
        if (!manager.connect(config("bench", scale.slave_path(), "lab"))) {
            std::printf("connect failed\n");
            std::exit(1);
        }
        std::this_thread::sleep_for(300ms);  // the thread opens the port and starts reading
        std::vector<double> us;
        std::vector<double> work;
        std::vector<double> floor_us;
        for (int i = 1; i <= frames; ++i) {
            // The floor frame has fully arrived before the connection's frame is sent, so the two
            // readers don't compete while either is being timed.
            const auto floor_sent = Clock::now();
            floor_port.send("S  12.345 g\r\n");
            auto floor_at = floor.wait_count(++floor_frames);
            if (!floor_at) {
                // A lost frame would put every later number out of step, so the run ends rather
                // than reporting wrong times.
                std::printf("frame %d never reached the floor reader\n", i);
                std::exit(1);
            }
            floor_us.push_back(
                std::chrono::duration<double, std::micro>(*floor_at - floor_sent).count());

            const auto sent = Clock::now();
            scale.send("S  12.345 g\r\n");
            // Each of the two counts starts at zero and is fed by one road only, so the loop's own
            // `i` fits both.
            auto at = road.sink == timing ? timing->wait_count(static_cast<std::uint64_t>(i))
                                          : frontend->wait_count(static_cast<std::uint64_t>(i));
            if (!at) {
                std::printf("frame %d never arrived\n", i);
                std::exit(1);
            }
            us.push_back(std::chrono::duration<double, std::micro>(*at - sent).count());
            // Only the sink road has this figure; on the window road `timing` receives nothing, so
            // `work` stays empty and its line is not printed.
            if (road.sink == timing)
                work.push_back(timing->work_us());
            std::this_thread::sleep_for(2ms);
        }
        (void)manager.disconnect("bench");
        std::printf(
            "frame -> scale-weight at the %-36s p50 %7.1f us  p99 %7.1f us  max %7.1f us "
            "(%d frames; goal p99 < 1000 us: %s)\n",
            road.name, percentile(us, 0.5), percentile(us, 0.99), percentile(us, 1.0), frames,
            percentile(us, 0.99) < 1000 ? "met" : "NOT met");
        if (!work.empty())
            std::printf(
                "  of which the connection's own work after the read returned: p50 %.1f us  "
                "p99 %.1f us  max %.1f us\n",
                percentile(work, 0.5), percentile(work, 0.99), percentile(work, 1.0));
        // The ratio sets the connection's p99 against the floor's from the same road: 120 us over
        // 40 us prints 3.00.
        std::printf(
            "  floor in the same run (a bare thread in poll on a pty): p50 %.1f us  p99 %.1f us  "
            "max %.1f us; p99 ratio connection / floor %.2f\n",
            percentile(floor_us, 0.5), percentile(floor_us, 0.99), percentile(floor_us, 1.0),
            percentile(us, 0.99) / percentile(floor_us, 0.99));
        // Leaves the old connection's thread time to see its stop flag before the next road opens
        // the same port.
        std::this_thread::sleep_for(200ms);
    }
}

void silent_cpu(int seconds) {
    const struct {
        const char* what;
        const char* protocol;
    } cases[] = {{"silent scale, not polled (generic-ascii)", "generic-ascii"},
                 {"silent scale, polled every 0.3 s (lab)", "lab"}};
    // Every case has its own terminal, sink and manager, so nothing is carried over from the case
    // before.
    for (const auto& c : cases) {
        vost::testing::PtyPair scale;
        auto sink = std::make_shared<TimingSink>();
        auto manager = std::make_unique<ScaleManager>(
            registry(), std::make_shared<SystemTransportFactory>(), sink);
        (void)manager->connect(config("quiet", scale.slave_path(), c.protocol));
        sink->wait_connected();
        // Keeps the work of connecting out of the measurement.
        std::this_thread::sleep_for(200ms);
        // Nothing else runs in this process while it is measured.
        const double cpu0 = process_cpu_seconds();
        const auto wall0 = Clock::now();
        // This thread sleeps as well, so what is measured comes almost entirely from the
        // connection.
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const double cpu = process_cpu_seconds() - cpu0;
        const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
        // CPU time over wall time, as a share of one core: 5 ms in 10 s prints 0.0500 %.
        std::printf("%-44s %.4f %% of one core (%.1f ms CPU in %.1f s)\n", c.what,
                    100.0 * cpu / wall, cpu * 1000, wall);
        // Ends the connection while the terminal still exists, and before the next case starts
        // measuring.
        manager.reset();
        std::this_thread::sleep_for(200ms);
    }
}

// Sends frames without pause and reads the resident set at fixed counts. The figure covers the
// whole process, including what the earlier measurements left behind, so the growth between counts
// says more than any single value.
void memory(long frames) {
    vost::testing::PtyPair scale;
    auto sink = std::make_shared<TimingSink>();
    ScaleManager manager(registry(), std::make_shared<SystemTransportFactory>(), sink);
    (void)manager.connect(config("busy", scale.slave_path(), "lab"));
    sink->wait_connected();
    (void)manager.set_diagnostics_streaming("busy", true);  // the sink drops the entries

    const std::string frame = "S  12.345 g\r\n";
    std::string batch;
    // A hundred frames go out in one write of 1300 bytes. Every checkpoint is a multiple of 100,
    // so `sent` lands on it exactly.
    for (int i = 0; i < 100; ++i)
        batch += frame;
    const long checkpoints[] = {10'000, 100'000, 250'000, 500'000, 750'000, 1'000'000};
    std::vector<std::pair<long, double>> rss;
    long sent = 0;
    const auto start = Clock::now();
    for (long checkpoint : checkpoints) {
        // Checkpoints above the requested number are left out; asking for 300,000 frames stops at
        // 250,000.
        if (checkpoint > frames)
            break;
        while (sent < checkpoint) {
            scale.send(batch);
            sent += 100;
        }
        // Memory is read only after every frame sent so far has come out as a weight, so frames
        // still waiting in buffers don't count as growth.
        if (!sink->wait_count(static_cast<std::uint64_t>(sent), 60s)) {
            std::printf("only %llu of %ld frames arrived\n",
                        static_cast<unsigned long long>(sink->count()), sent);
            std::exit(1);
        }
        rss.emplace_back(sent, rss_mib());
    }
    // Runs from the first batch to the last weight, so the printed rate is that of the whole path
    // and not just of the sending.
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("memory of one connection (resident set of the process):");
    for (const auto& [n, mib] : rss)
        std::printf("  %ld frames %.2f MiB", n, mib);
    // Growth is taken from the first checkpoint, not from the start, which leaves out what the
    // connection allocates while it warms up.
    std::printf("\n  growth from %ld to %ld frames: %+.2f MiB; %.0f frames/s\n", rss.front().first,
                rss.back().first, rss.back().second - rss.front().second,
                static_cast<double>(sent) / seconds);
    (void)manager.disconnect("busy");
}

}  // namespace

// The arguments go by position, so setting the third means giving the first two as well.
int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 3000;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 10;
    const long million = argc > 3 ? std::atol(argv[3]) : 1'000'000;
    latency(frames);
    silent_cpu(seconds);
    memory(million);
    std::this_thread::sleep_for(200ms);  // connection threads see their stop flags
    return 0;
}
