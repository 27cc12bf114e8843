#pragma once
// USB point-of-sale scales (HID usage page 0x8D): a six-byte input report — report id 3, status,
// unit code, signed exponent and a little-endian 16-bit weight. The scales take no commands.

#include "scale/protocol/protocol.hpp"

namespace vost::scale {

class HidPos final : public ScaleProtocol {
  public:
    static constexpr std::size_t kReportSize = 6;

    std::string_view id() const override { return "hid-pos"; }
    std::string_view name() const override { return "USB HID Scale"; }
    Framing framing() const override { return Framing::fixed_len(kReportSize); }
    ParseOutcome parse_frame(std::span<const std::uint8_t> frame,
                             std::string_view at) const override;
    DetectResult detect(std::span<const std::uint8_t> frame) const override;
    bool supports_tare() const override { return false; }
    std::optional<Bytes> tare_command() const override { return std::nullopt; }
    std::optional<Bytes> probe_command() const override { return std::nullopt; }
};

}  // namespace vost::scale
