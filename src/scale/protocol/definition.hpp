#pragma once
// Protocols that users define in JSON files: a regular expression with a `value` group (and
// optional `unit` and `stable` groups), optional overload/underload expressions, and the bytes
// for tare and for asking a reading.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scale/protocol/protocol.hpp"
#include "scale/protocol/regex.hpp"

namespace vost::scale {

struct SerialDefaults {
    std::uint32_t baud_rate = 0;
    std::uint8_t data_bits = 0;
    std::string parity = "none";
    std::uint8_t stop_bits = 0;
    bool operator==(const SerialDefaults&) const = default;
};

struct KnownDevice {
    std::string vid;
    std::string pid;
    bool operator==(const KnownDevice&) const = default;
};

struct ParserDefinition {
    std::string pattern;
    std::optional<std::string> stable_value;
    std::optional<std::string> overload_pattern;
    std::optional<std::string> underload_pattern;
    std::optional<WeightUnit> default_unit;
    bool operator==(const ParserDefinition&) const = default;
};

// One definition file. Unknown keys are ignored at every level.
struct ProtocolDefinition {
    std::string id;  // kept untrimmed
    std::string name;
    Framing framing = Framing::line();
    std::optional<SerialDefaults> serial;
    ParserDefinition parser;
    std::optional<std::string> tare;   // sent exactly as written
    std::optional<std::string> probe;  // sent exactly as written
    std::vector<KnownDevice> known_devices;

    // Errors are the reader's text ("missing field `parser`", "invalid value: …").
    static std::expected<ProtocolDefinition, std::string> from_json(
        const nlohmann::ordered_json& value);
    bool operator==(const ProtocolDefinition&) const = default;
};

struct DefinitionError {
    enum class Kind { Unreadable, PatternTooLong, PatternInvalid, MissingValueGroup, EmptyId };
    Kind kind;
    std::string detail;  // the reader's or the engine's text, where there is one

    // Turkish display text, e.g. "tanım dosyası okunamadı: missing field `parser`".
    std::string display() const;
    bool operator==(const DefinitionError&) const = default;
};

class DefinedProtocol final : public ScaleProtocol {
  public:
    static constexpr std::size_t kMaxPatternBytes = 512;
    static constexpr std::int64_t kMaxCompiledBytes = 1 << 20;

    static std::expected<DefinedProtocol, DefinitionError> from_json(std::string_view text);
    static std::expected<DefinedProtocol, DefinitionError> compile(ProtocolDefinition definition);

    std::string_view id() const override { return definition_.id; }
    std::string_view name() const override { return definition_.name; }
    Framing framing() const override { return definition_.framing; }
    ParseOutcome parse_frame(std::span<const std::uint8_t> frame,
                             std::string_view at) const override;
    DetectResult detect(std::span<const std::uint8_t> frame) const override;
    bool supports_tare() const override { return definition_.tare.has_value(); }
    std::optional<Bytes> tare_command() const override;
    std::optional<Bytes> probe_command() const override;

    const ProtocolDefinition& definition() const { return definition_; }

  private:
    struct Parsed {
        ParseOutcome outcome;
        bool unit_group_matched = false;
    };

    DefinedProtocol(ProtocolDefinition definition, Regex pattern, std::optional<Regex> overload,
                    std::optional<Regex> underload);
    Parsed parse(std::span<const std::uint8_t> frame, std::string_view at) const;

    ProtocolDefinition definition_;
    Regex pattern_;
    std::optional<Regex> overload_;
    std::optional<Regex> underload_;
    std::size_t value_group_ = 0;
    std::optional<std::size_t> unit_group_;
    std::optional<std::size_t> stable_group_;
};

}  // namespace vost::scale
