#include "printer/commands.hpp"

#include <fmt/format.h>

#include "printer/text.hpp"

namespace vost::printer::commands {
namespace {

template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};

}  // namespace

std::expected<void, std::string> validate_print_config(const config::PrinterConfig& config) {
    if (config.dot_width == 0 || config.dot_width % 8 != 0) {
        return std::unexpected(
            std::string("Geçersiz dot width: 8'in katı ve sıfırdan büyük olmalı."));
    }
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
            if (config.custom_paper) {
                return fmt::format("{}mm @ {} DPI", config.custom_paper->paper_mm,
                                   config.custom_paper->dpi);
            }
            return "Özel";
    }
    return "Özel";
}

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

}  // namespace vost::printer::commands
