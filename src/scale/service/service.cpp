/*
 * Keeps the user's scale settings in step between memory and disk, and drives the connection
 * manager and device discovery from them. Changes after loading go through change_settings, which
 * edits a copy under the settings lock and takes it over only once it is saved. The manager is
 * called with that lock released, because its hooks come back into the service and take it again.
 * Discovery and single-port probing share one busy flag and watch stopping_ to end early. At
 * start, setup builds the parts, hands the service to the application and opens the automatic
 * connections on a detached thread.
 */
#include "scale/service/service.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>
#include <thread>

#include "platform/log.hpp"
#include "platform/thread.hpp"
#include "scale/transport/serial.hpp"

namespace vost::scale {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kBusy = "terazi araması sürüyor, bitmesini bekleyin";

// Decodes one UTF-8 code point at `i`; a malformed byte counts as itself.
char32_t next_code_point(std::string_view text, std::size_t& i) {
    // Plain char may be signed; without the cast a byte such as 0xC2 would turn negative and fail
    // the comparisons below.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    // The top bits of the lead byte give the length: 0xC2 >> 5 is 0x6, so two bytes; 0xE3 >> 4 is
    // 0xE, so three. A stray continuation byte such as 0x80 matches none and counts as one.
    std::size_t length = lead < 0x80           ? 1
                         : (lead >> 5) == 0x6  ? 2
                         : (lead >> 4) == 0xE  ? 3
                         : (lead >> 3) == 0x1E ? 4
                                               : 1;
    // A sequence cut off by the end of the text must not be read past it, so its lead byte stands
    // alone.
    if (i + length > text.size())
        length = 1;
    // The mask keeps the payload bits of the lead. For C2 A0 the length is 2 and the mask 0x1F,
    // which leaves 2; the loop then makes (2 << 6) | 0x20 = 0xA0, the no-break space.
    char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            // Falls back to the lead byte alone and drops the bits gathered so far, so the next
            // call starts at the byte right after it.
            length = 1;
            cp = lead;
            break;
        }
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // The length is at least 1, which is what lets the loop in is_blank end.
    i += length;
    return cp;
}

// The ranges stop exactly at white space: U+200A is the last of its block, so the zero-width space
// U+200B counts as text.
bool is_white_space(char32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

// Nothing but white space (Unicode's, as names typed in any keyboard may carry it).
bool is_blank(std::string_view text) {
    // The loop has no step of its own; next_code_point moves i on. An empty text never enters it
    // and so counts as blank.
    for (std::size_t i = 0; i < text.size();)
        if (!is_white_space(next_code_point(text, i)))
            return false;
    return true;
}

ScaleError save_error(std::string message) {
    return {ScaleErrorKind::Io, std::move(message)};
}

// Runs before anything is stored or connected and reports the first problem found. Which transport
// checks apply depends on the alternative the variant holds.
std::expected<void, ScaleError> check_config(const ScaleConfig& config,
                                             const ProtocolRegistry& registry) {
    if (is_blank(config.id) || is_blank(config.name))
        return std::unexpected(ScaleError{ScaleErrorKind::InvalidData, "terazi adı boş olamaz"});
    if (!registry.get(config.protocol))
        return std::unexpected(ScaleError{ScaleErrorKind::UnsupportedProtocol, config.protocol});
    if (const auto* hid = std::get_if<HidTransportConfig>(&config.transport)) {
        if (is_blank(hid->path))
            return std::unexpected(ScaleError{ScaleErrorKind::InvalidData, "HID cihaz yolu boş"});
    } else if (const auto* serial = std::get_if<SerialTransportConfig>(&config.transport)) {
        // A baud rate of zero is refused together with a blank port, under the same error.
        if (is_blank(serial->port) || serial->settings.baud_rate == 0)
            return std::unexpected(
                ScaleError{ScaleErrorKind::SerialConfiguration, "port ve baud hızı gerekli"});
    }
    return {};
}

// A port counts as in use when its name matches, or when its USB serial number does, since the
// same adapter can reappear under another name, say COM5 instead of COM3.
bool connected_on_port(const std::vector<ScaleConfig>& connected,
                       const device::SerialPortInfo& port) {
    std::optional<std::string> serial_no;
    if (const auto* usb = std::get_if<device::UsbPortKind>(&port.kind))
        serial_no = usb->serial_number;
    return std::any_of(connected.begin(), connected.end(), [&](const ScaleConfig& config) {
        const auto* serial = std::get_if<SerialTransportConfig>(&config.transport);
        // Both numbers must be present before they are compared: two empty optionals compare
        // equal, and every adapter without a number would then match.
        return serial && (serial->port == port.name ||
                          (serial_no && serial->serial_no && *serial->serial_no == *serial_no));
    });
}

void sort_by_confidence(std::vector<DeviceCandidate>& candidates) {
    // The sort must be stable: with confidences 5, 9, 5 the result is 9 and then the two fives in
    // their old order, which keeps HID scales ahead of equally likely serial ones.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a.confidence > b.confidence; });
}

}  // namespace

