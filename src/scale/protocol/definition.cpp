/*
 * Builds a scale protocol from a JSON definition and runs it on frames. DefinedProtocol::from_json
 * goes through strict parsing, ProtocolDefinition::from_json for the fields and compile for the
 * regular expressions, and the first problem ends the chain. Shape errors are plain strings with a
 * field path until they are wrapped as a DefinitionError. Once built, parse does the work for both
 * parse_frame and detect.
 */
#include "scale/protocol/definition.hpp"

#include <fmt/format.h>

#include "scale/json_read.hpp"
#include "scale/protocol/generic_ascii.hpp"
#include "util/text.hpp"

namespace vost::scale {
namespace {

using json::Json;

// Reads the optional text `key` of `object` into `out`.
std::expected<void, std::string> optional_text(const Json& object, std::string_view key,
                                               std::string_view path,
                                               std::optional<std::string>& out) {
    // Absent and null both leave `out` as it was.
    if (const Json* value = json::optional(object, key)) {
        auto text = json::read_string(*value, json::join_path(path, key));
        if (!text)
            return std::unexpected(text.error());
        out = std::move(*text);
    }
    return {};
}

// Null is not treated as absent: {"id": null} passes the lookup and then fails with "invalid type:
// null, expected a string at `id`".
std::expected<std::string, std::string> required_text(const Json& object, std::string_view key,
                                                      std::string_view path) {
    auto field = json::required(object, key, path);
    if (!field)
        return std::unexpected(field.error());
    return json::read_string(**field, json::join_path(path, key));
}

// Callers name T, and it sets the accepted range: a dataBits of 300 read as uint8_t gives "invalid
// value: integer `300`, expected u8 at `serial.dataBits`".
template <class T>
std::expected<T, std::string> required_integer(const Json& object, std::string_view key,
                                               std::string_view path) {
    auto field = json::required(object, key, path);
    if (!field)
        return std::unexpected(field.error());
    return json::read_integer<T>(**field, json::join_path(path, key));
}

// Once a serial object is given, baudRate, dataBits and stopBits are mandatory; parity may be left
// out and then keeps the value SerialDefaults starts with.
std::expected<SerialDefaults, std::string> read_serial(const Json& value) {
    constexpr std::string_view path = "serial";
    if (auto ok = json::expect_object(value, "SerialDefaults", path); !ok)
        return std::unexpected(ok.error());
    SerialDefaults serial;
    auto baud = required_integer<std::uint32_t>(value, "baudRate", path);
    if (!baud)
        return std::unexpected(baud.error());
    serial.baud_rate = *baud;
    auto data = required_integer<std::uint8_t>(value, "dataBits", path);
    if (!data)
        return std::unexpected(data.error());
    serial.data_bits = *data;
    std::optional<std::string> parity;
    if (auto ok = optional_text(value, "parity", path, parity); !ok)
        return std::unexpected(ok.error());
    if (parity)
        serial.parity = *parity;
    auto stop = required_integer<std::uint8_t>(value, "stopBits", path);
    if (!stop)
        return std::unexpected(stop.error());
    serial.stop_bits = *stop;
    return serial;
}

std::expected<ParserDefinition, std::string> read_parser(const Json& value) {
    constexpr std::string_view path = "parser";
    if (auto ok = json::expect_object(value, "ParserDefinition", path); !ok)
        return std::unexpected(ok.error());
    ParserDefinition parser;
    auto pattern = required_text(value, "pattern", path);
    if (!pattern)
        return std::unexpected(pattern.error());
    parser.pattern = std::move(*pattern);
    // Each key is paired with the address of its member in `parser`, so the three optional texts
    // share one read and one error path.
    for (auto [key, out] : {std::pair{"stableValue", &parser.stable_value},
                            std::pair{"overloadPattern", &parser.overload_pattern},
                            std::pair{"underloadPattern", &parser.underload_pattern}}) {
        if (auto ok = optional_text(value, key, path, *out); !ok)
            return std::unexpected(ok.error());
    }
    if (const Json* unit = json::optional(value, "defaultUnit")) {
        auto parsed = WeightUnit::from_json(*unit);
        // WeightUnit::from_json is given no path, so the field is named here.
        if (!parsed)
            return std::unexpected(parsed.error() + " at `parser.defaultUnit`");
        parser.default_unit = *parsed;
    }
    return parser;
}

std::expected<std::vector<KnownDevice>, std::string> read_known_devices(const Json& value) {
    constexpr std::string_view path = "knownDevices";
    if (!value.is_array())
        return std::unexpected(json::type_error(value, "a sequence", path));
    std::vector<KnownDevice> devices;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // The index makes the entry findable: a second entry without vid reports "missing field
        // `vid` at `knownDevices[1]`". One bad entry rejects the whole definition.
        const std::string item_path = fmt::format("{}[{}]", path, i);
        if (auto ok = json::expect_object(value[i], "KnownDevice", item_path); !ok)
            return std::unexpected(ok.error());
        auto vid = required_text(value[i], "vid", item_path);
        if (!vid)
            return std::unexpected(vid.error());
        auto pid = required_text(value[i], "pid", item_path);
        if (!pid)
            return std::unexpected(pid.error());
        devices.push_back({std::move(*vid), std::move(*pid)});
    }
    return devices;
}

// Used for the main, overload and underload patterns, so all three obey the same limits. Length is
// checked first, which keeps an overlong pattern from reaching the regex compiler.
std::expected<Regex, DefinitionError> compile_pattern(const std::string& pattern) {
    if (pattern.size() > DefinedProtocol::kMaxPatternBytes)
        return std::unexpected(DefinitionError{DefinitionError::Kind::PatternTooLong, {}});
    auto regex = Regex::compile(pattern, DefinedProtocol::kMaxCompiledBytes);
    if (!regex)
        return std::unexpected(
            DefinitionError{DefinitionError::Kind::PatternInvalid, regex.error()});
    return std::move(*regex);
}

}  // namespace

