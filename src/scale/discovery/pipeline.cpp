/*
 * Searches serial ports for scales by trying settings until one gives convincing weights. For each
 * port, discover_port runs try_settings per setting; that opens the port, listens, probes if no
 * weight came, and turns the best tracker into a Matched. keep_best then scores the match, holds
 * on to the strongest and says when to stop, and the winner becomes the port's candidate. Trackers
 * are made anew for each listen, so counts never mix between settings. Cancelling ends the loops
 * early but still returns what was found so far.
 */
#include "scale/discovery/pipeline.hpp"

#include <algorithm>
#include <array>
#include <exception>

#include "platform/log.hpp"
#include "scale/discovery/scoring.hpp"
#include "scale/protocol/framing.hpp"

namespace vost::scale {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::string_view kHidProtocolId = "hid-pos";
constexpr std::size_t kReadSize = 512;

constexpr std::array<std::string_view, 3> kDebugPortNames = {"Bluetooth-Incoming-Port",
                                                             "debug-console", "wlan-debug"};

// Progress is a courtesy to the page: a sink that fails must not end the run.
void report(EventSink& sink, const std::string& port, std::uint32_t baud, DiscoveryPhase phase) {
    try {
        sink.discovery(DiscoveryProgress{port, baud, phase});
    } catch (const std::exception& e) {
        platform::log_debug("scale.discovery", "ilerleme bildirilemedi: {}", e.what());
    } catch (...) {
        platform::log_debug("scale.discovery", "ilerleme bildirilemedi");
    }
}

// Feeds one frame to one protocol and adds up what it made of it. The flags only ever turn on, so
// one good frame is enough to set them for the whole listen. Only a frame that gave a weight
// raises the count.
void observe(ProtocolTracker& tracker, std::span<const std::uint8_t> frame, const std::string& at) {
    DetectResult result = tracker.protocol->detect(frame);
    // Noted even when the frame has no weight, but pick_protocol passes over a tracker whose frame
    // count is still 0.
    if (result.recognized)
        tracker.recognized = true;
    if (!result.weight)
        return;
    Weight weight = std::move(*result.weight);
    weight.at = at;
    ++tracker.frames;
    tracker.valid_format = tracker.valid_format || result.valid_format;
    tracker.unit = tracker.unit || result.unit;
    // Pushed before the test below, not inside it, so that short-circuiting cannot make the
    // detector miss a weight.
    const bool settled = tracker.detector.push(weight.micrograms);
    // The scale's own stable mark is enough by itself. Steadiness judged from the values counts
    // only when this frame also had a valid format.
    if (weight.stable || (result.valid_format && settled))
        tracker.stable = true;
    tracker.last = std::move(weight);
}

// One tracker has to reach the number alone: two protocols with 2 frames each do not satisfy 3.
bool any_frames(const std::vector<ProtocolTracker>& trackers, std::uint32_t at_least) {
    return std::any_of(trackers.begin(), trackers.end(),
                       [&](const ProtocolTracker& t) { return t.frames >= at_least; });
}

std::optional<std::string> usb_serial_number(const device::SerialPortInfo& port) {
    if (const auto* usb = std::get_if<device::UsbPortKind>(&port.kind))
        return usb->serial_number;
    return std::nullopt;
}

}  // namespace

// The result points into the given vector and is valid only as long as that is. Pairs compare
// recognition first, so a recognised tracker with 1 frame beats an unrecognised one with 9.
const ProtocolTracker* pick_protocol(const std::vector<ProtocolTracker>& trackers) {
    const ProtocolTracker* chosen = nullptr;
    for (const auto& tracker : trackers) {
        if (tracker.frames == 0)
            continue;
        // >= : on equal pairs the later protocol wins.
        if (!chosen || std::pair(tracker.recognized, tracker.frames) >=
                           std::pair(chosen->recognized, chosen->frames))
            chosen = &tracker;
    }
    return chosen;
}

Score score_match(const Matched& match) {
    return score(match.vendor, match.protocol_id, match.frames, match.valid_format, match.unit,
                 match.stable);
}

// A port that failed to open ends the search on it, keeping any earlier match. A first match is
// kept however low its score, but only one of 50 or more ends the search: after a 40, another 40
// changes nothing, while a 60 replaces it and stops.
bool keep_best(std::optional<Matched>& best, TryOutcome outcome) {
    if (std::holds_alternative<OpenFailed>(outcome))
        return true;
    if (std::holds_alternative<NoMatch>(outcome))
        return false;
    auto& match = std::get<Matched>(outcome);
    // Worked out before the move below, since the return value still needs it once match has been
    // emptied.
    const auto confidence = score_match(match).confidence;
    // The earlier setting wins ties.
    if (!best || score_match(*best).confidence < confidence)
        best = std::move(match);
    return confidence >= 50;
}

