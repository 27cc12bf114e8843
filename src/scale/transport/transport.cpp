/*
 * Turns transport errors and serial settings into text, and converts the settings to and from
 * JSON. Reading takes one key at a time and returns the first error, so a caller gets either
 * complete settings or one message. Writing uses the same keys and parity names, which must stay
 * in step with the ones read.
 */
#include "scale/transport/transport.hpp"

#include <fmt/format.h>

#include "scale/json_read.hpp"

namespace vost::scale {

std::string TransportError::display() const {
    switch (kind) {
        case Kind::Disconnected:
            return fmt::format("cihaz bağlantısı koptu: {}", text);
        case Kind::Io:
            return fmt::format("okuma/yazma hatası: {}", text);
        case Kind::Unsupported:
            return fmt::format("desteklenmiyor: {}", text);
    }
    // Reached only when kind holds a value outside the enumerators; the switch has no default, so
    // compilers can warn about a new kind left out.
    return text;
}

std::string_view to_string(Parity parity) {
    switch (parity) {
        case Parity::None:
            return "none";
        case Parity::Even:
            return "even";
        case Parity::Odd:
            return "odd";
    }
    return "none";
}

// nlohmann finds this overload by argument-dependent lookup, which lets the settings object below
// take a Parity directly and store its name rather than a number.
void to_json(nlohmann::ordered_json& j, Parity parity) {
    j = to_string(parity);
}

std::string SerialSettings::describe() const {
    // fmt prints std::uint8_t as a number, not a character, so 19200 baud, 7 bits, Even and 1 stop
    // bit give "19200 7E1".
    const char letter = parity == Parity::Even ? 'E' : parity == Parity::Odd ? 'O' : 'N';
    return fmt::format("{} {}{}{}", baud_rate, data_bits, letter, stop_bits);
}

// Keys are checked in the order baudRate, dataBits, parity, stopBits, so with several mistakes the
// earliest in that order is reported. No list of allowed bit counts is applied here;
// SerialTransport::open maps the values it does not use.
std::expected<SerialSettings, std::string> SerialSettings::from_json(
    const nlohmann::ordered_json& value) {
    if (auto ok = json::expect_object(value, "SerialSettings", ""); !ok)
        return std::unexpected(ok.error());
    SerialSettings settings;
    auto field = [&](std::string_view key) { return json::required(value, key, ""); };

    auto baud = field("baudRate");
    if (!baud)
        return std::unexpected(baud.error());
    // The first star unwraps the expected, the second reaches the JSON value it refers to; both
    // need the check above.
    auto baud_value = json::read_integer<std::uint32_t>(**baud, "baudRate");
    if (!baud_value)
        return std::unexpected(baud_value.error());
    settings.baud_rate = *baud_value;

    auto data = field("dataBits");
    if (!data)
        return std::unexpected(data.error());
    auto data_value = json::read_integer<std::uint8_t>(**data, "dataBits");
    if (!data_value)
        return std::unexpected(data_value.error());
    settings.data_bits = *data_value;

    auto parity = field("parity");
    if (!parity)
        return std::unexpected(parity.error());
    auto parity_text = json::read_string(**parity, "parity");
    if (!parity_text)
        return std::unexpected(parity_text.error());
    // The comparison is exact, so "Even" is refused like any unknown name.
    if (*parity_text == "none")
        settings.parity = Parity::None;
    else if (*parity_text == "even")
        settings.parity = Parity::Even;
    else if (*parity_text == "odd")
        settings.parity = Parity::Odd;
    else
        return std::unexpected(fmt::format(
            "unknown variant `{}`, expected one of `none`, `even`, `odd`", *parity_text));

    auto stop = field("stopBits");
    if (!stop)
        return std::unexpected(stop.error());
    auto stop_value = json::read_integer<std::uint8_t>(**stop, "stopBits");
    if (!stop_value)
        return std::unexpected(stop_value.error());
    settings.stop_bits = *stop_value;
    return settings;
}

void to_json(nlohmann::ordered_json& j, const SerialSettings& settings) {
    j = nlohmann::ordered_json{{"baudRate", settings.baud_rate},
                               {"dataBits", settings.data_bits},
                               {"parity", settings.parity},
                               {"stopBits", settings.stop_bits}};
}

}  // namespace vost::scale
