#pragma once
// Precisa balances: "   +   12.345 g" — three blanks, a sign column, the number and, once the
// weight has settled, its unit.

#include "scale/protocol/protocol.hpp"

namespace vost::scale {

class Precisa final : public ScaleProtocol {
  public:
    explicit Precisa(WeightUnit default_unit = WeightUnit::Gram) : default_unit_(default_unit) {}

    std::string_view id() const override { return "precisa"; }
    std::string_view name() const override { return "Precisa"; }
    Framing framing() const override { return Framing::line(); }
    ParseOutcome parse_frame(std::span<const std::uint8_t> frame,
                             std::string_view at) const override;
    DetectResult detect(std::span<const std::uint8_t> frame) const override;
    bool supports_tare() const override { return true; }
    std::optional<Bytes> tare_command() const override { return to_bytes("T\r\n"); }
    std::optional<Bytes> probe_command() const override { return to_bytes("PRT\r\n"); }

    WeightUnit default_unit() const { return default_unit_; }

  private:
    WeightUnit default_unit_;
};

}  // namespace vost::scale
