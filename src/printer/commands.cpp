/*
 * Carries out the page's printer commands and puts them into the command table. Both real print
 * calls validate the configuration first, then obtain their bytes, from base64 or from the test
 * page builder, and meet in send_to_printer, which picks the Bluetooth LE flow or a transport. The
 * mock print shares the decoding step but can write to a private folder instead of a device.
 * Failures come back as text in std::expected, and the first one ends the call. The discovery
 * calls forward to the discovery and BLE modules.
 */
#include "printer/commands.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/paths.hpp"
#include "printer/base64.hpp"
#include "printer/escpos.hpp"
#include "printer/net.hpp"
#include "util/text.hpp"

namespace vost::printer::commands {
namespace {

// Merges several lambdas into one callable, so std::visit picks the lambda by the type the variant
// holds. The using line is needed because call operators inherited from several bases would
// otherwise be ambiguous. A variant alternative that no lambda accepts fails to compile, so a new
// connection kind cannot be forgotten at the visits below.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
// Clang before 17 deduces no aggregate's template arguments by itself (the fuzz build).
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// raw_dump_path puts this name at the end of the full path, while write_raw_dump takes only the
// folder from that path and opens this name inside it. Both must use the same constant, or the
// path in messages would differ from the file written.
constexpr const char* kRawDumpName = "vost_raw_escpos.bin";

// Puts the failing step in front of the decoder's own message. An empty result is not an error
// here: print_raw_escpos refuses it afterwards, the mock accepts it.
std::expected<std::vector<std::uint8_t>, std::string> decode(std::string_view base64) {
    auto bytes = decode_base64(base64);
    if (!bytes)
        return std::unexpected(fmt::format("base64 decode: {}", bytes.error()));
    return bytes;
}

// Writes the whole of `bytes` to the dump file. A shared temporary folder is open to every
// user, so the file lives in a folder only this user can enter, and no link is followed on
// the way: another user can neither read the receipts nor redirect the write.
std::expected<void, std::string> write_raw_dump(const std::filesystem::path& file,
                                                std::span<const std::uint8_t> bytes) {
    auto failed = [&](std::string_view reason) {
        return std::unexpected(fmt::format("Dosya yazılamadı ({}): {}", file.string(), reason));
    };
    auto dir = file.parent_path();
    // Creates one level only, so the temporary directory itself must exist. EEXIST is accepted
    // because an earlier dump may have made the folder; whether it is really ours is decided
    // below, on the opened descriptor.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return failed(net::error_text(errno));
    // O_NOFOLLOW makes the open fail if the folder's name is a symbolic link, and O_DIRECTORY if
    // it is not a directory.
    net::UniqueFd dir_fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir_fd)
        return failed(net::error_text(errno));
    struct stat info {};
    // Asks about the opened descriptor, not the path, so the folder that is checked is the very
    // one openat uses later, even if the name is replaced in between.
    if (::fstat(dir_fd.get(), &info) != 0)
        return failed(net::error_text(errno));
    // The mask 077 covers all group and other permissions. Mode 0700 gives 0 and passes; 0755
    // leaves 055 and is refused, as is a folder owned by another user.
    if (info.st_uid != ::geteuid() || (info.st_mode & 077) != 0)
        return failed(fmt::format("{} is not a private folder of this user", dir.string()));

