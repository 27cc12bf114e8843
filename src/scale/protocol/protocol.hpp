#pragma once
// What every scale protocol answers. Protocol objects are immutable and shared by every
// connection thread and by discovery; per-connection state lives with the connection.

#include <nlohmann/json.hpp>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "scale/protocol/framing.hpp"
#include "scale/weight/model.hpp"

namespace vost::scale {

// A frame that carries a weight. `stability_reported`: the protocol decided `stable` itself;
// otherwise the connection's stability detector decides.
struct Reading {
    Weight weight;
    bool stability_reported = false;
    bool operator==(const Reading&) const = default;
};
// A frame the protocol knows but that carries no weight (acknowledgements, replies, tare lines).
struct Ignored {
    bool operator==(const Ignored&) const = default;
};
// Anything else; dropped without a word.
struct NotAFrame {
    bool operator==(const NotAFrame&) const = default;
};

using ParseOutcome = std::variant<Reading, Ignored, NotAFrame>;

// One frame judged during discovery.
struct DetectResult {
    std::optional<Weight> weight;
    bool recognized = false;    // characteristic of this protocol
    bool valid_format = false;  // a well-formed weight the scoring may count
    bool unit = false;          // the frame carried a unit
    bool operator==(const DetectResult&) const = default;
};

// {"id", "name", "supportsTare"}
struct ProtocolInfo {
    std::string id;
    std::string name;
    bool supports_tare = false;
    bool operator==(const ProtocolInfo&) const = default;
};
void to_json(nlohmann::ordered_json& j, const ProtocolInfo& info);

class ScaleProtocol {
  public:
    virtual ~ScaleProtocol() = default;

    virtual std::string_view id() const = 0;
    virtual std::string_view name() const = 0;
    virtual Framing framing() const = 0;
    // `at` is the reception time stamp copied into the reading.
    virtual ParseOutcome parse_frame(std::span<const std::uint8_t> frame,
                                     std::string_view at) const = 0;
    virtual DetectResult detect(std::span<const std::uint8_t> frame) const = 0;
    virtual bool supports_tare() const = 0;
    virtual std::optional<Bytes> tare_command() const = 0;
    // Asks the scale for a reading (sent by an idle connection).
    virtual std::optional<Bytes> probe_command() const = 0;
    // Sent while discovering; the probe unless a protocol says otherwise.
    virtual std::optional<Bytes> discovery_probe() const { return probe_command(); }

    ProtocolInfo info() const { return {std::string(id()), std::string(name()), supports_tare()}; }
};

// Text of an ASCII frame as bytes.
inline std::string_view frame_text(std::span<const std::uint8_t> frame) {
    return {reinterpret_cast<const char*>(frame.data()), frame.size()};
}
inline Bytes to_bytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

}  // namespace vost::scale
