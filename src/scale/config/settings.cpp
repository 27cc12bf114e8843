/*
 * Converts scale settings between JSON and structs and keeps them in a file. Loading reads the
 * bytes, checks that they are UTF-8, parses them and hands the result to the from_json functions,
 * which stop at the first error and pass a path down so that the message can name the field.
 * Content that fails on the way is set aside by a rename before the error is returned. Saving runs
 * through the to_json overloads into a temporary file that is then renamed over the real one. The
 * key names in both directions must agree, as nothing but the literals ties them together.
 */
#include "scale/config/settings.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <system_error>

#include <fmt/format.h>

#include "platform/log.hpp"
#include "scale/json_read.hpp"

namespace vost::scale {
namespace {

using Json = nlohmann::ordered_json;

std::string errno_text(int err) {
    return std::error_code(err, std::generic_category()).message();
}

// Errors of records read by their own reader carry no position; add where they sit.
std::string located(std::string error, std::string_view path) {
    // An error that already names its position keeps it, so none is given twice. With path
    // `scales[0]`, "bad value" becomes "bad value at `scales[0]`".
    if (path.empty() || error.find(" at `") != std::string::npos)
        return error;
    return fmt::format("{} at `{}`", error, path);
}

// Has three outcomes: an error for a value that cannot be read, an empty optional when there is no
// value, and the number. Callers test the outer expected for failure first; a missing key passes
// that test.
template <class T>
std::expected<std::optional<T>, std::string> optional_integer(const Json& object,
                                                              std::string_view key,
                                                              std::string_view path) {
    const Json* value = json::optional(object, key);
    if (!value)
        return std::optional<T>{};
    auto read = json::read_integer<T>(*value, json::join_path(path, key));
    if (!read)
        return std::unexpected(read.error());
    return std::optional<T>{*read};
}

// Same three outcomes as optional_integer, for a string.
std::expected<std::optional<std::string>, std::string> optional_string(const Json& object,
                                                                       std::string_view key,
                                                                       std::string_view path) {
    const Json* value = json::optional(object, key);
    if (!value)
        return std::optional<std::string>{};
    auto read = json::read_string(*value, json::join_path(path, key));
    if (!read)
        return std::unexpected(read.error());
    return std::optional<std::string>{std::move(*read)};
}

std::expected<std::string, std::string> required_string(const Json& object, std::string_view key,
                                                        std::string_view path) {
    auto field = json::required(object, key, path);
    if (!field)
        return std::unexpected(field.error());
    // The field is an expected that holds a pointer, hence the two dereferences. A value of the
    // wrong type fails here, a missing key above.
    return json::read_string(**field, json::join_path(path, key));
}

// Reads "type" first because it decides which other keys are looked up. The match is exact, so
// "Serial" ends in the unknown variant error at the bottom.
std::expected<ScaleTransportConfig, std::string> transport_from_json(const Json& value,
                                                                     std::string_view path) {
    if (auto ok = json::expect_object(value, "ScaleTransportConfig", path); !ok)
        return std::unexpected(ok.error());
    auto type = required_string(value, "type", path);
    if (!type)
        return std::unexpected(type.error());

    if (*type == "serial") {
        SerialTransportConfig serial;
        auto port = required_string(value, "port", path);
        if (!port)
            return std::unexpected(port.error());
        serial.port = std::move(*port);
        auto settings_field = json::required(value, "settings", path);
        if (!settings_field)
            return std::unexpected(settings_field.error());
        // This reader is given no path, so located() adds the position to its error.
        auto settings = SerialSettings::from_json(**settings_field);
        if (!settings)
            return std::unexpected(located(settings.error(), json::join_path(path, "settings")));
        serial.settings = *settings;
        auto vid = optional_integer<std::uint16_t>(value, "vid", path);
        if (!vid)
            return std::unexpected(vid.error());
        auto pid = optional_integer<std::uint16_t>(value, "pid", path);
        if (!pid)
            return std::unexpected(pid.error());
        auto serial_no = optional_string(value, "serialNo", path);
        if (!serial_no)
            return std::unexpected(serial_no.error());
        // The checks above only ruled out errors. Each dereference yields the inner optional,
        // which stays empty when the key was not there.
        serial.vid = *vid;
        serial.pid = *pid;
        serial.serial_no = std::move(*serial_no);
        return serial;
    }
    if (*type == "hid") {
        HidTransportConfig hid;
        auto device_path = required_string(value, "path", path);
        if (!device_path)
            return std::unexpected(device_path.error());
        hid.path = std::move(*device_path);
        // Both ids are mandatory for HID, unlike for serial. Pairing each key with a pointer to
        // its field lets one loop read both under the same checks.
        for (auto [key, target] : {std::pair{"vid", &hid.vid}, std::pair{"pid", &hid.pid}}) {
            auto field = json::required(value, key, path);
            if (!field)
                return std::unexpected(field.error());
            auto id = json::read_integer<std::uint16_t>(**field, json::join_path(path, key));
            if (!id)
                return std::unexpected(id.error());
            *target = *id;
        }
        auto serial_no = optional_string(value, "serialNo", path);
        if (!serial_no)
            return std::unexpected(serial_no.error());
        hid.serial_no = std::move(*serial_no);
        return hid;
    }
    return std::unexpected(
        located(fmt::format("unknown variant `{}`, expected `serial` or `hid`", *type),
                json::join_path(path, "type")));
}

std::string settings_path_text(const std::filesystem::path& path) {
    return path.string();
}

// Decodes each sequence to its code point, because the bit patterns alone would let forbidden
// values through. Example: C3 A7 has one extra byte and starts with code 3; (3 << 6) | 0x27 gives
// 0xE7, which is at least 0x80 and is accepted. Empty text is valid.
bool valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        std::uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            code = c & 0x07;
        } else {
            // A continuation byte (0x80 to 0xBF) or a byte from 0xF8 up cannot start a sequence.
            return false;
        }
        // i + extra is the index of the last byte of the sequence. A lone C3 at the end of the
        // text gives an index equal to the size and is rejected before the loop reads past the
        // end.
        if (i + extra >= text.size())
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values above U+10FFFF are not UTF-8.
        static constexpr std::uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
        // The table is indexed by the number of extra bytes, and entry 0 is a filler since ASCII
        // never gets here. C0 80 decodes to 0, below 0x80, and is overlong; ED A0 80 decodes to
        // 0xD800, a surrogate.
        if (code < kMinimum[extra] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return false;
        i += extra + 1;
    }
    return true;
}

