/*
 * Pins down the value types of the scale code with tables of inputs and expected results. Readings
 * are held as whole micrograms in a signed 64-bit integer, so the numeric tests concentrate on
 * rounding, on clamping at the ends of that range and on spreads too wide for it. The JSON tests
 * fix the exact key names, key order and error texts. The error tests follow a failure from
 * TransportError through ScaleError to the text and code that are shown.
 */
#include <gtest/gtest.h>

#include <limits>
#include <regex>

#include "scale/error.hpp"
#include "scale/json_read.hpp"
#include "scale/weight/model.hpp"
#include "scale/weight/stability.hpp"

namespace vost::scale {
namespace {

// The ends of the microgram range serve both as extreme inputs and as the results expected when a
// weight does not fit.
constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
constexpr auto kMin = std::numeric_limits<std::int64_t>::min();

// Parsing ignores case and surrounding spaces and takes "lbs" as well as "lb". Anything else, such
// as "gr", a trailing dot or a space inside, gives no unit instead of falling back to a default.
TEST(WeightUnit, LenientParse) {
    const std::pair<std::string_view, std::optional<WeightUnit>> cases[] = {
        {" KG ", WeightUnit::Kilogram},
        {"Lbs", WeightUnit::Pound},
        {"lb", WeightUnit::Pound},
        {"G", WeightUnit::Gram},
        {"mg", WeightUnit::Milligram},
        {"ct", WeightUnit::Carat},
        {"oz", WeightUnit::Ounce},
        {"OZT", WeightUnit::TroyOunce},
        {"dwt", WeightUnit::Pennyweight},
        {"gr", std::nullopt},
        {"lbs.", std::nullopt},
        {"", std::nullopt},
        {"g g", std::nullopt},
    };
    for (const auto& [text, unit] : cases)
        EXPECT_EQ(WeightUnit::parse(text), unit) << text;
}

// JSON is stricter than parse: only the exact lower-case names are read, and the same names are
// written. "G" and "lbs" pass parse but are refused here, as is a value that is not a string.
TEST(WeightUnit, JsonNamesAreExact) {
    for (std::string name : {"g", "kg", "mg", "ct", "oz", "ozt", "dwt", "lb"}) {
        auto unit = WeightUnit::from_json(name);
        ASSERT_TRUE(unit.has_value()) << name;
        EXPECT_EQ(nlohmann::ordered_json(*unit), name);
    }
    for (nlohmann::ordered_json bad :
         {nlohmann::ordered_json("G"), nlohmann::ordered_json("lbs"), nlohmann::ordered_json(1)}) {
        EXPECT_FALSE(WeightUnit::from_json(bad).has_value()) << bad;
    }
    EXPECT_NE(WeightUnit::from_json("G").error().find("unknown variant `G`"), std::string::npos);
}

// The result is mantissa × micrograms per unit ÷ 10^decimals, rounded once at the end with halves
// going away from zero. For 12345 with 3 decimals in grams that is 12345 × 1,000,000 ÷ 1000 =
// 12,345,000.
TEST(Weight, FromDecimalIsExact) {
    struct Case {
        std::int64_t mantissa;
        std::uint8_t decimals;
        WeightUnit unit;
        std::int64_t micrograms;
    };
    // Results outside 64 bits stop at kMax or kMin and do not wrap: 999,999,999,999,999 kg is
    // about 10^24 µg, against a limit near 9.2 × 10^18. At the small end, 1 with 9 decimals in
    // grams is 0.001 µg and becomes 0, while 6 decimals gives exactly 1 µg.
    const Case cases[] = {
        {12345, 3, WeightUnit::Gram, 12'345'000},
        {5, 1, WeightUnit::Ounce, 14'174'762},    // 14,174,761.5625 rounds up
        {-5, 1, WeightUnit::Ounce, -14'174'762},  // half away from zero below zero too
        {1, 0, WeightUnit::TroyOunce, 31'103'477},
        {1, 0, WeightUnit::Pennyweight, 1'555'174},
        {125, 3, WeightUnit::Carat, 25'000},
        {1, 0, WeightUnit::Pound, 453'592'370},
        {1, 3, WeightUnit::Milligram, 1},
        {4, 4, WeightUnit::Milligram, 0},    // 0.4 µg
        {5, 4, WeightUnit::Milligram, 1},    // 0.5 µg
        {-5, 4, WeightUnit::Milligram, -1},  // −0.5 µg
        {999'999'999'999'999, 0, WeightUnit::Kilogram, kMax},
        {-999'999'999'999'999, 0, WeightUnit::Kilogram, kMin},
        {kMax, 0, WeightUnit::Ounce, kMax},
        {kMin, 0, WeightUnit::Ounce, kMin},
        {kMax, 255, WeightUnit::Kilogram, 0},  // 10^255 is beyond any integer type
        {1, 9, WeightUnit::Gram, 0},
        {1, 6, WeightUnit::Gram, 1},
    };
    for (const auto& c : cases) {
        auto w = Weight::from_decimal(c.mantissa, c.decimals, c.unit, true, WeightStatus::Ok, "raw",
                                      "at");
        EXPECT_EQ(w.micrograms, c.micrograms) << c.mantissa << "e-" << int(c.decimals);
        // Decimals and unit stay as the scale gave them, even when the microgram value was rounded
        // or clamped.
        EXPECT_EQ(w.decimals, c.decimals);
        EXPECT_EQ(w.unit, c.unit);
        EXPECT_EQ(w.raw, "raw");
        EXPECT_EQ(w.at, "at");
    }
}

TEST(Weight, JsonForms) {
    auto reading = Weight::from_decimal(12345, 3, WeightUnit::Gram, true, WeightStatus::Ok,
                                        "S S 12.345 g", "2026-01-02T03:04:05.5Z");
    // The page sees the keys in this order.
    EXPECT_EQ(nlohmann::ordered_json(reading).dump(),
              R"({"micrograms":12345000,"decimals":3,"unit":"g","stable":true,"status":"ok",)"
              R"("raw":"S S 12.345 g","at":"2026-01-02T03:04:05.5Z"})");
    // An out-of-range reading has no measured value, so micrograms is 0 and stable is false. Only
    // the status tells it apart from a real zero, which is why readers must look at status first.
    auto overload = Weight::out_of_range(WeightStatus::Overload, WeightUnit::Carat, "OL", "");
    EXPECT_EQ(nlohmann::ordered_json(overload),
              nlohmann::ordered_json::parse(R"({"micrograms":0,"decimals":0,
        "unit":"ct","stable":false,"status":"overload","raw":"OL","at":""})"));
    EXPECT_EQ(nlohmann::ordered_json(
                  Weight::out_of_range(WeightStatus::Underload, WeightUnit::Gram, "", ""))
                  .at("status"),
              "underload");
}

TEST(Weight, TimeStampIsRfc3339Utc) {
    // The fraction is optional, but when present it must end in a digit other than 0: ".5"
    // matches, ".500" and a bare "." do not.
    const std::regex form(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d*[1-9])?Z)");
    // Repeated because the length of the fraction depends on the moment of the call.
    for (int i = 0; i < 20; ++i) {
        auto at = now_rfc3339();
        EXPECT_TRUE(std::regex_match(at, form)) << at;
    }
}

// push reports whether the last `samples` values are all present and their largest minus smallest
// is within the tolerance, limit included. With 3 samples and tolerance 10, the windows 100/110/90
// and 110/90/95 both spread by 20 and fail, while 90/95/100 spreads by exactly 10 and passes.
TEST(StabilityDetector, SlidingWindow) {
    struct Case {
        std::uint64_t samples;
        std::int64_t tolerance;
        std::vector<std::int64_t> pushes;
        std::vector<bool> stable;
    };
    // A sample count of 0 behaves like 1, so each push is stable at once. A negative tolerance is
    // never met, since even equal values spread by 0. The spread from kMin to kMax is 2^64 − 1,
    // which would turn into −1 in signed 64-bit arithmetic and wrongly pass.
    const Case cases[] = {
        // The window must fill first; an outlier keeps it unstable until it leaves the window.
        {5, 2000, {0, 0, 0, 0, 0, 9000, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}},
        {3, 10, {100, 110, 90, 95, 100}, {0, 0, 0, 0, 1}},
        {0, 0, {7, 8}, {1, 1}},
        {1, 0, {kMin, kMax}, {1, 1}},
        {2, -1, {5, 5, 5}, {0, 0, 0}},
        {2, kMax, {kMin, kMax}, {0, false}},  // the spread exceeds every tolerance
        {2, 0, {kMax, kMax}, {0, 1}},
    };
    for (const auto& c : cases) {
        // The detector remembers earlier pushes, so each table row needs a new one.
        StabilityDetector detector(c.samples, c.tolerance);
        for (std::size_t i = 0; i < c.pushes.size(); ++i)
            EXPECT_EQ(detector.push(c.pushes[i]), c.stable[i])
                << "samples " << c.samples << " push " << i;
    }
}

// Both keys are required once a stability object is given; there is no default for half of it.
TEST(StabilityConfig, JsonReading) {
    auto ok = StabilityConfig::from_json(
        nlohmann::ordered_json::parse(R"({"samples":3,"toleranceUg":2000})"));
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(*ok, (StabilityConfig{3, 2000}));
    EXPECT_EQ(nlohmann::ordered_json(*ok),
              nlohmann::ordered_json::parse(R"({"samples":3,"toleranceUg":2000})"));

    // A number of the right type but outside the range is an "invalid value", while a fraction, a
    // string or an array is an "invalid type". 9223372036854775808 is 2^63, one more than an i64
    // can hold.
    const std::pair<std::string_view, std::string_view> bad[] = {
        {R"({"samples":3})", "missing field `toleranceUg`"},
        {R"({"toleranceUg":1})", "missing field `samples`"},
        {R"({"samples":-1,"toleranceUg":1})",
         "invalid value: integer `-1`, expected u64 at `samples`"},
        {R"({"samples":3.5,"toleranceUg":1})",
         "invalid type: floating point, expected u64 at `samples`"},
        {R"({"samples":1,"toleranceUg":9223372036854775808})",
         "invalid value: integer `9223372036854775808`, expected i64 at `toleranceUg`"},
        {R"({"samples":"3","toleranceUg":1})", "invalid type: string, expected u64 at `samples`"},
        {R"([1,2])", "invalid type: array, expected struct StabilityConfig"},
    };
    for (const auto& [text, message] : bad) {
        auto read = StabilityConfig::from_json(nlohmann::ordered_json::parse(text));
        ASSERT_FALSE(read.has_value()) << text;
        EXPECT_EQ(read.error(), message);
    }
    // Repeated keys have to be caught while the text is being parsed, because the finished JSON
    // object holds a key only once. For this reason the check sits in parse_strict and not in
    // from_json.
    auto repeated = json::parse_strict(R"({"samples":3,"toleranceUg":1,"samples":4})");
    ASSERT_FALSE(repeated.has_value());
    EXPECT_EQ(repeated.error(), "duplicate field `samples`");
    // The same key in different objects is no repetition.
    EXPECT_TRUE(json::parse_strict(R"({"a":{"samples":1},"b":{"samples":2}})").has_value());
}

// The display form is the code in brackets, a fixed phrase for the kind, then the message. Io has
// no phrase, so its message follows the code directly. JSON carries the bare message, with kind
// and code as separate keys.
TEST(ScaleError, DisplayJsonAndCodes) {
    EXPECT_EQ((ScaleError{ScaleErrorKind::PortNotFound, "/dev/ttyUSB0"}).display(),
              "[SCALE-101] port bulunamadı: /dev/ttyUSB0");
    EXPECT_EQ((ScaleError{ScaleErrorKind::DeviceDisconnected, "x"}).display(),
              "[SCALE-109] cihaz bağlantısı koptu: x");
    EXPECT_EQ((ScaleError{ScaleErrorKind::Io, "x"}).display(), "[SCALE-199] x");
    EXPECT_EQ(nlohmann::ordered_json(ScaleError{ScaleErrorKind::Io, "x"}).dump(),
              R"({"kind":"io","code":"SCALE-199","message":"x"})");
    EXPECT_EQ(nlohmann::ordered_json(ScaleError{ScaleErrorKind::UnsupportedProtocol, "p"}),
              nlohmann::ordered_json::parse(
                  R"({"kind":"unsupportedProtocol","code":"SCALE-106","message":"p"})"));

    // Names and codes are written out literally so that reordering or renaming the enumerators
    // cannot change them unnoticed. Io stands apart at 199, outside the run from 101 to 112.
    const std::tuple<ScaleErrorKind, std::string_view, std::string_view> kinds[] = {
        {ScaleErrorKind::PortNotFound, "portNotFound", "SCALE-101"},
        {ScaleErrorKind::PermissionDenied, "permissionDenied", "SCALE-102"},
        {ScaleErrorKind::PortBusy, "portBusy", "SCALE-103"},
        {ScaleErrorKind::ConnectionFailed, "connectionFailed", "SCALE-104"},
        {ScaleErrorKind::UnsupportedDevice, "unsupportedDevice", "SCALE-105"},
        {ScaleErrorKind::UnsupportedProtocol, "unsupportedProtocol", "SCALE-106"},
        {ScaleErrorKind::InvalidData, "invalidData", "SCALE-107"},
        {ScaleErrorKind::Timeout, "timeout", "SCALE-108"},
        {ScaleErrorKind::DeviceDisconnected, "deviceDisconnected", "SCALE-109"},
        {ScaleErrorKind::SerialConfiguration, "serialConfiguration", "SCALE-110"},
        {ScaleErrorKind::Parser, "parser", "SCALE-111"},
        {ScaleErrorKind::NotFound, "notFound", "SCALE-112"},
        {ScaleErrorKind::Io, "io", "SCALE-199"},
    };
    for (const auto& [kind, name, code] : kinds) {
        EXPECT_EQ(kind_name(kind), name);
        EXPECT_EQ(error_code(kind), code);
    }
}

// Transport errors made by io() carry only text, so their kind is found from the wording: "erişim
// reddedildi" means permission denied, "aygıt bulunamadı" means port not found, and other text
// becomes a failed connection. Changing those phrases where the errors are raised would change the
// resulting kind.
TEST(ScaleError, FromTransportError) {
    const std::string refused =
        "/dev/ttyUSB0 erişim reddedildi — port başka bir program tarafından açık olabilir";
    struct Case {
        TransportError error;
        ScaleErrorKind kind;
    };
    const Case cases[] = {
        {TransportError::io(refused), ScaleErrorKind::PermissionDenied},
        {TransportError::io("/dev/x açılamadı: Input/output error"),
         ScaleErrorKind::ConnectionFailed},
        {TransportError::io("/dev/x açılamadı: aygıt bulunamadı"), ScaleErrorKind::PortNotFound},
        {TransportError::disconnected("/dev/ttyUSB0"), ScaleErrorKind::DeviceDisconnected},
        {TransportError::unsupported("HID teraziler komut almaz"),
         ScaleErrorKind::UnsupportedDevice},
    };
    for (const auto& c : cases) {
        auto converted = ScaleError::from_transport(c.error);
        EXPECT_EQ(converted.kind, c.kind) << c.error.text;
        // ScaleError adds its own phrase on display. Copying the display form would repeat it, as
        // in "cihaz bağlantısı koptu: cihaz bağlantısı koptu: x".
        EXPECT_EQ(converted.message, c.error.text);  // the text, not its display form
    }
    EXPECT_EQ(ScaleError::from_transport(TransportError::io(refused)).display(),
              "[SCALE-102] erişim reddedildi: " + refused);
    // A TransportError shown by itself has a phrase for its kind but no SCALE code; the code comes
    // only with the conversion.
    EXPECT_EQ(TransportError::disconnected("x").display(), "cihaz bağlantısı koptu: x");
    EXPECT_EQ(TransportError::io("x").display(), "okuma/yazma hatası: x");
    EXPECT_EQ(TransportError::unsupported("x").display(), "desteklenmiyor: x");
}

}  // namespace
}  // namespace vost::scale