void to_json(Json& j, const ScaleOverview& overview) {
    // Starts as an object, and the protocols below as an array, so that empty collections read {}
    // and [] instead of null.
    Json statuses = Json::object();
    for (const auto& [id, status] : overview.statuses)
        statuses[id] = status;
    Json protocols = Json::array();
    for (const auto& info : overview.protocols)
        protocols.push_back(info);
    j = Json{{"settings", overview.settings},
             {"statuses", std::move(statuses)},
             {"protocols", std::move(protocols)}};
    // The key is left out, not set to null, when the settings were read without error.
    if (overview.settings_error)
        j["settingsError"] = *overview.settings_error;
}

std::shared_ptr<ScaleService> ScaleService::open(std::filesystem::path dir,
                                                 std::shared_ptr<const ProtocolRegistry> registry,
                                                 std::shared_ptr<const TransportFactory> factory,
                                                 std::shared_ptr<EventSink> sink,
                                                 ServiceTimings timings) {
    // Construction and hook installation are two steps because a weak pointer to the service
    // exists only once make_shared has returned. The private Key keeps the public constructor,
    // which make_shared needs, out of other callers' hands.
    auto service = std::make_shared<ScaleService>(Key{}, std::move(dir), std::move(registry),
                                                  std::move(factory), std::move(sink), timings);
    // The manager keeps its hooks for as long as it lives, and the service owns the manager:
    // the hooks hold the service weakly.
    std::weak_ptr<ScaleService> weak = service;
    service->manager_.on_port_moved([weak](const std::string& id, const std::string& port) {
        if (auto alive = weak.lock())
            alive->persist_moved_port(id, port);
    });
    service->manager_.on_claimed_ports([weak](const std::string& id) {
        auto alive = weak.lock();
        // With the service gone there are no settings to consult, so no port is reported as
        // claimed.
        return alive ? alive->ports_claimed_by_others(id) : std::vector<std::string>{};
    });
    return service;
}

// The manager is built from the members, not from the parameters, which are already moved from by
// then. This relies on registry_, factory_ and sink_ being declared before manager_.
ScaleService::ScaleService(Key, std::filesystem::path dir,
                           std::shared_ptr<const ProtocolRegistry> registry,
                           std::shared_ptr<const TransportFactory> factory,
                           std::shared_ptr<EventSink> sink, ServiceTimings timings)
    : dir_(std::move(dir)),
      registry_(std::move(registry)),
      factory_(std::move(factory)),
      sink_(std::move(sink)),
      timings_(timings),
      manager_(registry_, factory_, sink_, timings.manager) {
    auto loaded = load_settings(dir_);
    if (loaded) {
        settings_ = std::move(*loaded);
    } else {
        platform::log_error("scale.config", "{}", loaded.error());
        // Written only during construction, so overview can read it without the settings lock.
        settings_error_ = loaded.error();
    }
}

ScaleSettings ScaleService::settings() const {
    std::lock_guard lock(settings_mutex_);
    return settings_;
}

ScaleOverview ScaleService::overview() const {
    // The parts are gathered one after another, not as one snapshot; settings() has released its
    // lock before the manager is asked for its statuses.
    return ScaleOverview{settings(), manager_.statuses(), registry_->infos(), settings_error_};
}

template <class Change>
std::expected<ScaleSettings, ScaleError> ScaleService::change_settings(Change&& change) {
    // Held across the file write as well, so two changes cannot start from the same copy and lose
    // one another. The mutex is not recursive: a change callback must not call settings() or
    // anything else that takes this lock.
    std::lock_guard lock(settings_mutex_);
    ScaleSettings copy = settings_;
    // A refused change ends here, with file and memory untouched.
    if (auto changed = change(copy); !changed)
        return std::unexpected(changed.error());
    if (auto saved = save_settings(dir_, copy); !saved)
        return std::unexpected(save_error(saved.error()));
    // Reached only after the file was written, so a failed save leaves the old settings in force.
    settings_ = copy;
    return copy;
}