// Checks shape only; a blank id or a pattern that does not compile is left for
// DefinedProtocol::compile to refuse. Fields are read in a fixed order and the first failure is
// returned. Members it does not look for raise no error.
std::expected<ProtocolDefinition, std::string> ProtocolDefinition::from_json(const Json& value) {
    if (auto ok = json::expect_object(value, "ProtocolDefinition", ""); !ok)
        return std::unexpected(ok.error());
    ProtocolDefinition definition;
    auto id = required_text(value, "id", "");
    if (!id)
        return std::unexpected(id.error());
    definition.id = std::move(*id);
    auto name = required_text(value, "name", "");
    if (!name)
        return std::unexpected(name.error());
    definition.name = std::move(*name);

    // Defaulted (not optional) members: absent takes the default, null is a wrong type.
    if (auto it = value.find("framing"); it != value.end()) {
        auto framing = Framing::from_json(*it, "framing");
        if (!framing)
            return std::unexpected(framing.error());
        definition.framing = *framing;
    }
    if (const Json* serial = json::optional(value, "serial")) {
        auto read = read_serial(*serial);
        if (!read)
            return std::unexpected(read.error());
        definition.serial = std::move(*read);
    }
    auto parser_field = json::required(value, "parser", "");
    if (!parser_field)
        return std::unexpected(parser_field.error());
    auto parser = read_parser(**parser_field);
    if (!parser)
        return std::unexpected(parser.error());
    definition.parser = std::move(*parser);
    if (auto ok = optional_text(value, "tare", "", definition.tare); !ok)
        return std::unexpected(ok.error());
    if (auto ok = optional_text(value, "probe", "", definition.probe); !ok)
        return std::unexpected(ok.error());
    // Looked up with find, not json::optional, so that null reaches read_known_devices and fails
    // there as a wrong type.
    if (auto it = value.find("knownDevices"); it != value.end()) {
        auto devices = read_known_devices(*it);
        if (!devices)
            return std::unexpected(devices.error());
        definition.known_devices = std::move(*devices);
    }
    return definition;
}