bool is_probeable_port(const device::SerialPortInfo& port,
                       const std::vector<ScaleConfig>& connected) {
    if (std::holds_alternative<device::BluetoothPortKind>(port.kind))
        return false;
    // The names are searched for as substrings, because a port name may carry a path or prefix
    // around them.
    for (auto name : kDebugPortNames)
        if (port.name.find(name) != std::string::npos)
            return false;
    const auto serial_no = usb_serial_number(port);
    for (const auto& config : connected) {
        const auto* serial = std::get_if<SerialTransportConfig>(&config.transport);
        if (!serial)
            continue;
        if (serial->port == port.name)
            return false;
        // Catches an adapter that now has another port name. Both sides must have a serial number;
        // two missing ones do not count as equal.
        if (serial_no && serial->serial_no && *serial->serial_no == *serial_no)
            return false;
    }
    return true;
}

SerialDiscovery::SerialDiscovery(std::shared_ptr<const ProtocolRegistry> registry,
                                 std::shared_ptr<const TransportFactory> factory,
                                 DiscoveryTimings timings)
    : timings(timings), registry_(std::move(registry)), factory_(std::move(factory)) {}

std::vector<DeviceCandidate> SerialDiscovery::discover(
    const std::vector<device::SerialPortInfo>& ports, EventSink& sink) const {
    std::vector<DeviceCandidate> out;
    out.reserve(ports.size());
    for (const auto& port : ports) {
        // Ports not reached get no candidate, so a cancelled run returns a shorter list, still
        // sorted.
        if (cancelled())
            break;
        out.push_back(discover_port(port, sink));
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.confidence > b.confidence; });
    return out;
}

DeviceCandidate SerialDiscovery::discover_port(const device::SerialPortInfo& port,
                                               EventSink& sink) const {
    const auto* usb = std::get_if<device::UsbPortKind>(&port.kind);
    std::optional<std::string_view> vendor;
    std::span<const std::uint32_t> bauds = default_bauds();
    if (usb) {
        if (const auto* known = find_vendor(usb->vid)) {
            vendor = known->name;
            bauds = known->bauds;
        }
    }

    // Never empty, with either the fixed setting or one entry per baud, which the call to front()
    // further down depends on.
    std::vector<SerialSettings> settings;
    if (fixed_settings)
        settings.push_back(*fixed_settings);
    else
        for (auto baud : bauds)
            settings.push_back(SerialSettings{baud, 8, Parity::None, 1});

    std::optional<Matched> best;
    bool matched = false;
    bool stopped = false;
    std::vector<std::uint32_t> bauds_with_bytes;
    for (const auto& setting : settings) {
        if (cancelled())
            break;
        auto outcome = try_settings(port.name, setting, vendor, sink);
        // This and the next test must come before keep_best, which takes the outcome by move.
        if (const auto* none = std::get_if<NoMatch>(&outcome); none && none->bytes_seen)
            bauds_with_bytes.push_back(setting.baud_rate);
        // Also true for a weak match below 50, which keeps the search going at 8N1 but rules out
        // the 7E1 round.
        matched = matched || std::holds_alternative<Matched>(outcome);
        if (keep_best(best, std::move(outcome))) {
            stopped = true;
            break;
        }
    }
    // Bytes that nothing understood at 8N1 may be a 7E1 scale.
    if (!matched && !stopped && !fixed_settings) {
        // Only bauds at which something was heard are tried again, so a silent port costs no
        // second round.
        for (auto baud : bauds_with_bytes) {
            if (cancelled())
                break;
            const SerialSettings setting{baud, 7, Parity::Even, 1};
            if (keep_best(best, try_settings(port.name, setting, vendor, sink)))
                break;
        }
    }

    DeviceCandidate candidate;
    // Without a match the candidate still needs settings, so it gets the first one tried.
    candidate.transport = SerialCandidate{port.name, best ? best->settings : settings.front()};
    candidate.label = port.display_label();
    if (usb) {
        candidate.vid = usb->vid;
        candidate.pid = usb->pid;
        candidate.manufacturer = usb->manufacturer;
        candidate.product = usb->product;
        candidate.serial_no = usb->serial_number;
    }
    // With no match the score rests on the vendor alone, so a silent port with a known chip can
    // still show that evidence.
    Score scored = best ? score_match(*best) : score(vendor, std::nullopt, 0, false, false, false);
    if (best) {
        candidate.protocol = best->protocol_id;
        candidate.last_reading = best->last;
    }
    candidate.confidence = scored.confidence;
    candidate.verdict = verdict_for(scored.confidence);
    candidate.evidence = std::move(scored.evidence);
    return candidate;
}