std::string utc_stamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    // Fills the local tm; plain gmtime would return a buffer shared by all threads.
    gmtime_r(&now, &tm);
    char text[32];
    // On a result of 0 the buffer contents are unspecified and must not be returned. With a
    // four-digit year the stamp takes 16 characters, and it has no colons, so it can be part of a
    // file name.
    if (std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &tm) == 0)
        return "unknown";
    return text;
}

// A settings file that could not be used is renamed, never replaced: it may hold every scale
// the user set up, and a later save would otherwise write over it.
void keep_aside(const std::filesystem::path& file) {
    std::error_code ec;
    // A missing file or a directory of that name is left alone. The error code overload reports
    // trouble without throwing, and then the test is false as well.
    if (!std::filesystem::is_regular_file(file, ec))
        return;
    const std::string base = fmt::format("{}.corrupt-{}", file.filename().string(), utc_stamp());
    std::filesystem::path target = file.parent_path() / base;
    // Two files set aside within the same second would get the same name, and rename replaces an
    // existing target. The second one therefore ends in "-2", the third in "-3".
    for (int n = 2; std::filesystem::exists(target, ec) && n < 1000; ++n)
        target = file.parent_path() / fmt::format("{}-{}", base, n);
    // The target has the same parent directory, so this only changes the name and copies no data.
    // A failure is just logged, because the caller already has an error of its own to return.
    if (::rename(file.c_str(), target.c_str()) != 0) {
        platform::log_error("scale.config",
                            "{} kenara alınamadı: {}; bir sonraki kayıt onun yerine geçecek",
                            settings_path_text(file), errno_text(errno));
        return;
    }
    platform::log_warn("scale.config", "{} kullanılamadı; {} olarak saklandı",
                       settings_path_text(file), settings_path_text(target));
}

