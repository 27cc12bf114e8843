// parse_decimal and the exact conversion to micrograms in every unit.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "scale/protocol/generic_ascii.hpp"
#include "scale/weight/model.hpp"

using namespace vost::scale;

// Parses the input as a decimal, checks the limits of an accepted one, then converts it in each
// unit and compares signs. Rejected text ends the run early.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto decimal = parse_decimal(text);
    if (!decimal)
        return 0;
    if (decimal->decimals > 15)
        std::abort();
    // At most 15 digits on either side of zero.
    if (decimal->mantissa > 999'999'999'999'999 || decimal->mantissa < -999'999'999'999'999)
        std::abort();
    if (decimal->decimals > 0 && !decimal->had_separator)
        std::abort();
    // Steps through the units as integers, so their enumerators must stay consecutive from Gram to
    // Pound.
    for (int u = WeightUnit::Gram; u <= WeightUnit::Pound; ++u) {
        auto weight = Weight::from_decimal(decimal->mantissa, decimal->decimals,
                                           static_cast<WeightUnit::Value>(u), false,
                                           WeightStatus::Ok, "", "");
        // The sign survives the conversion (or the value rounds to zero).
        if (decimal->mantissa > 0 && weight.micrograms < 0)
            std::abort();
        // A flipped sign would point to overflow; zero passes, as tiny values may round to it.
        if (decimal->mantissa < 0 && weight.micrograms > 0)
            std::abort();
    }
    return 0;
}