std::string DefinitionError::display() const {
    switch (kind) {
        case Kind::Unreadable:
            return fmt::format("tanım dosyası okunamadı: {}", detail);
        case Kind::PatternTooLong:
            return fmt::format("regex deseni çok uzun (en fazla {} karakter)",
                               DefinedProtocol::kMaxPatternBytes);
        case Kind::PatternInvalid:
            return fmt::format("regex deseni geçersiz: {}", detail);
        case Kind::MissingValueGroup:
            return "regex deseninde `value` adlı grup yok";
        case Kind::EmptyId:
            return "tanım kimliği boş";
    }
    return detail;
}

// `pattern` must have a group named value, because its index is dereferenced without a check;
// compile makes sure of that first. The unit and stable groups may be missing. Keeping the indexes
// spares parse a lookup by name on each frame.
DefinedProtocol::DefinedProtocol(ProtocolDefinition definition, Regex pattern,
                                 std::optional<Regex> overload, std::optional<Regex> underload)
    : definition_(std::move(definition)),
      pattern_(std::move(pattern)),
      overload_(std::move(overload)),
      underload_(std::move(underload)) {
    value_group_ = *pattern_.group_index("value");
    unit_group_ = pattern_.group_index("unit");
    stable_group_ = pattern_.group_index("stable");
}

// A syntax error, a repeated key and a missing or mistyped field all become Unreadable, with the
// reader's sentence as detail; the other kinds come from compile.
std::expected<DefinedProtocol, DefinitionError> DefinedProtocol::from_json(std::string_view text) {
    auto value = json::parse_strict(text);
    if (!value)
        return std::unexpected(DefinitionError{DefinitionError::Kind::Unreadable, value.error()});
    auto definition = ProtocolDefinition::from_json(*value);
    if (!definition)
        return std::unexpected(
            DefinitionError{DefinitionError::Kind::Unreadable, definition.error()});
    return compile(std::move(*definition));
}

// The definition is moved into the result only after the last check, since its patterns are read
// until then. An absent overload or underload pattern leaves its regex empty, and parse skips that
// test.
std::expected<DefinedProtocol, DefinitionError> DefinedProtocol::compile(
    ProtocolDefinition definition) {
    if (trim_whitespace(definition.id).empty())
        return std::unexpected(DefinitionError{DefinitionError::Kind::EmptyId, {}});
    auto pattern = compile_pattern(definition.parser.pattern);
    if (!pattern)
        return std::unexpected(pattern.error());
    if (!pattern->has_group("value"))
        return std::unexpected(DefinitionError{DefinitionError::Kind::MissingValueGroup, {}});
    std::optional<Regex> overload;
    if (definition.parser.overload_pattern) {
        auto compiled = compile_pattern(*definition.parser.overload_pattern);
        if (!compiled)
            return std::unexpected(compiled.error());
        overload = std::move(*compiled);
    }
    std::optional<Regex> underload;
    if (definition.parser.underload_pattern) {
        auto compiled = compile_pattern(*definition.parser.underload_pattern);
        if (!compiled)
            return std::unexpected(compiled.error());
        underload = std::move(*compiled);
    }
    return DefinedProtocol(std::move(definition), std::move(*pattern), std::move(overload),
                           std::move(underload));
}