std::expected<void, std::string> write_file_synced(const std::filesystem::path& path,
                                                   std::string_view text) {
    // O_TRUNC clears what an interrupted save may have left under this name. A newly created file
    // is open to its owner alone, and the later rename carries that mode over to the settings
    // file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::unexpected(errno_text(errno));
    // Takes the error number by value, since close() may change errno before the text is made.
    auto fail = [fd](int err) {
        ::close(fd);
        return std::unexpected(errno_text(err));
    };
    while (!text.empty()) {
        // write() may accept fewer bytes than offered: if 60 of 100 are taken, the view shrinks to
        // the remaining 40 and the loop goes on. An interrupted call wrote nothing and is repeated
        // unchanged.
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    // Must succeed before the caller renames the file. Otherwise a power loss could leave the real
    // name pointing at data that never reached the disk.
    if (::fsync(fd) != 0)
        return fail(errno);
    // close() can still report a write error. The fail helper is not used here because it would
    // close the descriptor a second time.
    if (::close(fd) != 0)
        return std::unexpected(errno_text(errno));
    return {};
}

// The rename is durable only once the directory entry itself is on disk.
void sync_directory(const std::filesystem::path& dir) {
    // Failures are ignored: by now the rename has taken effect, and only its survival of a sudden
    // power loss is at stake.
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)::fsync(fd);
    ::close(fd);
}

}  // namespace

// Reads the keys in a fixed order and returns at the first problem, so the caller gets either a
// complete config or one error, never a half-filled record.
std::expected<ScaleConfig, std::string> ScaleConfig::from_json(const Json& value,
                                                               std::string_view path) {
    if (auto ok = json::expect_object(value, "ScaleConfig", path); !ok)
        return std::unexpected(ok.error());
    ScaleConfig config;
    auto id = required_string(value, "id", path);
    if (!id)
        return std::unexpected(id.error());
    config.id = std::move(*id);
    auto name = required_string(value, "name", path);
    if (!name)
        return std::unexpected(name.error());
    config.name = std::move(*name);

    auto transport_field = json::required(value, "transport", path);
    if (!transport_field)
        return std::unexpected(transport_field.error());
    auto transport = transport_from_json(**transport_field, json::join_path(path, "transport"));
    if (!transport)
        return std::unexpected(transport.error());
    config.transport = std::move(*transport);

    auto protocol = required_string(value, "protocol", path);
    if (!protocol)
        return std::unexpected(protocol.error());
    config.protocol = std::move(*protocol);

    // Without this key the config keeps the default from its declaration; the same holds for the
    // two optional keys that follow. A value that is there but cannot be read is an error and does
    // not fall back to the default.
    if (const Json* unit = json::optional(value, "defaultUnit")) {
        auto read = WeightUnit::from_json(*unit);
        if (!read)
            return std::unexpected(located(read.error(), json::join_path(path, "defaultUnit")));
        config.default_unit = *read;
    }
    if (const Json* stability = json::optional(value, "stability")) {
        auto read = StabilityConfig::from_json(*stability);
        if (!read)
            return std::unexpected(located(read.error(), json::join_path(path, "stability")));
        config.stability = *read;
    }
    if (const Json* auto_connect = json::optional(value, "autoConnect")) {
        auto read = json::read_bool(*auto_connect, json::join_path(path, "autoConnect"));
        if (!read)
            return std::unexpected(read.error());
        config.auto_connect = *read;
    }
    return config;
}

