/*
 * Maps an error kind to its name, code and Turkish text through one table, and builds the display
 * line and the JSON object from it. Transport failures enter through from_transport, which picks a
 * kind and keeps the transport's text as the message. The lookups index the table by the enum's
 * numeric value.
 */
#include "scale/error.hpp"

#include <fmt/format.h>

#include <array>

namespace vost::scale {
namespace {

struct KindEntry {
    std::string_view name;
    std::string_view code;
    std::string_view text;
};

// Rows must follow the order of ScaleErrorKind: Timeout has value 7 and finds the eighth row,
// SCALE-108. A kind moved in the enum alone would shift the codes without a compile error.
constexpr std::array<KindEntry, 13> kKinds = {{
    {"portNotFound", "SCALE-101", "port bulunamadı"},
    {"permissionDenied", "SCALE-102", "erişim reddedildi"},
    {"portBusy", "SCALE-103", "port meşgul"},
    {"connectionFailed", "SCALE-104", "bağlantı kurulamadı"},
    {"unsupportedDevice", "SCALE-105", "desteklenmeyen cihaz"},
    {"unsupportedProtocol", "SCALE-106", "desteklenmeyen protokol"},
    {"invalidData", "SCALE-107", "geçersiz veri"},
    {"timeout", "SCALE-108", "zaman aşımı"},
    {"deviceDisconnected", "SCALE-109", "cihaz bağlantısı koptu"},
    {"serialConfiguration", "SCALE-110", "seri port ayarı geçersiz"},
    {"parser", "SCALE-111", "ayrıştırma hatası"},
    {"notFound", "SCALE-112", "terazi bulunamadı"},
    {"io", "SCALE-199", ""},
}};

const KindEntry& entry(ScaleErrorKind kind) {
    return kKinds[static_cast<std::size_t>(kind)];
}

}  // namespace

std::string_view kind_name(ScaleErrorKind kind) {
    return entry(kind).name;
}
std::string_view error_code(ScaleErrorKind kind) {
    return entry(kind).code;
}
std::string_view kind_text(ScaleErrorKind kind) {
    return entry(kind).text;
}

std::string ScaleError::display() const {
    const auto& e = entry(kind);
    // Without this branch an Io error would read "[SCALE-199] : detail".
    if (e.text.empty())
        return fmt::format("[{}] {}", e.code, message);
    return fmt::format("[{}] {}: {}", e.code, e.text, message);
}

ScaleError ScaleError::from_transport(const TransportError& error) {
    switch (error.kind) {
        case TransportError::Kind::Disconnected:
            return {ScaleErrorKind::DeviceDisconnected, error.text};
        case TransportError::Kind::Unsupported:
            return {ScaleErrorKind::UnsupportedDevice, error.text};
        case TransportError::Kind::Io:
            // Transport's Io kind says nothing finer, so the Turkish wording decides; a text with
            // neither phrase becomes ConnectionFailed.
            if (error.text.find("erişim reddedildi") != std::string::npos)
                return {ScaleErrorKind::PermissionDenied, error.text};
            if (error.text.find("bulunamadı") != std::string::npos)
                return {ScaleErrorKind::PortNotFound, error.text};
            return {ScaleErrorKind::ConnectionFailed, error.text};
    }
    return {ScaleErrorKind::Io, error.text};
}

void to_json(nlohmann::ordered_json& j, const ScaleError& error) {
    j = nlohmann::ordered_json{
        {"kind", kind_name(error.kind)}, {"code", error.code()}, {"message", error.message}};
}

}  // namespace vost::scale