std::expected<ScaleSettings, ScaleError> ScaleService::save_config(const ScaleConfig& config) {
    if (auto checked = check_config(config, *registry_); !checked)
        return std::unexpected(checked.error());
    auto saved = change_settings([&](ScaleSettings& s) -> std::expected<void, ScaleError> {
        s.upsert(config);
        // The first scale saved becomes the active one; later saves leave an existing choice
        // alone.
        if (!s.active_id)
            s.active_id = config.id;
        return {};
    });
    if (!saved)
        return saved;
    // The manager is called only after the settings lock is released.
    if (config.auto_connect) {
        // The settings are already stored at this point: a connect error is returned to the
        // caller, but the config stays saved.
        if (auto connected = manager_.connect(config); !connected)
            return std::unexpected(connected.error());
    } else {
        (void)manager_.disconnect(config.id);
    }
    return saved;
}

std::expected<ScaleSettings, ScaleError> ScaleService::set_active(
    const std::optional<std::string>& id) {
    return change_settings([&](ScaleSettings& s) -> std::expected<void, ScaleError> {
        // Looked up inside the change, under the lock, so the scale cannot be removed between
        // check and save. An empty id skips the lookup and clears the choice.
        if (id && !s.find(*id))
            return std::unexpected(ScaleError{ScaleErrorKind::NotFound, *id});
        s.active_id = id;
        return {};
    });
}

std::expected<ScaleSettings, ScaleError> ScaleService::set_auto_fill(bool enabled) {
    return change_settings([&](ScaleSettings& s) -> std::expected<void, ScaleError> {
        s.auto_fill = enabled;
        return {};
    });
}

std::expected<ScaleSettings, ScaleError> ScaleService::remove_config(const std::string& id) {
    // Works on a copy, so the lock is free again when the manager is told to forget the
    // connection.
    if (!settings().find(id))
        return std::unexpected(ScaleError{ScaleErrorKind::NotFound, id});
    manager_.forget(id);
    return change_settings([&](ScaleSettings& s) -> std::expected<void, ScaleError> {
        s.remove(id);
        return {};
    });
}

std::expected<void, ScaleError> ScaleService::connect(const std::string& id) {
    // The copy must have a name: find returns a pointer into it, and that pointer is used until
    // the connect call below.
    const ScaleSettings current = settings();
    const ScaleConfig* config = current.find(id);
    if (!config)
        return std::unexpected(ScaleError{ScaleErrorKind::NotFound, id});
    return manager_.connect(*config);
}

void ScaleService::auto_connect_all() {
    const ScaleSettings current = settings();
    for (const auto& config : current.scales) {
        if (!config.auto_connect)
            continue;
        // One scale that fails to start is logged and the loop goes on with the rest.
        if (auto connected = manager_.connect(config); !connected)
            platform::log_warn("scale.connection", "{}: otomatik bağlantı başlatılamadı: {}",
                               config.id, connected.error().display());
    }
}

std::expected<ScaleService::DiscoveryGuard, ScaleError> ScaleService::begin_discovery() {
    // exchange sets the flag and reads its old value in one atomic step, so of two simultaneous
    // callers exactly one sees false. The refused one gets no guard and therefore cannot clear the
    // flag of the run under way.
    if (discovering_.exchange(true))
        return std::unexpected(ScaleError{ScaleErrorKind::PortBusy, std::string(kBusy)});
    return DiscoveryGuard(discovering_);
}

std::expected<std::vector<DeviceCandidate>, ScaleError> ScaleService::discover() {
    // The guard lives until the function returns, so every exit below frees the flag.
    auto guard = begin_discovery();
    if (!guard)
        return std::unexpected(guard.error());

    const auto connected = manager_.connected_configs();
    std::vector<device::SerialPortInfo> ports;
    for (auto& port : factory_->serial_ports())
        if (is_probeable_port(port, connected))
            ports.push_back(std::move(port));

    SerialDiscovery discovery(registry_, factory_, timings_.discovery);
    // Discovery gets the address of the flag, not its value, so stop_work on another thread is
    // seen while a run is under way.
    discovery.cancel = &stopping_;
    discovery.min_frames = 3;
    discovery.probe_enabled = settings().active_probe;

    // HID scales go in first, so that the stable sort below leaves them ahead on equal confidence.
    auto candidates = hid_candidates(factory_->hid_scales());
    for (auto& candidate : discovery.discover(ports, *sink_))
        candidates.push_back(std::move(candidate));
    sort_by_confidence(candidates);
    return candidates;
}

