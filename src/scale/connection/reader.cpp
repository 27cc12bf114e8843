/*
 * Drives one open transport on the calling thread until a stop is requested or a read fails. Each
 * round writes queued commands, then reads with a timeout; bytes pass through framing, parsing and
 * stability detection to the sink as weights, while silent reads are counted and eventually
 * trigger polls. The result is empty after a stop and holds the error text after a failed read.
 */
#include "scale/connection/reader.hpp"

#include <array>
#include <limits>

#include "platform/log.hpp"
#include "scale/protocol/framing.hpp"

namespace vost::scale {
namespace {

class Reader {
  public:
    explicit Reader(const ReaderContext& context)
        : c_(context),
          port_(context.transport.describe()),
          frames_(context.protocol.framing()),
          detector_(context.stability),
          poll_bytes_(context.protocol.probe_command()),
          reset_after_poll_(
              context.timings.poll_after_idle_reads > context.timings.poll_every_idle_reads
                  ? context.timings.poll_after_idle_reads - context.timings.poll_every_idle_reads
                  : 0),
          poll_step_(context.timings.poll_every_idle_reads == 0
                         ? 1
                         : context.timings.poll_every_idle_reads) {}

    std::optional<std::string> run() {
        if (c_.stop.requested())
            return std::nullopt;
        for (;;) {
            send_commands();

            auto n = c_.transport.read(buffer_, c_.timings.read_timeout);
            if (!n) {
                const auto& error = n.error();
                return error.kind == TransportError::Kind::Disconnected ? error.text
                                                                        : error.display();
            }
            if (*n > 0)
                handle_bytes({buffer_.data(), *n});
            else
                handle_silence();

            if (c_.stop.requested())
                return std::nullopt;
        }
    }

  private:
    void send_commands() {
        for (const auto command : c_.commands.take_all()) {
            if (command != ScaleCommand::Tare)
                continue;
            auto bytes = c_.protocol.tare_command();
            if (!bytes)
                continue;
            // take_all has already emptied the queue, so a command that can't be written is
            // dropped, not retried. Only a failed read ends the loop.
            if (auto written = c_.transport.write(*bytes); !written) {
                platform::log_warn("scale.reader", "{}: komut yazılamadı: {}", c_.scale_id,
                                   written.error().display());
                continue;
            }
            record_traffic(Direction::Tx, *bytes);
        }
    }

    void handle_bytes(std::span<const std::uint8_t> bytes) {
        record_traffic(Direction::Rx, bytes);
        // Saved before the loop, which clears the flag at the first reading.
        const bool answered_poll = poll_sent_;
        bool first_reading = true;
        for (const auto& frame : frames_.push(bytes)) {
            auto outcome = c_.protocol.parse_frame(frame, now_rfc3339());
            auto* reading = std::get_if<Reading>(&outcome);
            if (!reading)
                continue;
            const bool detector_stable = detector_.push(reading->weight.micrograms);
            // idle_reads_ still holds the silence before this reading, so it must be tested before
            // the reset below. The detector is fed even when the scale reports stability itself,
            // which keeps its history complete.
            if (!reading->stability_reported)
                reading->weight.stable = idle_reads_ >= kSettledIdleReads || detector_stable;
            // A reply to a poll keeps the poll rhythm; readings the scale sends by itself
            // mean it streams and needs no polling.
            idle_reads_ = answered_poll && first_reading ? reset_after_poll_ : 0;
            first_reading = false;
            poll_sent_ = false;
            c_.sink.weight(c_.scale_id, reading->weight);
        }
    }

    void handle_silence() {
        // Stops at the maximum, since wrapping to zero would suspend polling until the threshold
        // was reached again.
        if (idle_reads_ < std::numeric_limits<std::uint32_t>::max())
            ++idle_reads_;
        const auto after = c_.timings.poll_after_idle_reads;
        // With the defaults, polls go out at 8, 11, 14 and so on silent reads. The order matters:
        // testing against the threshold first keeps the subtraction from wrapping.
        if (!poll_bytes_ || idle_reads_ < after || (idle_reads_ - after) % poll_step_ != 0)
            return;
        if (auto written = c_.transport.write(*poll_bytes_); !written) {
            platform::log_debug("scale.reader", "{}: sorgu yazılamadı: {}", c_.scale_id,
                                written.error().display());
            return;
        }
        record_traffic(Direction::Tx, *poll_bytes_);
        // Set only after a successful write, and left set through further silence until a reading
        // arrives.
        poll_sent_ = true;
    }

    void record_traffic(Direction direction, std::span<const std::uint8_t> bytes) {
        // The entry is copied out so that the sink is called after the ring's mutex is released
        // and can't hold up a snapshot.
        DiagnosticEntry entry;
        {
            std::lock_guard lock(c_.diagnostics.mutex);
            entry = c_.diagnostics.ring.record(direction, bytes, port_, now_rfc3339());
        }
        if (c_.diagnostics.streaming.load())
            c_.sink.diagnostic(c_.scale_id, entry);
    }

    // A reference, so the context must outlive the run; run_reader ensures this by finishing the
    // run before it returns.
    const ReaderContext& c_;
    const std::string port_;
    FrameBuffer frames_;
    StabilityDetector detector_;
    std::array<std::uint8_t, 512> buffer_{};
    const std::optional<Bytes> poll_bytes_;
    const std::uint32_t reset_after_poll_;
    const std::uint32_t poll_step_;
    std::uint32_t idle_reads_ = 0;
    bool poll_sent_ = false;
};

}  // namespace

std::optional<std::string> run_reader(const ReaderContext& context) {
    return Reader(context).run();
}

}  // namespace vost::scale