// The root path is empty, so messages start at the key itself. No key is required here: an empty
// object gives the defaults.
std::expected<ScaleSettings, std::string> ScaleSettings::from_json(const Json& value) {
    if (auto ok = json::expect_object(value, "ScaleSettings", ""); !ok)
        return std::unexpected(ok.error());
    ScaleSettings settings;
    if (const Json* scales = json::optional(value, "scales")) {
        if (!scales->is_array())
            return std::unexpected(json::type_error(*scales, "a sequence", "scales"));
        for (std::size_t i = 0; i < scales->size(); ++i) {
            // The index in the path tells which entry is at fault. One bad entry rejects the whole
            // list; skipping it would make the next save drop that scale. Duplicate ids are
            // accepted.
            auto config = ScaleConfig::from_json((*scales)[i], fmt::format("scales[{}]", i));
            if (!config)
                return std::unexpected(config.error());
            settings.scales.push_back(std::move(*config));
        }
    }
    auto active = optional_string(value, "activeId", "");
    if (!active)
        return std::unexpected(active.error());
    settings.active_id = std::move(*active);
    if (const Json* auto_fill = json::optional(value, "autoFill")) {
        auto read = json::read_bool(*auto_fill, "autoFill");
        if (!read)
            return std::unexpected(read.error());
        settings.auto_fill = *read;
    }
    if (const Json* active_probe = json::optional(value, "activeProbe")) {
        auto read = json::read_bool(*active_probe, "activeProbe");
        if (!read)
            return std::unexpected(read.error());
        settings.active_probe = *read;
    }
    auto stale = optional_integer<std::uint64_t>(value, "staleAfterMs", "");
    if (!stale)
        return std::unexpected(stale.error());
    // The first dereference opens the expected, the second the optional. An absent key leaves the
    // default of 3000.
    if (*stale)
        settings.stale_after_ms = **stale;
    return settings;
}

// The result points into the vector, so a later upsert or remove can leave it dangling. Null means
// that no scale has this id.
const ScaleConfig* ScaleSettings::find(std::string_view id) const {
    for (const auto& scale : scales)
        if (scale.id == id)
            return &scale;
    return nullptr;
}

void ScaleSettings::upsert(const ScaleConfig& config) {
    for (auto& scale : scales) {
        if (scale.id == config.id) {
            // Assigning in place keeps the scale's position in the user's order.
            scale = config;
            return;
        }
    }
    scales.push_back(config);
}

bool ScaleSettings::remove(std::string_view id) {
    // The id is compared again after the erase, so the view must not point into a config that is
    // being removed.
    const auto removed = std::erase_if(scales, [&](const ScaleConfig& s) { return s.id == id; });
    if (removed == 0)
        return false;
    // An empty active_id compares unequal to every id, so it needs no check of its own.
    if (active_id == id)
        active_id.reset();
    return true;
}

// The JSON library finds this overload by argument-dependent lookup: the variant is a std type,
// but its alternatives belong to this namespace. Optional keys are written only when they hold a
// value, so they read back as empty.
void to_json(Json& j, const ScaleTransportConfig& transport) {
    if (const auto* serial = std::get_if<SerialTransportConfig>(&transport)) {
        j = Json{{"type", "serial"}, {"port", serial->port}, {"settings", serial->settings}};
        if (serial->vid)
            j["vid"] = *serial->vid;
        if (serial->pid)
            j["pid"] = *serial->pid;
        if (serial->serial_no)
            j["serialNo"] = *serial->serial_no;
        return;
    }
    const auto& hid = std::get<HidTransportConfig>(transport);
    j = Json{{"type", "hid"}, {"path", hid.path}, {"vid", hid.vid}, {"pid", hid.pid}};
    if (hid.serial_no)
        j["serialNo"] = *hid.serial_no;
}

void to_json(Json& j, const ScaleConfig& config) {
    j = Json{{"id", config.id},
             {"name", config.name},
             {"transport", config.transport},
             {"protocol", config.protocol},
             {"defaultUnit", config.default_unit},
             {"stability", config.stability},
             {"autoConnect", config.auto_connect}};
}

