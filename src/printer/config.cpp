/*
 * Turns the page's JSON into a typed printer configuration and writes USB device records back as
 * JSON. An ObjectReader wraps each JSON object together with its key path, and its typed getters
 * return either the value or an error naming that path. The read functions call the getters field
 * by field and return at the first refusal, so a half-filled configuration never leaves them. Only
 * form is checked here, meaning JSON types, number ranges and known tags; whether the values suit
 * printing is decided by validate_print_config.
 */
#include "printer/config.hpp"

#include <fmt/format.h>

#include <array>
#include <limits>
#include <utility>

namespace vost::printer::config {
namespace {

// Every reader returns this, so an error text can be passed up unchanged through functions with
// different value types.
template <class T>
using Result = std::expected<T, std::string>;

// Gives the "found ..." half of an error. Strings and booleans are labelled with their type, so
// the text "80" reads as a string ("80") and cannot be mistaken for the number 80, which appears
// bare. Arrays and objects are named without their content, which keeps the message short.
std::string describe(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return fmt::format("a boolean ({})", value.dump());
        case Json::value_t::string:
            return fmt::format("a string ({})", value.dump());
        case Json::value_t::array:
            return "an array";
        case Json::value_t::object:
            return "an object";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            return value.dump();
        default:
            return "an unsupported value";
    }
}

// An empty prefix adds no dot: "" and "id" give "id", while "connection" and "port" give
// "connection.port".
std::string join(std::string_view prefix, std::string_view key) {
    return prefix.empty() ? std::string(key) : fmt::format("{}.{}", prefix, key);
}

std::string expected_error(std::string_view path, std::string_view what, const Json& found) {
    return fmt::format("{}: expected {}, found {}", path, what, describe(found));
}

// One JSON object being read; `path` names it in error texts ("" at the top level).
class ObjectReader {
  public:
    // Keeps a reference to the object, and the pointers returned by optional and required point
    // into it, so the JSON must outlive both. Callers check is_object first; on any other JSON
    // type find reports nothing, and each required field would look missing instead of the value
    // being named as the wrong type.
    ObjectReader(const Json& object, std::string path) : object_(object), path_(std::move(path)) {}

    // The value of `key`, or nullptr when the key is absent or null.
    const Json* optional(std::string_view key) const {
        auto it = object_.find(key);
        if (it == object_.end() || it->is_null())
            return nullptr;
        return &*it;
    }

    // Only absence counts as missing. A null is returned like any value and then fails the
    // caller's type check, so a null port ends in "found null" rather than "missing field". The
    // missing-field text names the enclosing object in front, as in: connection: missing field
    // "port".
    Result<const Json*> required(std::string_view key) const {
        auto it = object_.find(key);
        if (it == object_.end()) {
            return std::unexpected(path_.empty()
                                       ? fmt::format("missing field \"{}\"", key)
                                       : fmt::format("{}: missing field \"{}\"", path_, key));
        }
        return &*it;
    }

    std::string path(std::string_view key) const { return join(path_, key); }

    Result<std::string> string(std::string_view key) const {
        auto value = required(key);
        if (!value)
            return std::unexpected(value.error());
        return as_string(**value, key);
    }

    // Three outcomes: an error for a wrong type, an empty optional for an absent or null key, and
    // otherwise the text. An empty string in the JSON counts as present.
    Result<std::optional<std::string>> optional_string(std::string_view key) const {
        const Json* value = optional(key);
        if (!value)
            return std::optional<std::string>();
        auto text = as_string(*value, key);
        if (!text)
            return std::unexpected(text.error());
        return std::optional<std::string>(std::move(*text));
    }

    Result<bool> boolean(std::string_view key) const {
        auto value = required(key);
        if (!value)
            return std::unexpected(value.error());
        if (!(*value)->is_boolean())
            return std::unexpected(expected_error(path(key), "a boolean", **value));
        return (*value)->get<bool>();
    }