    // O_TRUNC drops the previous dump, so a shorter one leaves no old tail behind. Mode 0600 takes
    // effect only when the file is created.
    net::UniqueFd fd(::openat(dir_fd.get(), kRawDumpName,
                              O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd)
        return failed(net::error_text(errno));
    // write may take fewer bytes than asked, so the span shrinks by what was accepted until
    // nothing is left. An interrupted call is repeated with the same rest. Empty input skips the
    // loop and leaves an empty file.
    while (!bytes.empty()) {
        ssize_t n = ::write(fd.get(), bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failed(net::error_text(errno));
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    // Closed by hand because some file systems report a failed write only at close, and a
    // destructor could not pass that on. Both ways out then release the descriptor, so that
    // UniqueFd does not close the same number again.
    if (::close(fd.get()) != 0) {
        // Saved at once, since later calls may overwrite errno.
        int error = errno;
        (void)fd.release();
        return failed(net::error_text(error));
    }
    (void)fd.release();
    return {};
}

}  // namespace

std::expected<void, std::string> validate_print_config(const config::PrinterConfig& config) {
    // Zero needs its own test because 0 % 8 is 0 too. A width of 384 passes; 380 leaves 4 and is
    // refused.
    if (config.dot_width == 0 || config.dot_width % 8 != 0) {
        return std::unexpected(
            std::string("Geçersiz dot width: 8'in katı ve sıfırdan büyük olmalı."));
    }
    // Each lambda yields a message, or nullptr when the connection is usable. The return type is
    // spelled out because std::visit needs one common type, and a bare nullptr would deduce a
    // different one. These rules catch what JSON reading lets through, such as a blank name or TCP
    // port 0.
    const char* failure =
        std::visit(Overloaded{
                       [](const config::UsbConnection&) -> const char* { return nullptr; },
                       [](const config::SerialConnection& c) -> const char* {
                           return is_blank(c.port) ? "Seri port boş olamaz." : nullptr;
                       },
                       [](const config::TcpConnection& c) -> const char* {
                           return is_blank(c.ip) || c.port == 0
                                      ? "TCP bağlantısı için geçerli IP ve port gerekli."
                                      : nullptr;
                       },
                       [](const config::SystemConnection& c) -> const char* {
                           return is_blank(c.name) ? "Yazıcı adı boş olamaz." : nullptr;
                       },
                       [](const config::BleConnection& c) -> const char* {
                           return is_blank(c.device_id) ? "BLE cihaz kimliği boş olamaz." : nullptr;
                       },
                   },
                   config.connection);
    if (failure)
        return std::unexpected(std::string(failure));
    return {};
}

std::string paper_label(const config::PrinterConfig& config) {
    switch (config.paper_preset) {
        case config::PaperPreset::Mm58:
            return "58mm Standart";
        case config::PaperPreset::Mm80:
            return "80mm Standart";
        case config::PaperPreset::Mm80High:
            return "80mm Yüksek Çözünürlük";
        case config::PaperPreset::Mm72:
            return "72mm";
        case config::PaperPreset::Custom:
            // The custom preset can arrive without its measurements, since the JSON reader does
            // not tie the two together; the generic label then stands in.
            if (config.custom_paper) {
                return fmt::format("{}mm @ {} DPI", config.custom_paper->paper_mm,
                                   config.custom_paper->dpi);
            }
            return "Özel";
    }
    return "Özel";
}

// Every lambda must return std::string by value for std::visit. The conditionals do so as well: a
// stored name is copied, not referenced. USB ids are padded to four hex digits, so 0x4B8 shows as
// 04B8.
std::string connection_label(const config::PrinterConfig& config) {
    return std::visit(
        Overloaded{
            [](const config::UsbConnection& c) {
                return c.product ? *c.product
                                 : fmt::format("USB {:04X}:{:04X}", c.vendor_id, c.product_id);
            },
            [](const config::SerialConnection& c) {
                return fmt::format("{} @ {} baud", c.port, c.baud_rate);
            },
            [](const config::TcpConnection& c) { return fmt::format("{}:{}", c.ip, c.port); },
            [](const config::SystemConnection& c) {
                return fmt::format("Windows Print Spooler ({})", c.name);
            },
            [](const config::BleConnection& c) {
                return c.device_name ? *c.device_name : fmt::format("Bluetooth ({})", c.device_id);
            },
        },
        config.connection);
}

std::expected<void, std::string> send_to_printer(const config::PrinterConfig& config,
                                                 std::span<const std::uint8_t> bytes,
                                                 const SendOptions& options) {
    // Tested first, so BLE never reaches open_transport. Each road takes its own half of the
    // options.
    if (auto* ble = std::get_if<config::BleConnection>(&config.connection))
        return ble::ble_print(ble->device_id, ble->characteristic_uuid, bytes, options.ble);

    auto transport = transport::open_transport(config.connection, options.transport);
    if (!transport)
        return std::unexpected(transport.error());
    // The result of this write is what the caller gets. The explicit close runs only after a
    // successful write; after a failure the destructor alone ends the connection.
    auto written = (*transport)->write_all(bytes);
    if (written)
        (*transport)->close();
    // Dropping the transport frees the connection whatever happened.
    return written;
}

std::expected<void, std::string> print_raw_escpos(std::string_view base64_escpos,
                                                  const config::PrinterConfig& config,
                                                  const SendOptions& options) {
    // With both a bad configuration and bad base64, the caller hears about the configuration.
    if (auto valid = validate_print_config(config); !valid)
        return valid;
    auto bytes = decode(base64_escpos);
    if (!bytes)
        return std::unexpected(bytes.error());
    if (bytes->empty())
        return std::unexpected(std::string("Gönderilecek ESC/POS baytı boş."));
    return send_to_printer(config, *bytes, options);
}

std::expected<void, std::string> print_test_page(const config::PrinterConfig& config,
                                                 const SendOptions& options) {
    if (auto valid = validate_print_config(config); !valid)
        return valid;
    // Built only after validation, so the page builder gets a width that is a non-zero multiple of
    // 8. The labels repeat the settings in use on the paper.
    auto page = escpos::build_test_page({config.name, connection_label(config), paper_label(config),
                                         config.dot_width, config.codepage});
    return send_to_printer(config, page, options);
}

// The effective user id keeps users of one temporary directory apart: user 1000 under /tmp gets
// /tmp/vost-1000/vost_raw_escpos.bin. write_raw_dump compares the folder's owner with the same id.
std::filesystem::path raw_dump_path(const std::filesystem::path& temp_dir) {
    return temp_dir / fmt::format("vost-{}", ::geteuid()) / kRawDumpName;
}

std::expected<std::string, std::string> print_raw_escpos_mock(
    std::string base64_escpos, bool write_file, const std::filesystem::path& temp_dir) {
    auto bytes = decode(base64_escpos);
    if (!bytes)
        return std::unexpected(bytes.error());
    if (write_file) {
        auto file = raw_dump_path(temp_dir);
        if (auto written = write_raw_dump(file, *bytes); !written)
            return std::unexpected(written.error());
        // Goes to stderr because the return value is already taken by the base64 text.
        fmt::print(stderr, "[vost] Raw ESC/POS yazıldı: {}\n", file.string());
    }
    return base64_escpos;
}

std::expected<std::string, std::string> print_raw_escpos_mock(std::string base64_escpos,
                                                              bool write_file) {
    return print_raw_escpos_mock(std::move(base64_escpos), write_file, platform::Paths::temp_dir());
}

bool test_tcp_connection(std::string_view ip, std::uint16_t port) {
    return discovery::test_tcp(ip, port);
}

std::vector<discovery::DiscoveredNetworkPrinter> discover_network_printers(
    std::string_view subnet, std::optional<std::uint16_t> port) {
    return discovery::sweep_network(subnet, port.value_or(discovery::kDefaultPrinterPort));
}

std::expected<std::vector<config::UsbDevice>, std::string> discover_usb_printers() {
    return discovery::discover_usb();
}

std::expected<std::vector<std::string>, std::string> list_serial_ports() {
    return discovery::list_serial_ports();
}

std::expected<std::vector<ble::BleDevice>, std::string> discover_ble_printers() {
    return ble::scan_ble_devices(std::chrono::seconds(5));
}

}  // namespace vost::printer::commands

namespace vost::printer {

// Binds each command name to a lambda, with the JSON keys listed in the order of the lambda's
// parameters. The lambdas pass no SendOptions, so commands from the page run with the default time
// limits.
void register_printer_commands(platform::CommandTable& t) {
    using platform::Json;
    using platform::keys;
    using platform::kNoArgs;
    using platform::PortNumber;
    constexpr auto Async = platform::CommandMode::Async;
    constexpr auto Blocking = platform::CommandMode::Blocking;
    using config::PrinterConfig;
    namespace print = commands;
    // Every command that connects to a printer or scans waits, so it takes a
    // blocking worker and never holds up the quick ones.
    t.add("print_test_page", Blocking, keys("config"),
          [](PrinterConfig config) { return print::print_test_page(config); });
    t.add("print_raw_escpos", Blocking, keys("base64Escpos", "config"),
          [](std::string base64, PrinterConfig config) {
              return print::print_raw_escpos(base64, config);
          });
    t.add("print_raw_escpos_mock", Async, keys("base64Escpos", "writeFile"),
          [](std::string base64, bool write_file) {
              return print::print_raw_escpos_mock(std::move(base64), write_file);
          });
    t.add("test_tcp_connection", Blocking, keys("ip", "port"), [](std::string ip, PortNumber port) {
        return print::test_tcp_connection(ip, port.value);
    });
    // An absent port stays nullopt through the conversion, and discover_network_printers then
    // fills in the default; a given one is unwrapped from PortNumber to its plain number.
    t.add("discover_network_printers", Blocking, keys("subnet", "port"),
          [](std::string subnet, std::optional<PortNumber> port) {
              return Json(print::discover_network_printers(
                  subnet, port ? std::optional<std::uint16_t>(port->value) : std::nullopt));
          });
    t.add("discover_usb_printers", Blocking, kNoArgs,
          []() { return print::discover_usb_printers(); });
    // There is no system print spooler to ask on this platform.
    t.add("discover_system_printers", Async, kNoArgs, []() { return Json::array(); });
    t.add("list_serial_ports", Async, kNoArgs, []() { return print::list_serial_ports(); });
    t.add("discover_ble_printers", Blocking, kNoArgs,
          []() { return print::discover_ble_printers(); });
}

}  // namespace vost::printer
