#pragma once
// A&D balances: "ST,+00012.345 g" — a two-letter header (ST/QT stable, US moving, OL out of
// range), a comma, a signed number and an optional unit.

#include "scale/protocol/protocol.hpp"

namespace vost::scale {

class AndFormat final : public ScaleProtocol {
  public:
    std::string_view id() const override { return "and"; }
    std::string_view name() const override { return "A&D"; }
    Framing framing() const override { return Framing::line(); }
    ParseOutcome parse_frame(std::span<const std::uint8_t> frame,
                             std::string_view at) const override;
    DetectResult detect(std::span<const std::uint8_t> frame) const override;
    bool supports_tare() const override { return true; }
    std::optional<Bytes> tare_command() const override { return to_bytes("T\r\n"); }
    std::optional<Bytes> probe_command() const override { return to_bytes("Q\r\n"); }
    // While discovering, the command other balances answer too.
    std::optional<Bytes> discovery_probe() const override { return to_bytes("SI\r\n"); }
};

}  // namespace vost::scale