std::expected<DeviceCandidate, ScaleError> ScaleService::probe_port(
    const std::string& port, const SerialSettings& settings) {
    auto guard = begin_discovery();
    if (!guard)
        return std::unexpected(guard.error());

    const auto ports = factory_->serial_ports();
    const auto connected = manager_.connected_configs();
    const auto listed =
        std::find_if(ports.begin(), ports.end(), [&](const auto& p) { return p.name == port; });
    // A port the system does not list is still tried, with its kind unknown.
    device::SerialPortInfo target{port, device::UnknownPortKind{}};
    if (listed != ports.end())
        target = *listed;

    // Asked before is_probeable_port, so that a port in use gets this message and not the
    // Bluetooth one below.
    if (connected_on_port(connected, target))
        return std::unexpected(
            ScaleError{ScaleErrorKind::PortBusy,
                       fmt::format("{} bağlı bir terazi tarafından kullanılıyor", port)});
    if (listed != ports.end() && !is_probeable_port(target, connected))
        return std::unexpected(ScaleError{
            ScaleErrorKind::PortBusy,
            fmt::format("{} Bluetooth ya da hata ayıklama portu; terazi için denenmez", port)});

    SerialDiscovery discovery(registry_, factory_, timings_.discovery);
    discovery.cancel = &stopping_;
    discovery.min_frames = 3;
    // The explicit this is needed because the parameter named settings hides the member function.
    discovery.probe_enabled = this->settings().active_probe;
    discovery.fixed_settings = settings;
    return discovery.discover_port(target, *sink_);
}

// Called through the manager's hook, with no caller waiting for an answer, so a failed save is
// only logged. An id that is no longer configured changes no port.
void ScaleService::persist_moved_port(const std::string& id, const std::string& port) {
    auto saved = change_settings([&](ScaleSettings& s) -> std::expected<void, ScaleError> {
        for (auto& config : s.scales) {
            if (config.id != id)
                continue;
            if (auto* serial = std::get_if<SerialTransportConfig>(&config.transport)) {
                serial->port = port;
                break;
            }
        }
        return {};
    });
    if (!saved)
        platform::log_warn("scale.config", "{}: yeni port ({}) kaydedilemedi: {}", id, port,
                           saved.error().display());
}

std::vector<std::string> ScaleService::ports_claimed_by_others(const std::string& id) const {
    std::vector<std::string> ports;
    // The range is a data member of the returned copy, which keeps that copy alive for the whole
    // loop. Configured scales count whether or not they are connected.
    for (const auto& config : settings().scales)
        if (const auto* serial = std::get_if<SerialTransportConfig>(&config.transport);
            serial && config.id != id)
            ports.push_back(serial->port);
    return ports;
}

ProtocolRegistry build_registry(const std::filesystem::path& dir) {
    return build_registry_from(dir / kDefinitionsDirName);
}

void setup(const platform::AppHandle& app) {
    auto dir = app.app_data_dir();
    if (!dir) {
        platform::log_error("scale", "app_data_dir çözülemedi, tartı devre dışı: {}", dir.error());
        return;
    }
    auto registry = std::make_shared<const ProtocolRegistry>(build_registry(*dir));
    auto sink = std::make_shared<AppEventSink>(app);
    auto factory = std::make_shared<const SystemTransportFactory>();
    auto service =
        ScaleService::open(*dir, std::move(registry), std::move(factory), std::move(sink));
    // Must come before the thread is started: the lambda below moves the pointer out and leaves
    // this one empty. Commands can also find the service while connections are still starting.
    app.manage(service);

    // std::thread throws when the system cannot start a thread; the service is managed by then, so
    // scales can still be connected by command.
    try {
        // The thread owns a reference of its own, so the service outlives the connecting loop even
        // if the application drops it. mutable allows the reset at the end.
        std::thread([service = std::move(service)]() mutable noexcept {
            platform::set_current_thread_name("scale-autoconnect");
            // An exception leaving a thread function ends the program, so it is caught and logged
            // here.
            try {
                service->auto_connect_all();
            } catch (const std::exception& e) {
                platform::log_error("scale", "otomatik bağlantı yarıda kaldı: {}", e.what());
            }
            service.reset();
        }).detach();
    } catch (const std::system_error& e) {
        platform::log_warn("scale", "otomatik bağlantı iş parçacığı başlatılamadı: {}", e.what());
    }
}

}  // namespace vost::scale