    template <class T>
    Result<T> unsigned_integer(std::string_view key) const {
        auto value = required(key);
        if (!value)
            return std::unexpected(value.error());
        return as_unsigned<T>(**value, key);
    }

    // Works like optional_string, with the range of T checked as well; zero is a present value,
    // not an absent one.
    template <class T>
    Result<std::optional<T>> optional_unsigned(std::string_view key) const {
        const Json* value = optional(key);
        if (!value)
            return std::optional<T>();
        auto number = as_unsigned<T>(*value, key);
        if (!number)
            return std::unexpected(number.error());
        return std::optional<T>(*number);
    }

  private:
    Result<std::string> as_string(const Json& value, std::string_view key) const {
        if (!value.is_string())
            return std::unexpected(expected_error(path(key), "a string", value));
        return value.get<std::string>();
    }

    // Only JSON integers count: 80.0 and 79.5 are refused alike, as are negatives.
    template <class T>
    Result<T> as_unsigned(const Json& value, std::string_view key) const {
        // For an unsigned T, digits is its full width, so the error text follows the requested
        // type: 16 for std::uint16_t, 8 for the codepage.
        constexpr unsigned bits = std::numeric_limits<T>::digits;
        auto what = fmt::format("an unsigned {}-bit integer", bits);
        // A value built in code (or -0 in the text) may arrive as a signed integer.
        bool integer = value.is_number_unsigned() ||
                       (value.is_number_integer() && value.get<std::int64_t>() >= 0);
        if (!integer)
            return std::unexpected(expected_error(path(key), what, value));
        // Read at 64 bits so the range can be tested before narrowing. For a 16-bit field, 70000
        // exceeds 65535 and is refused; cast first, it would have turned silently into 4464.
        auto number = value.get<std::uint64_t>();
        if (number > std::numeric_limits<T>::max()) {
            return std::unexpected(expected_error(path(key), what, value));
        }
        return static_cast<T>(number);
    }