void to_json(Json& j, const ScaleSettings& settings) {
    j = Json::object();
    // Set before the loop so that an empty list is written as [] and the key is always there.
    j["scales"] = Json::array();
    for (const auto& scale : settings.scales)
        j["scales"].push_back(scale);
    if (settings.active_id)
        j["activeId"] = *settings.active_id;
    j["autoFill"] = settings.auto_fill;
    j["activeProbe"] = settings.active_probe;
    j["staleAfterMs"] = settings.stale_after_ms;
}

std::expected<ScaleSettings, std::string> load_settings(const std::filesystem::path& dir) {
    const auto file = dir / kSettingsFileName;
    const auto shown = settings_path_text(file);

    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Saved at once, since the formatting and file calls below may change errno.
        const int err = errno;
        // Only a file that does not exist counts as a first start. Others, such as a denied
        // permission, are errors: giving defaults there would hide the user's scales.
        if (err == ENOENT)
            return ScaleSettings{};
        auto error = fmt::format("{} okunamadı: {}", shown, errno_text(err));
        keep_aside(file);
        return std::unexpected(error);
    }
    std::string text;
    char buffer[8192];
    for (;;) {
        // read() may return less than the buffer holds; only 0 marks the end of the file. An
        // interrupted call is repeated.
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            auto error = fmt::format("{} okunamadı: {}", shown, errno_text(err));
            keep_aside(file);
            return std::unexpected(error);
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);

    // An empty file passes this check and is left to the parser to judge.
    if (!valid_utf8(text)) {
        keep_aside(file);
        return std::unexpected(
            fmt::format("{} okunamadı: stream did not contain valid UTF-8", shown));
    }
    auto parsed = json::parse_strict(text);
    // Folds parse errors and field errors into one result, so both take the same branch below. The
    // explicit type is needed because the two arms of the conditional must agree.
    std::expected<ScaleSettings, std::string> settings =
        parsed ? ScaleSettings::from_json(*parsed)
               : std::expected<ScaleSettings, std::string>(std::unexpected(parsed.error()));
    if (!settings) {
        keep_aside(file);
        return std::unexpected(fmt::format("{} bozuk: {}", shown, settings.error()));
    }
    return settings;
}

// Calls for the same directory must not overlap, since they share one temporary file name.
std::expected<void, std::string> save_settings(const std::filesystem::path& dir,
                                               const ScaleSettings& settings) {
    std::error_code ec;
    // A directory that already exists is not an error.
    std::filesystem::create_directories(dir, ec);
    if (ec)
        return std::unexpected(
            fmt::format("{} oluşturulamadı: {}", settings_path_text(dir), ec.message()));

    std::string text;
    try {
        // dump() throws on a string that is not valid UTF-8. The text is built in full before a
        // file is touched, so such a failure leaves the stored settings as they were.
        text = Json(settings).dump(2);
    } catch (const std::exception& e) {
        return std::unexpected(fmt::format("terazi ayarları serileştirilemedi: {}", e.what()));
    }

    const auto file = dir / kSettingsFileName;
    auto temporary = file;
    // Swaps ".json" for ".json.tmp", which keeps the file in the same directory, as a rename
    // cannot cross file systems.
    temporary.replace_extension("json.tmp");
    if (auto written = write_file_synced(temporary, text); !written)
        return std::unexpected(
            fmt::format("{} yazılamadı: {}", settings_path_text(temporary), written.error()));
    // Replaces the old file in one step. If it fails, the old settings stay in force and the
    // temporary file remains until the next save truncates it.
    if (::rename(temporary.c_str(), file.c_str()) != 0)
        return std::unexpected(
            fmt::format("{} taşınamadı: {}", settings_path_text(temporary), errno_text(errno)));
    sync_directory(dir);
    return {};
}

}  // namespace vost::scale
