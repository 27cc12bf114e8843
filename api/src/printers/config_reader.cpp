/*
 * Turns the raw bytes of a request into a normalised printer configuration, or into one validation
 * error that lists the faults found. A body that is not a JSON object ends the reading at once;
 * after that, reading goes on past each fault so the user sees them together. Each JSON object has
 * its own BodyReader, whose faults are copied into the shared Faults once its fields are read.
 * Values read with a fault may sit in the output meanwhile, but the form is returned only when
 * Faults is empty.
 */
#include "printers/config_reader.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <initializer_list>
#include <optional>

#include "http/body.hpp"

namespace brenvika::printers {

namespace {

using http::BodyReader;
using http::ErrorDetail;
using http::Json;

constexpr std::array kPresets = {"58mm", "80mm", "80mm_high", "72mm", "custom"};
constexpr std::array kFonts = {"A", "B"};
// Itself a multiple of 8 (150 * 8), so the upper limit is a width that passes.
constexpr std::int64_t kMaxDotWidth = 1200;

// Checks the 8-4-4-4-12 layout with hex digits of either case; the version digits are not looked
// at.
bool is_uuid(std::string_view s) {
    if (s.size() != 36)
        return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // The cast matters: isxdigit is undefined for a negative char, which a non-ASCII byte can
        // be.
        if (dash ? s[i] != '-' : !std::isxdigit(static_cast<unsigned char>(s[i])))
            return false;
    }
    return true;
}

std::string lower(std::string s) {
    std::ranges::transform(s, s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// An empty string counts as blank too.
bool blank(std::string_view s) {
    return s.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// Collects the faults of the body and of its nested objects, whose fields are named with their
// path ("connection.port").
class Faults {
  public:
    // Copies the reader's faults as they stand now, so call it after the last read. With the
    // prefix "connection", "port" becomes "connection.port"; an empty prefix keeps the name.
    void take(const BodyReader& reader, std::string_view prefix) {
        for (auto d : reader.faults()) {
            if (!prefix.empty())
                d.field = fmt::format("{}.{}", prefix, d.field);
            all_.push_back(std::move(d));
        }
    }
    void add(std::string field, std::string code, std::string message) {
        // ErrorDetail takes the message first, unlike the parameters here.
        all_.push_back({std::move(message), std::move(field), std::move(code)});
    }
    bool empty() const { return all_.empty(); }
    // Empties the collection, so empty() must be asked before this.
    std::vector<ErrorDetail> take_all() { return std::move(all_); }

  private:
    std::vector<ErrorDetail> all_;
};

// A nested object, or nullopt after noting it missing or of the wrong type.
std::optional<Json> object_field(const Json& body, std::string_view field, bool required,
                                 Faults& faults) {
    const auto it = body.find(field);
    // An explicit null counts as absent, for required and optional objects alike.
    if (it == body.end() || it->is_null()) {
        if (required)
            faults.add(std::string(field), "MISSING", fmt::format("{} zorunludur.", field));
        return std::nullopt;
    }
    // A wrong type is a fault even when the object is optional.
    if (!it->is_object()) {
        faults.add(std::string(field), "WRONG_TYPE", fmt::format("{} nesne olmalıdır.", field));
        return std::nullopt;
    }
    return *it;
}

// An absent value passes here; whether it may be absent is for the caller to check.
template <std::size_t N>
void one_of(const std::optional<std::string>& value, const std::array<const char*, N>& allowed,
            std::string field, Faults& faults) {
    if (!value)
        return;
    if (std::ranges::find(allowed, *value) == allowed.end())
        faults.add(
            std::move(field), "OUT_OF_RANGE",
            fmt::format("{} şunlardan biri olmalıdır: {}.", field, fmt::join(allowed, ", ")));
}

void require_text(BodyReader& r, Json& out, std::string_view field) {
    out[std::string(field)] = r.text(field);
}

// An absent field leaves its key out of the output instead of storing a null.
void optional_text(BodyReader& r, Json& out, std::string_view field) {
    if (auto v = r.optional_text(field))
        out[std::string(field)] = *v;
}

// The connection: its kind, then the fields of that kind.
Json read_connection(const Json& object, Faults& faults) {
    BodyReader r(object);
    Json out = Json::object();
    const auto type = r.optional_text("type");
    // Only "type" has been read so far, so an empty fault list means it was absent rather than of
    // a wrong type, which the reader has already noted. The test must stay ahead of the other
    // reads.
    if (!type && r.faults().empty())
        faults.add("connection.type", "MISSING", "connection.type zorunludur.");
    one_of(type, std::array{"usb", "serial", "tcp", "system", "ble"}, "connection.type", faults);
    if (type)
        out["type"] = *type;
    // An absent or unknown type matches no branch, so its fields are not checked; the fault noted
    // above already refuses the form.
    if (type == "usb") {
        // USB vendor and product ids are 16-bit numbers, hence 0 to 65535.
        out["vendorId"] = r.integer("vendorId", 0, 0xFFFF);
        out["productId"] = r.integer("productId", 0, 0xFFFF);
        optional_text(r, out, "manufacturer");
        optional_text(r, out, "product");
    } else if (type == "serial") {
        require_text(r, out, "port");
        out["baudRate"] = r.integer("baudRate", 1, 0xFFFFFFFF);
    } else if (type == "tcp") {
        require_text(r, out, "ip");
        // Port 0 is refused, as no printer can be reached on it.
        out["port"] = r.integer("port", 1, 0xFFFF);
    } else if (type == "system") {
        require_text(r, out, "name");
    } else if (type == "ble") {
        require_text(r, out, "deviceId");
        optional_text(r, out, "deviceName");
        require_text(r, out, "serviceUuid");
        require_text(r, out, "characteristicUuid");
    }
    faults.take(r, "connection");
    return out;
}

}  // namespace

std::expected<PrinterConfigForm, http::ApiError> read_printer_config(std::string_view bytes) {
    auto parsed = http::parse_object(bytes);
    if (!parsed)
        return std::unexpected(std::move(parsed.error()));
    const Json& body = *parsed;
    Faults faults;
    BodyReader r(body);
    Json out = Json::object();

    const std::string id = r.text("id");
    const std::string name = r.text("name");
    // True only when the body holds a string there, so the checks below don't add a second fault
    // to a field that is missing or of another type.
    const auto is_text = [&](const char* field) {
        return body.contains(field) && body[field].is_string();
    };
    if (is_text("id") && !is_uuid(id))
        faults.add("id", "OUT_OF_RANGE", "id bir UUID olmalıdır.");
    if (is_text("name") && blank(name))
        faults.add("name", "MISSING", "name zorunludur.");
    // PostgreSQL writes a uuid in lower case; storing the same form lets the service find the
    // saved configuration by comparing text.
    out["id"] = lower(id);
    out["name"] = name;

    Json connection;
    if (auto c = object_field(body, "connection", true, faults))
        connection = read_connection(*c, faults);

    if (auto codepage = r.optional_integer("codepage", 0, 255))
        out["codepage"] = *codepage;
    const auto preset = r.optional_text("paperPreset");
    // Missing or null only; a value of a wrong type is left to the reader's own fault.
    if (!preset && body.value("paperPreset", Json()).is_null())
        faults.add("paperPreset", "MISSING", "paperPreset zorunludur.");
    one_of(preset, kPresets, "paperPreset", faults);
    // The empty string stands in only when a fault has been noted, so it is not returned to a
    // caller.
    out["paperPreset"] = preset.value_or("");
    if (auto paper = object_field(body, "customPaper", false, faults)) {
        BodyReader p(*paper);
        out["customPaper"] = Json{{"paperMm", p.integer("paperMm", 1, 0xFFFFFFFF)},
                                  {"dpi", p.integer("dpi", 1, 0xFFFFFFFF)}};
        faults.take(p, "customPaper");
    }
    const auto dot_width = r.integer("dotWidth", 1, kMaxDotWidth);
    // 576 is 72 * 8 and passes; 580 leaves a remainder of 4 and is refused.
    if (dot_width % 8 != 0)
        faults.add("dotWidth", "OUT_OF_RANGE", "dotWidth 8'in katı olmalıdır.");
    out["dotWidth"] = dot_width;
    out["autoCut"] = r.boolean("autoCut");
    if (auto feed = r.optional_integer("feedLines", 0, 12))
        out["feedLines"] = *feed;
    // Kept out of the configuration: the flag lives in its own column, and the store adds it when
    // listing.
    const bool is_default = r.boolean("isDefault");
    // Kept as sent; the order of printers follows the table's created_at column, not this text.
    out["createdAt"] = r.text("createdAt");
    const auto font = r.optional_text("fontTemplate");
    one_of(font, kFonts, "fontTemplate", faults);
    if (font)
        out["fontTemplate"] = *font;

    // Must follow the last read from r, or later faults would be lost.
    faults.take(r, "");
    if (!faults.empty())
        return std::unexpected(http::errors::validation(faults.take_all()));
    out["connection"] = std::move(connection);
    return PrinterConfigForm{lower(id), is_default, std::move(out)};
}

}  // namespace brenvika::printers