    const Json& object_;
    std::string path_;
};

// Lists the accepted tags for an error text, each quoted, with a comma before every one but the
// first.
template <std::size_t N>
std::string variant_list(const std::array<std::string_view, N>& names) {
    std::string list;
    for (auto name : names)
        list += fmt::format("{}\"{}\"", list.empty() ? "" : ", ", name);
    return list;
}

// The order must match the alternatives of ConnectionConfig, because connection_kind uses the
// variant's index as the position here. read_connection compares against its own literals, so a
// new kind needs a change there too.
constexpr std::array<std::string_view, 5> kConnectionKinds = {"usb", "serial", "tcp", "system",
                                                              "ble"};
// The order must match the PaperPreset enumerators, since read_paper_preset casts the position to
// the enum: "80mm_high" is at index 2, which is Mm80High.
constexpr std::array<std::string_view, 5> kPaperPresets = {"58mm", "80mm", "80mm_high", "72mm",
                                                           "custom"};

// The path is "connection" inside a printer configuration and empty when the connection is read on
// its own. It prefixes the field errors, so the same fault reads "connection.port: ..." or "port:
// ...".
Result<ConnectionConfig> read_connection(const Json& json, const std::string& path) {
    if (!json.is_object()) {
        return std::unexpected(
            expected_error(path.empty() ? "connection" : path, "an object", json));
    }
    ObjectReader r(json, path);
    auto type_value = r.required("type");
    if (!type_value)
        return std::unexpected(type_value.error());
    if (!(*type_value)->is_string()) {
        return std::unexpected(expected_error(r.path("type"), "a string", **type_value));
    }
    // The tag alone decides which fields are looked at; keys belonging to another kind are ignored
    // like unknown ones.
    auto type = (*type_value)->get<std::string>();

    // Each reader stops at its first refused field.
    if (type == "usb") {
        auto vendor = r.unsigned_integer<std::uint16_t>("vendorId");
        if (!vendor)
            return std::unexpected(vendor.error());
        auto product_id = r.unsigned_integer<std::uint16_t>("productId");
        if (!product_id)
            return std::unexpected(product_id.error());
        auto manufacturer = r.optional_string("manufacturer");
        if (!manufacturer)
            return std::unexpected(manufacturer.error());
        auto product = r.optional_string("product");
        if (!product)
            return std::unexpected(product.error());
        // The star unwraps the Result and leaves the inner optional, so an absent manufacturer or
        // product stays absent in the connection.
        return UsbConnection{*vendor, *product_id, std::move(*manufacturer), std::move(*product)};
    }
    if (type == "serial") {
        auto port = r.string("port");
        if (!port)
            return std::unexpected(port.error());
        auto baud = r.unsigned_integer<std::uint32_t>("baudRate");
        if (!baud)
            return std::unexpected(baud.error());
        return SerialConnection{std::move(*port), *baud};
    }
    if (type == "tcp") {
        auto ip = r.string("ip");
        if (!ip)
            return std::unexpected(ip.error());
        // Port 0 fits the type and passes here; validate_print_config refuses it before printing.
        auto port = r.unsigned_integer<std::uint16_t>("port");
        if (!port)
            return std::unexpected(port.error());
        return TcpConnection{std::move(*ip), *port};
    }
    if (type == "system") {
        auto name = r.string("name");
        if (!name)
            return std::unexpected(name.error());
        return SystemConnection{std::move(*name)};
    }
    if (type == "ble") {
        auto device_id = r.string("deviceId");
        if (!device_id)
            return std::unexpected(device_id.error());
        auto device_name = r.optional_string("deviceName");
        if (!device_name)
            return std::unexpected(device_name.error());
        // Both UUIDs are mandatory strings, while the device name may be absent; their text is not
        // checked for UUID form.
        auto service = r.string("serviceUuid");
        if (!service)
            return std::unexpected(service.error());
        auto characteristic = r.string("characteristicUuid");
        if (!characteristic)
            return std::unexpected(characteristic.error());
        return BleConnection{std::move(*device_id), std::move(*device_name), std::move(*service),
                             std::move(*characteristic)};
    }
    // Reached only when no tag matched. The comparison is exact, so "USB" lands here too, and the
    // message lists the accepted spellings.
    return std::unexpected(fmt::format("{}: unknown variant \"{}\", expected one of {}",
                                       r.path("type"), type, variant_list(kConnectionKinds)));
}

Result<PaperPreset> read_paper_preset(const Json& value, const std::string& path) {
    if (!value.is_string())
        return std::unexpected(expected_error(path, "a string", value));
    auto text = value.get<std::string>();
    for (std::size_t i = 0; i < kPaperPresets.size(); ++i) {
        if (text == kPaperPresets[i])
            return static_cast<PaperPreset>(i);
    }
    return std::unexpected(fmt::format("{}: unknown variant \"{}\", expected one of {}", path, text,
                                       variant_list(kPaperPresets)));
}

// Both measurements are required once the object is present. Any 32-bit value is taken, zero
// included.
Result<CustomPaper> read_custom_paper(const Json& value, const std::string& path) {
    if (!value.is_object())
        return std::unexpected(expected_error(path, "an object", value));
    ObjectReader r(value, path);
    auto paper_mm = r.unsigned_integer<std::uint32_t>("paperMm");
    if (!paper_mm)
        return std::unexpected(paper_mm.error());
    auto dpi = r.unsigned_integer<std::uint32_t>("dpi");
    if (!dpi)
        return std::unexpected(dpi.error());
    return CustomPaper{*paper_mm, *dpi};
}

}  // namespace

// The empty path makes errors name the fields without a prefix.
std::expected<ConnectionConfig, std::string> read_connection_config(const Json& json) {
    return read_connection(json, "");
}