// Tries one setting from open to close. Listening comes first, so nothing is written to a device
// that already sends weights by itself.
TryOutcome SerialDiscovery::try_settings(const std::string& port, const SerialSettings& settings,
                                         std::optional<std::string_view> vendor,
                                         EventSink& sink) const {
    report(sink, port, settings.baud_rate, DiscoveryPhase::Listen);
    auto opened = factory_->open_serial(port, settings);
    if (!opened) {
        platform::log_warn("scale.discovery", "{} @ {} açılamadı: {}", port, settings.describe(),
                           opened.error().display());
        return OpenFailed{};
    }
    // Closed when this returns.
    std::unique_ptr<ScaleTransport> transport = std::move(*opened);

    ListenResult heard = listen(*transport, timings.listen_window);
    if (!any_frames(heard.trackers, 1) && probe_enabled) {
        report(sink, port, settings.baud_rate, DiscoveryPhase::Probe);
        ListenResult answered = probe(*transport);
        // The probe's result replaces the first one, so bytes heard before it are carried over;
        // otherwise discover_port could skip the 7E1 round for this baud.
        answered.bytes_seen = answered.bytes_seen || heard.bytes_seen;
        heard = std::move(answered);
    }

    // Points into heard.trackers, so heard must stay unchanged until the fields are copied.
    const ProtocolTracker* chosen = pick_protocol(heard.trackers);
    if (!chosen)
        return NoMatch{heard.bytes_seen};
    Matched match;
    match.settings = settings;
    match.protocol = chosen->protocol;
    match.frames = chosen->frames;
    match.valid_format = chosen->valid_format;
    match.unit = chosen->unit;
    match.stable = chosen->stable;
    match.last = chosen->last;
    if (vendor)
        match.vendor = std::string(*vendor);
    // Frames that gave weights without being recognised still make a match, but the id stays empty
    // and the score gets none.
    if (chosen->recognized)
        match.protocol_id = std::string(chosen->protocol->id());
    return match;
}

// Reads until one protocol has min_frames weights, the line stays quiet for the window, the time
// limit passes, a read fails or the run is cancelled. In each case it returns what was gathered up
// to then.
ListenResult SerialDiscovery::listen(ScaleTransport& transport, milliseconds window) const {
    ListenResult result;
    for (const auto& protocol : *registry_)
        if (protocol->id() != kHidProtocolId)
            result.trackers.emplace_back(protocol);

    // Local to this listen, so half a line received at one setting cannot join bytes from the
    // next.
    FrameBuffer frames(Framing::line());
    std::array<std::uint8_t, kReadSize> buffer{};
    // Taken once, so weights from the same listen share one time.
    const std::string at = now_rfc3339();

    // At least 1, so a zero time-out cannot cause a division by zero.
    const auto per_read = std::max<std::int64_t>(timings.read_timeout.count(), 1);
    // Silence is counted in empty reads in a row: a 700 ms window with 100 ms reads allows 7, a
    // 500 ms probe window 5.
    const auto budget = std::max<std::int64_t>(window.count() / per_read, 1);
    // Checked after each read, so a listen may overrun its limit by one read time-out.
    const auto deadline = Clock::now() + window * static_cast<std::int64_t>(
                                                      std::max(timings.listen_limit_windows, 1u));

    std::int64_t empty_reads = 0;
    for (;;) {
        auto read = transport.read(buffer, timings.read_timeout);
        if (!read || cancelled())
            break;
        if (*read == 0) {
            if (++empty_reads >= budget)
                break;
        } else {
            result.bytes_seen = true;
            // Every protocol sees every frame, so they compete on the same data.
            for (const auto& frame : frames.push(std::span(buffer.data(), *read)))
                for (auto& tracker : result.trackers)
                    observe(tracker, frame, at);
            // Checked after all frames of the read, so a burst can leave a count above min_frames.
            if (any_frames(result.trackers, min_frames))
                break;
            // Any bytes restart the count of silence, even if they made no frame, which is why the
            // deadline is needed too.
            empty_reads = 0;
        }
        if (Clock::now() >= deadline)
            break;
    }
    return result;
}

// Writes the protocols' commands one at a time, listening after each, until one brings a weight.
// The answer is offered to all trackers, not just to the protocol that supplied the command.
ListenResult SerialDiscovery::probe(ScaleTransport& transport) const {
    ListenResult result;
    std::vector<Bytes> written;
    for (const auto& protocol : *registry_) {
        if (protocol->id() == kHidProtocolId)
            continue;
        auto command = protocol->discovery_probe();
        // A command shared by several protocols is written once, as its answer has already been
        // shown to all of them.
        if (!command || std::find(written.begin(), written.end(), *command) != written.end())
            continue;
        // After a failed write no more commands are tried, and the result of the last listen
        // stands.
        if (!transport.write(*command))
            break;
        written.push_back(*command);
        ListenResult heard = listen(transport, timings.probe_window);
        heard.bytes_seen = heard.bytes_seen || result.bytes_seen;
        // Replacing the earlier result loses no weights, since the loop goes on only while there
        // were none; the bytes flag is carried over above.
        result = std::move(heard);
        if (any_frames(result.trackers, 1))
            break;
    }
    return result;
}

}  // namespace vost::scale