// Goes from ASCII text to the out-of-range patterns, then to the main pattern and its groups; a
// step that cannot be completed answers NotAFrame. The result also says whether the unit group
// matched, which parse_frame drops and detect passes on.
DefinedProtocol::Parsed DefinedProtocol::parse(std::span<const std::uint8_t> frame,
                                               std::string_view at) const {
    for (std::uint8_t b : frame)
        if (b >= 0x80)
            return {NotAFrame{}};
    const std::string_view text = trim_whitespace(frame_text(frame));
    if (text.empty())
        return {NotAFrame{}};

    const auto& parser = definition_.parser;
    const WeightUnit default_unit = parser.default_unit.value_or(WeightUnit::Gram);
    // Stability counts as reported only when the definition gives both a stable group and the
    // value that means stable. Out-of-range readings carry the same flag.
    const bool reported = parser.stable_value.has_value() && stable_group_.has_value();

    // Tested before the main pattern, so an overload line that also looks like a number is not
    // taken for a weight. If both range patterns match, overload wins. The default unit is used
    // because the unit group has not been read yet.
    if (overload_ && overload_->found_in(text))
        return {Reading{Weight::out_of_range(WeightStatus::Overload, default_unit,
                                             std::string(text), std::string(at)),
                        reported}};
    if (underload_ && underload_->found_in(text))
        return {Reading{Weight::out_of_range(WeightStatus::Underload, default_unit,
                                             std::string(text), std::string(at)),
                        reported}};

    auto match = pattern_.search(text);
    if (!match)
        return {NotAFrame{}};
    auto value_text = match->group(value_group_);
    // A group can exist in the pattern and still take no part in a match, for example in an
    // alternative that was not used.
    if (!value_text)
        return {NotAFrame{}};
    auto value = parse_decimal(*value_text);
    if (!value)
        return {NotAFrame{}};

    WeightUnit unit = default_unit;
    std::optional<std::string_view> unit_text;
    if (unit_group_)
        unit_text = match->group(*unit_group_);
    // A unit that is present but unknown rejects the frame, since falling back to the default
    // could label the number with the wrong unit. Without unit text the default stays, Gram unless
    // the definition names another.
    if (unit_text) {
        auto parsed = WeightUnit::parse(*unit_text);
        if (!parsed)
            return {NotAFrame{}};
        unit = *parsed;
    }

    bool stable = false;
    if (parser.stable_value && stable_group_) {
        auto stable_text = match->group(*stable_group_);
        // The comparison is exact: with stableValue "ST", a captured "st" or an unmatched group
        // means not stable.
        stable = stable_text && *stable_text == *parser.stable_value;
    }
    // If the groups capture "12.50", "kg" and "ST" and stableValue is "ST", the reading is 12.50
    // kg, stable and reported as such. Without the unit capture it takes the default unit and the
    // last value is false.
    return {Reading{Weight::from_decimal(value->mantissa, value->decimals, unit, stable,
                                         WeightStatus::Ok, std::string(text), std::string(at)),
                    reported},
            unit_text.has_value()};
}

ParseOutcome DefinedProtocol::parse_frame(std::span<const std::uint8_t> frame,
                                          std::string_view at) const {
    return parse(frame, at).outcome;
}

// The last field is true only when the frame itself named its unit; a default unit does not count.
// An out-of-range frame is recognised, but its third field is false.
DetectResult DefinedProtocol::detect(std::span<const std::uint8_t> frame) const {
    auto parsed = parse(frame, "");
    const auto* reading = std::get_if<Reading>(&parsed.outcome);
    if (!reading)
        return {};
    return DetectResult{reading->weight, true, reading->weight.status == WeightStatus::Ok,
                        parsed.unit_group_matched};
}

std::optional<Bytes> DefinedProtocol::tare_command() const {
    if (!definition_.tare)
        return std::nullopt;
    // No line ending is added here, so a scale that expects one needs it written in the
    // definition; the same holds for the probe.
    return to_bytes(*definition_.tare);
}

std::optional<Bytes> DefinedProtocol::probe_command() const {
    if (!definition_.probe)
        return std::nullopt;
    return to_bytes(*definition_.probe);
}

}  // namespace vost::scale
