/*
 * Checks the path of a printer configuration from JSON to typed value to decision and display
 * text. Helpers make a valid JSON object and change one part of it, and read_printer_config turns
 * it into a typed configuration or an error that names the field. Validation and the label
 * functions work on that typed value, so their tests first require the read to succeed. The reader
 * judges presence, type and range, while validation judges content such as blank names or a width
 * that is not a multiple of 8. The last test goes the other way, from a USB device record to JSON.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "printer/commands.hpp"
#include "printer/config.hpp"

using vost::printer::commands::connection_label;
using vost::printer::commands::paper_label;
using vost::printer::commands::validate_print_config;
using vost::printer::config::Json;
using vost::printer::config::read_printer_config;

namespace {

// A configuration as the page sends it, with the key the native side never reads.
Json base_config() {
    // Parsed afresh on each call, so a caller may change the result freely. Unchanged it both
    // reads and validates, and its null customPaper covers the optional case.
    return Json::parse(R"({
        "id": "p1", "name": "Kasa", "codepage": null, "paperPreset": "80mm",
        "connection": {"type": "tcp", "ip": "192.168.1.50", "port": 9100},
        "customPaper": null, "dotWidth": 576, "autoCut": true, "isDefault": false,
        "createdAt": "2025-03-07T14:05:00Z", "feedLines": 3})");
}

// Applies one change to a new base configuration and returns it by value, which lets a table entry
// state just what differs from a valid one.
Json with(std::function<void(Json&)> change) {
    Json json = base_config();
    change(json);
    return json;
}

Json with_connection(const char* connection) {
    return with([&](Json& j) { j["connection"] = Json::parse(connection); });
}

}  // namespace

TEST(PrinterConfigReader, RefusesMalformedConfigurationsNamingTheField) {
    struct Case {
        const char* what;
        Json json;
        const char* error;
    };
    // Errors start with the dotted path of the value, as in "connection.port: ". A missing field
    // is reported under its parent, and without a path at the top level. Limits are tested from
    // just outside where it matters: 65536 is one more than 16 bits hold, and 4294967296 one more
    // than 32 bits hold. 576.0 is refused although it is whole, because JSON stores it as a float.
    // A string that looks like a number or a boolean is not converted.
    const Case cases[] = {
        {"not an object", Json::array(), "config: expected an object, found an array"},
        {"no id", with([](Json& j) { j.erase("id"); }), "missing field \"id\""},
        {"no createdAt although unused", with([](Json& j) { j.erase("createdAt"); }),
         "missing field \"createdAt\""},
        {"no autoCut although unused", with([](Json& j) { j.erase("autoCut"); }),
         "missing field \"autoCut\""},
        {"name null", with([](Json& j) { j["name"] = nullptr; }),
         "name: expected a string, found null"},
        {"autoCut as text", with([](Json& j) { j["autoCut"] = "true"; }),
         "autoCut: expected a boolean, found a string (\"true\")"},
        {"codepage too large", with([](Json& j) { j["codepage"] = 300; }),
         "codepage: expected an unsigned 8-bit integer, found 300"},
        {"codepage negative", with([](Json& j) { j["codepage"] = -1; }),
         "codepage: expected an unsigned 8-bit integer, found -1"},
        {"codepage as text", with([](Json& j) { j["codepage"] = "61"; }),
         "codepage: expected an unsigned 8-bit integer, found a string (\"61\")"},
        {"dotWidth written as a float", with([](Json& j) { j["dotWidth"] = 576.0; }),
         "dotWidth: expected an unsigned 32-bit integer, found 576.0"},
        {"dotWidth negative", with([](Json& j) { j["dotWidth"] = -8; }),
         "dotWidth: expected an unsigned 32-bit integer, found -8"},
        {"dotWidth beyond 32 bits", with([](Json& j) { j["dotWidth"] = 4294967296u; }),
         "dotWidth: expected an unsigned 32-bit integer, found 4294967296"},
        {"paper width with a fraction", with([](Json& j) {
             // The fraction is refused and not rounded, and the message gives the nested path down
             // to paperMm.
             j["customPaper"] = {{"paperMm", 79.5}, {"dpi", 203}};
         }),
         "customPaper.paperMm: expected an unsigned 32-bit integer, found 79.5"},
        {"custom paper without dpi", with([](Json& j) {
             // customPaper may be null, but once it is an object both of its numbers are required.
             j["customPaper"] = {{"paperMm", 80}};
         }),
         "customPaper: missing field \"dpi\""},
        {"custom paper as text", with([](Json& j) { j["customPaper"] = "80mm"; }),
         "customPaper: expected an object, found a string (\"80mm\")"},
        {"unknown preset", with([](Json& j) { j["paperPreset"] = "90mm"; }),
         "paperPreset: unknown variant \"90mm\", expected one of \"58mm\", \"80mm\", "
         "\"80mm_high\", \"72mm\", \"custom\""},
        {"upper-case preset", with([](Json& j) { j["paperPreset"] = "80MM"; }),
         "paperPreset: unknown variant \"80MM\", expected one of \"58mm\", \"80mm\", "
         "\"80mm_high\", \"72mm\", \"custom\""},
        {"no connection", with([](Json& j) { j.erase("connection"); }),
         "missing field \"connection\""},
        {"connection null", with([](Json& j) { j["connection"] = nullptr; }),
         "connection: expected an object, found null"},
        {"connection without type", with_connection(R"({"ip": "10.0.0.5", "port": 9100})"),
         "connection: missing field \"type\""},
        {"type not text", with_connection(R"({"type": 1, "ip": "10.0.0.5", "port": 9100})"),
         "connection.type: expected a string, found 1"},
        {"upper-case kind", with_connection(R"({"type": "BLE", "deviceId": "x"})"),
         "connection.type: unknown variant \"BLE\", expected one of \"usb\", \"serial\", "
         "\"tcp\", \"system\", \"ble\""},
        {"unknown kind", with_connection(R"({"type": "wifi"})"),
         "connection.type: unknown variant \"wifi\", expected one of \"usb\", \"serial\", "
         "\"tcp\", \"system\", \"ble\""},
        {"tcp port out of range", with_connection(R"({"type": "tcp", "ip": "a", "port": 70000})"),
         "connection.port: expected an unsigned 16-bit integer, found 70000"},
        {"tcp port negative", with_connection(R"({"type": "tcp", "ip": "a", "port": -1})"),
         "connection.port: expected an unsigned 16-bit integer, found -1"},
        {"tcp port as text", with_connection(R"({"type": "tcp", "ip": "a", "port": "9100"})"),
         "connection.port: expected an unsigned 16-bit integer, found a string (\"9100\")"},
        {"tcp without ip", with_connection(R"({"type": "tcp", "port": 9100})"),
         "connection: missing field \"ip\""},
        {"usb vendor beyond 16 bits",
         with_connection(R"({"type": "usb", "vendorId": 65536, "productId": 1})"),
         "connection.vendorId: expected an unsigned 16-bit integer, found 65536"},
        {"usb manufacturer not text",
         with_connection(R"({"type": "usb", "vendorId": 1, "productId": 1, "manufacturer": 5})"),
         "connection.manufacturer: expected a string, found 5"},
        {"serial baud with a fraction",
         with_connection(R"({"type": "serial", "port": "/dev/ttyUSB0", "baudRate": 9600.5})"),
         "connection.baudRate: expected an unsigned 32-bit integer, found 9600.5"},
        {"ble without its characteristic",
         with_connection(R"({"type": "ble", "deviceId": "AA", "serviceUuid": "18f0"})"),
         "connection: missing field \"characteristicUuid\""},
        {"system name null", with_connection(R"({"type": "system", "name": null})"),
         "connection.name: expected a string, found null"},
    };
    for (const auto& c : cases) {
        auto config = read_printer_config(c.json);
        // Must be fatal: error() may not be read from a result that holds a value. The name of the
        // case is streamed because the loop gives no other hint which entry failed.
        ASSERT_FALSE(config.has_value()) << c.what;
        EXPECT_EQ(config.error(), c.error) << c.what;
    }
}

TEST(PrinterConfigReader, ReadsEveryFieldAndTreatsNullAsAbsent) {
    auto config = read_printer_config(with([](Json& j) {
        // Zero is a real code page number and must not be mistaken for "not set"; the optional
        // below has to hold 0.
        j["codepage"] = 0;
        j["paperPreset"] = "custom";
        // The surplus key "extra", like "unknown" in the connection, must be ignored, so a page
        // that sends more keys can still be read.
        j["customPaper"] = {{"paperMm", 80}, {"dpi", 203}, {"extra", true}};
        j["connection"] = Json::parse(
            R"({"type": "usb", "vendorId": 1208, "productId": 514, "manufacturer": null,
                "product": "TM-T20", "unknown": [1]})");
    }));
    ASSERT_TRUE(config.has_value()) << config.error();
    EXPECT_EQ(config->id, "p1");
    EXPECT_EQ(config->name, "Kasa");
    EXPECT_EQ(config->codepage, std::optional<std::uint8_t>(0));
    EXPECT_EQ(config->paper_preset, vost::printer::config::PaperPreset::Custom);
    ASSERT_TRUE(config->custom_paper.has_value());
    EXPECT_EQ(config->custom_paper->paper_mm, 80u);
    EXPECT_EQ(config->custom_paper->dpi, 203u);
    EXPECT_EQ(config->dot_width, 576u);
    EXPECT_TRUE(config->auto_cut);
    EXPECT_FALSE(config->is_default);
    EXPECT_EQ(config->created_at, "2025-03-07T14:05:00Z");
    // get_if gives null when the variant holds another kind, so the assertion checks the kind
    // before the fields are read.
    auto* usb = std::get_if<vost::printer::config::UsbConnection>(&config->connection);
    ASSERT_NE(usb, nullptr);
    // The JSON carries decimal ids: 1208 is 0x04B8 and 514 is 0x0202.
    EXPECT_EQ(usb->vendor_id, 0x04B8);
    EXPECT_EQ(usb->product_id, 0x0202);
    // An explicit null reads as absent, while the neighbouring product text is kept.
    EXPECT_FALSE(usb->manufacturer.has_value());
    EXPECT_EQ(usb->product, std::optional<std::string>("TM-T20"));

    // The base already has codepage as null. Erasing the key tests the other form, a key that is
    // not there, and both must give an empty optional.
    auto plain = read_printer_config(with([](Json& j) { j.erase("codepage"); }));
    ASSERT_TRUE(plain.has_value());
    EXPECT_FALSE(plain->codepage.has_value());
    EXPECT_FALSE(plain->custom_paper.has_value());
    EXPECT_EQ(vost::printer::config::connection_kind(plain->connection), "tcp");
}

// Every input here can be read, so a refusal comes from validate_print_config. Only the first
// broken rule is reported, as one fixed text without the offending value.
TEST(PrinterConfigValidation, FirstFailingRuleGivesItsMessage) {
    const char* dot = "Geçersiz dot width: 8'in katı ve sıfırdan büyük olmalı.";
    const char* tcp = "TCP bağlantısı için geçerli IP ve port gerekli.";
    const char* serial = "Seri port boş olamaz.";
    const char* system = "Yazıcı adı boş olamaz.";
    const char* ble = "BLE cihaz kimliği boş olamaz.";
    struct Case {
        const char* what;
        Json json;
        const char* error;  // nullptr: valid
    };
    // The width is captured by value, because the inner function runs inside with() and must not
    // depend on a changing variable.
    auto dot_width = [](unsigned width) { return with([=](Json& j) { j["dotWidth"] = width; }); };
    // A text counts as blank when nothing but white space is in it, including Unicode spaces such
    // as U+00A0, U+3000 and U+2003. One trailing blank after a real port name passes. Some values
    // that look doubtful are accepted on purpose of the rules as shown: USB ids of 0, empty BLE
    // uuids and a host name instead of an address.
    const Case cases[] = {
        {"dot width 0", dot_width(0), dot},
        {"dot width 576", dot_width(576), nullptr},
        {"dot width 384", dot_width(384), nullptr},
        {"dot width 8", dot_width(8), nullptr},
        {"dot width 580", dot_width(580), dot},
        {"dot width is checked before the connection", with([](Json& j) {
             // Both parts are wrong: 12 leaves 4 when divided by 8, and the address is blank with
             // port 0. The expected width message fixes the order of the rules.
             j["dotWidth"] = 12;
             j["connection"] = {{"type", "tcp"}, {"ip", " "}, {"port", 0}};
         }),
         dot},
        {"tcp port 0", with_connection(R"({"type": "tcp", "ip": "192.168.1.50", "port": 0})"), tcp},
        {"tcp ip of blanks", with_connection(R"({"type": "tcp", "ip": "   ", "port": 9100})"), tcp},
        {"tcp ip of Unicode blanks",
         with_connection(R"({"type": "tcp", "ip": "\u00a0\u3000\u2009", "port": 9100})"), tcp},
        {"tcp host name passes (the transport refuses it)",
         with_connection(R"({"type": "tcp", "ip": "printer.local", "port": 9100})"), nullptr},
        {"serial port of white space",
         with_connection(R"({"type": "serial", "port": " \t\n", "baudRate": 9600})"), serial},
        {"serial port with a trailing blank",
         with_connection(R"({"type": "serial", "port": "/dev/ttyUSB0 ", "baudRate": 9600})"),
         nullptr},
        {"usb with ids 0 and 0",
         with_connection(R"({"type": "usb", "vendorId": 0, "productId": 0})"), nullptr},
        {"system name empty", with_connection(R"({"type": "system", "name": ""})"), system},
        {"system name an em space", with_connection(R"({"type": "system", "name": "\u2003"})"),
         system},
        {"system name given", with_connection(R"({"type": "system", "name": "Kasa"})"), nullptr},
        {"ble device id blank",
         with_connection(
             R"({"type": "ble", "deviceId": " ", "serviceUuid": "", "characteristicUuid": ""})"),
         ble},
        {"ble with empty uuids",
         with_connection(
             R"({"type": "ble", "deviceId": "AA", "serviceUuid": "", "characteristicUuid": ""})"),
         nullptr},
    };
    for (const auto& c : cases) {
        auto config = read_printer_config(c.json);
        // The streamed error() is evaluated only if the assertion fails, so it is not called on a
        // result that holds a value.
        ASSERT_TRUE(config.has_value()) << c.what << ": " << config.error();
        auto valid = validate_print_config(*config);
        // A null error marks a valid case. The two branches are kept apart because valid.error()
        // may be read only after a refusal.
        if (c.error) {
            ASSERT_FALSE(valid.has_value()) << c.what;
            EXPECT_EQ(valid.error(), c.error) << c.what;
        } else {
            EXPECT_TRUE(valid.has_value()) << c.what << ": " << valid.error();
        }
    }
}

TEST(PrinterConfigLabels, PaperAndConnectionTexts) {
    struct Case {
        Json json;
        const char* paper;
        const char* connection;
    };
    // USB ids are shown as four upper-case hex digits with leading zeros, so 10 becomes 000A and
    // 65535 becomes FFFF. A product text takes the place of the ids even when it is empty, since
    // being present is what counts. A BLE device name replaces the device id in the same way. The
    // TCP address keeps its blanks and commas, because labels show the input and do not correct
    // it.
    const Case cases[] = {
        {base_config(), "80mm Standart", "192.168.1.50:9100"},
        {with([](Json& j) { j["paperPreset"] = "58mm"; }), "58mm Standart", "192.168.1.50:9100"},
        {with([](Json& j) { j["paperPreset"] = "80mm_high"; }), "80mm Yüksek Çözünürlük",
         "192.168.1.50:9100"},
        {with([](Json& j) { j["paperPreset"] = "72mm"; }), "72mm", "192.168.1.50:9100"},
        {with([](Json& j) { j["paperPreset"] = "custom"; }), "Özel", "192.168.1.50:9100"},
        {with([](Json& j) {
             // With a size given, the custom preset shows its numbers; without one it falls back
             // to the plain word, as in the case before.
             j["paperPreset"] = "custom";
             j["customPaper"] = {{"paperMm", 80}, {"dpi", 203}};
         }),
         "80mm @ 203 DPI", "192.168.1.50:9100"},
        // A custom size given with another preset is not shown.
        {with([](Json& j) {
             // Here the preset is still "80mm", so the label must follow the preset and ignore the
             // size 60 at 180.
             j["customPaper"] = {{"paperMm", 60}, {"dpi", 180}};
         }),
         "80mm Standart", "192.168.1.50:9100"},
        {with_connection(R"({"type": "tcp", "ip": " 192,168,1,50 ", "port": 9100})"),
         "80mm Standart", " 192,168,1,50 :9100"},
        {with_connection(R"({"type": "usb", "vendorId": 1208, "productId": 514})"), "80mm Standart",
         "USB 04B8:0202"},
        {with_connection(R"({"type": "usb", "vendorId": 10, "productId": 65535})"), "80mm Standart",
         "USB 000A:FFFF"},
        {with_connection(R"({"type": "usb", "vendorId": 1208, "productId": 514, "product": ""})"),
         "80mm Standart", ""},
        {with_connection(
             R"({"type": "usb", "vendorId": 1208, "productId": 514, "product": "TM-T20II"})"),
         "80mm Standart", "TM-T20II"},
        {with_connection(R"({"type": "serial", "port": "/dev/ttyUSB0", "baudRate": 19200})"),
         "80mm Standart", "/dev/ttyUSB0 @ 19200 baud"},
        {with_connection(R"({"type": "system", "name": "Kasa"})"), "80mm Standart",
         "Windows Print Spooler (Kasa)"},
        {with_connection(R"({"type": "ble", "deviceId": "AA:BB", "serviceUuid": "18f0",
                             "characteristicUuid": "2af1"})"),
         "80mm Standart", "Bluetooth (AA:BB)"},
        {with_connection(R"({"type": "ble", "deviceId": "AA:BB", "deviceName": "Yazıcı",
                             "serviceUuid": "18f0", "characteristicUuid": "2af1"})"),
         "80mm Standart", "Yazıcı"},
    };
    for (const auto& c : cases) {
        // The labels are built without calling validate_print_config, so a configuration needs
        // only to be readable to be shown.
        auto config = read_printer_config(c.json);
        ASSERT_TRUE(config.has_value()) << config.error();
        EXPECT_EQ(paper_label(*config), c.paper) << c.json.dump();
        EXPECT_EQ(connection_label(*config), c.connection) << c.json.dump();
    }
}

TEST(UsbDeviceRecord, LeavesAbsentTextsOut) {
    // The three empty optionals must leave no keys behind, not even null ones. The ids come out as
    // decimal numbers: 0x04B8 is 1208.
    vost::printer::config::UsbDevice bare{0x04B8, 0x0202, {}, {}, {}};
    EXPECT_EQ(Json(bare), Json::parse(R"({"vendorId": 1208, "productId": 514})"));
    // An empty product is present and is therefore written as "", unlike an absent one. 0x0519 is
    // 5 * 256 + 25 = 1305.
    vost::printer::config::UsbDevice full{0x0519, 1, "Star", "", "SN1"};
    EXPECT_EQ(Json(full), Json::parse(R"({"vendorId": 1305, "productId": 1, "manufacturer": "Star",
                                          "product": "", "serial": "SN1"})"));
}