std::expected<PrinterConfig, std::string> read_printer_config(const Json& json) {
    if (!json.is_object())
        return std::unexpected(expected_error("config", "an object", json));
    ObjectReader r(json, "");
    PrinterConfig config;

    auto id = r.string("id");
    if (!id)
        return std::unexpected(id.error());
    config.id = std::move(*id);

    auto name = r.string("name");
    if (!name)
        return std::unexpected(name.error());
    config.name = std::move(*name);

    // Fetched with required, so a null connection is not treated as missing: it reaches
    // read_connection, which reports that an object was expected.
    auto connection_json = r.required("connection");
    if (!connection_json)
        return std::unexpected(connection_json.error());
    auto connection = read_connection(**connection_json, "connection");
    if (!connection)
        return std::unexpected(connection.error());
    config.connection = std::move(*connection);

    // Accepts 0 to 255; 256 is refused. Absent or null leaves the codepage unset, which differs
    // from codepage 0.
    auto codepage = r.optional_unsigned<std::uint8_t>("codepage");
    if (!codepage)
        return std::unexpected(codepage.error());
    config.codepage = *codepage;

    auto preset_json = r.required("paperPreset");
    if (!preset_json)
        return std::unexpected(preset_json.error());
    auto preset = read_paper_preset(**preset_json, "paperPreset");
    if (!preset)
        return std::unexpected(preset.error());
    config.paper_preset = *preset;

    // Read whatever the preset is, so a malformed customPaper is refused even beside "80mm". The
    // reverse is not enforced: a "custom" preset without it passes, and paper_label copes with
    // that.
    if (const Json* custom_json = r.optional("customPaper")) {
        auto custom = read_custom_paper(*custom_json, "customPaper");
        if (!custom)
            return std::unexpected(custom.error());
        config.custom_paper = *custom;
    }

    auto dot_width = r.unsigned_integer<std::uint32_t>("dotWidth");
    if (!dot_width)
        return std::unexpected(dot_width.error());
    config.dot_width = *dot_width;

    auto auto_cut = r.boolean("autoCut");
    if (!auto_cut)
        return std::unexpected(auto_cut.error());
    config.auto_cut = *auto_cut;

    auto is_default = r.boolean("isDefault");
    if (!is_default)
        return std::unexpected(is_default.error());
    config.is_default = *is_default;

    auto created_at = r.string("createdAt");
    if (!created_at)
        return std::unexpected(created_at.error());
    config.created_at = std::move(*created_at);

    return config;
}

// The view points at a string literal, so it stays valid after the connection is gone.
std::string_view connection_kind(const ConnectionConfig& connection) {
    return kConnectionKinds[connection.index()];
}

// The reader works on plain Json, so the command table's ordered value is converted to a new one
// first. The unnamed type_identity argument carries no data; it selects this overload by target
// type, because functions cannot be overloaded on their return type.
std::expected<PrinterConfig, std::string> parse_command_arg(const nlohmann::ordered_json& json,
                                                            std::type_identity<PrinterConfig>) {
    return read_printer_config(Json(json));
}

namespace {

// One body serves both JSON types, so the two to_json overloads cannot drift apart. Ordered JSON
// keeps the keys in the order written here, plain JSON sorts them. Ids are written as numbers:
// 04B8:0202 becomes 1208 and 514.
template <class AnyJson>
void write_usb_device(AnyJson& json, const UsbDevice& device) {
    // Starts from an empty object, so nothing the target held before survives.
    json = AnyJson::object();
    json["vendorId"] = device.vendor_id;
    json["productId"] = device.product_id;
    if (device.manufacturer)
        json["manufacturer"] = *device.manufacturer;
    if (device.product)
        json["product"] = *device.product;
    if (device.serial)
        json["serial"] = *device.serial;
}

}  // namespace

void to_json(Json& json, const UsbDevice& device) {
    write_usb_device(json, device);
}

void to_json(nlohmann::ordered_json& json, const UsbDevice& device) {
    write_usb_device(json, device);
}

}  // namespace vost::printer::config
