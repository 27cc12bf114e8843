/*
 * Exercises the settings round trip on a real disk: load_settings turns scales.json in a directory
 * into a ScaleSettings value, and save_settings writes it back by way of scales.json.tmp and a
 * rename. Disk tests work inside a TempDir, plant raw bytes with write_text, and compare what is
 * left through read_file and names_in. A failed load changes the disk, since it moves the bad file
 * to another name, so the order of loads, saves and directory listings matters within a test. The
 * last test needs no disk and covers the list operations on the value itself.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "connection_support.hpp"
#include "scale/config/settings.hpp"
#include "support/files.hpp"

namespace vost::scale {
namespace {

namespace fs = std::filesystem;
using testing::LogCapture;
using testing::TempDir;
using vost::testing::read_file;

// Binary mode puts the bytes on disk exactly as given, which the invalid UTF-8 inputs rely on. An
// existing file is replaced, not appended to.
void write_text(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Directory iteration has no defined order, so the names are sorted to make comparisons
// repeatable. Subdirectories are listed by name but not entered.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Builds a serial scale that differs between calls only in id and port. Unit, stability and
// auto_connect are not touched, so they carry the ScaleConfig defaults, and the trailing empty
// transport values stay out of the written JSON until a test fills them.
ScaleConfig serial_scale(std::string id, std::string port) {
    ScaleConfig config;
    config.id = std::move(id);
    config.name = "Tezgah";
    config.transport =
        SerialTransportConfig{std::move(port), {9600, 8, Parity::None, 1}, {}, {}, {}};
    config.protocol = "generic-ascii";
    return config;
}

TEST(ScaleSettingsFile, ReadsWithDefaults) {
    // Leaves out defaultUnit, stability and autoConnect. Equality with serial_scale("a", ...) then
    // shows that absent keys take the same defaults as a newly built ScaleConfig.
    const std::string minimal_serial =
        R"({"scales":[{"id":"a","name":"Tezgah","protocol":"generic-ascii","transport":)"
        R"({"type":"serial","port":"/dev/ttyUSB0","settings":)"
        R"({"baudRate":9600,"dataBits":8,"parity":"none","stopBits":1}}}]})";
    ScaleSettings with_scale;
    with_scale.scales.push_back(serial_scale("a", "/dev/ttyUSB0"));

    ScaleSettings full;
    {
        // The optional values set in this block differ from the defaults (carat for gram, 3/500
        // for 5/2000, 9000 ms for 3000, false for true), so a key that the reader skipped would
        // make the comparison fail.
        ScaleConfig hid;
        hid.id = "h";
        hid.name = "HID";
        // JSON has no hexadecimal numbers, so the text below carries these ids in decimal: 0x0922
        // is 2338 and 0x8003 is 32771.
        hid.transport = HidTransportConfig{"/dev/hidraw3", 0x0922, 0x8003, "SN9"};
        hid.protocol = "hid-pos";
        hid.default_unit = WeightUnit::Carat;
        hid.stability = {3, 500};
        hid.auto_connect = false;
        full.scales.push_back(hid);
        full.active_id = "h";
        full.auto_fill = false;
        full.active_probe = false;
        full.stale_after_ms = 9000;
    }
    // Unknown keys stand both at the top level ("extra") and inside a scale ("color"). Neither may
    // cause an error or disturb the known keys around it.
    const std::string full_text =
        R"({"extra":1,"scales":[{"id":"h","name":"HID","protocol":"hid-pos","defaultUnit":"ct",)"
        R"("stability":{"samples":3,"toleranceUg":500},"autoConnect":false,"color":"red",)"
        R"("transport":{"type":"hid","path":"/dev/hidraw3","vid":2338,"pid":32771,)"
        R"("serialNo":"SN9"}}],"activeId":"h","autoFill":false,"activeProbe":false,)"
        R"("staleAfterMs":9000})";

    // An empty object, with or without whitespace around it, equals the defaults, and an explicit
    // null for activeId reads the same as a missing key.
    const std::pair<std::string, ScaleSettings> cases[] = {
        {"{}", ScaleSettings{}},
        {"  {\n}\n", ScaleSettings{}},
        {minimal_serial, with_scale},
        {full_text, full},
        {R"({"activeId":null,"scales":[]})", ScaleSettings{}},
    };
    for (const auto& [text, expected] : cases) {
        TempDir dir;
        write_text(dir.path() / "scales.json", text);
        auto loaded = load_settings(dir.path());
        ASSERT_TRUE(loaded.has_value()) << text << ": " << loaded.error();
        EXPECT_EQ(*loaded, expected) << text;
    }

    // A directory without scales.json is not an error: the load succeeds and gives the defaults.
    TempDir empty;
    auto missing = load_settings(empty.path());
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(*missing, ScaleSettings{});
    EXPECT_TRUE(fs::is_empty(empty.path()));  // nothing written until the first change
}

// One bad value rejects the whole file. The first input has a valid scale "a" ahead of a broken
// "b", and the load still returns an error instead of a list holding only "a".
TEST(ScaleSettingsFile, RefusesABrokenFileWhole) {
    const std::string good_scale =
        R"({"id":"a","name":"A","protocol":"p","transport":{"type":"serial","port":"/dev/x",)"
        R"("settings":{"baudRate":9600,"dataBits":8,"parity":"none","stopBits":1}}})";
    // The message names the place of the fault with zero-based indexes, so scales[1] is the second
    // scale. 70000 fails because a u16 ends at 65535. In the last input 0xC3 opens a two-byte
    // UTF-8 sequence but 0x28 cannot continue it, and that is reported as unreadable (okunamadı)
    // rather than corrupt (bozuk).
    const std::pair<std::string, std::string> cases[] = {
        {"{\"scales\":[" + good_scale +
             R"(,{"id":"b","name":"B","protocol":"p","transport":{"type":"hid","path":"/x","pid":1}}]})",
         "bozuk: missing field `vid` at `scales[1].transport`"},
        {R"({"scales":[{"name":"A","protocol":"p","transport":{}}]})",
         "bozuk: missing field `id` at `scales[0]`"},
        {R"({"scales":[{"id":"a","name":"A","protocol":"p","transport":{"type":"usb"}}]})",
         "bozuk: unknown variant `usb`, expected `serial` or `hid` at `scales[0].transport.type`"},
        {R"({"scales":[{"id":"a","name":"A","protocol":"p","defaultUnit":"G","transport":)"
         R"({"type":"hid","path":"/x","vid":1,"pid":1}}]})",
         "bozuk: unknown variant `G`"},
        {R"({"scales":[{"id":"a","name":"A","protocol":"p","transport":{"type":"hid","path":"/x",)"
         R"("vid":70000,"pid":1}}]})",
         "bozuk: invalid value: integer `70000`, expected u16 at `scales[0].transport.vid`"},
        {R"({"autoFill":"yes"})", "bozuk: invalid type: string, expected a boolean at `autoFill`"},
        {R"({"autoFill":true,"autoFill":false})", "bozuk: duplicate field `autoFill`"},
        {R"({"scales":{}})", "bozuk: invalid type: object, expected a sequence at `scales`"},
        {"[]", "bozuk: invalid type: array, expected struct ScaleSettings"},
        {R"({"scales":[)", "bozuk: [json.exception.parse_error"},
        {"{\"activeId\":\"\xC3\x28\"}", "okunamadı: stream did not contain valid UTF-8"},
    };
    for (const auto& [text, message] : cases) {
        // A new directory for each input keeps the set-aside copy from one failed load out of the
        // next.
        TempDir dir;
        const auto file = dir.path() / "scales.json";
        write_text(file, text);
        auto loaded = load_settings(dir.path());
        ASSERT_FALSE(loaded.has_value()) << text;
        // rfind with position 0 can match only at the start, so this is a prefix test: the error
        // must open with the full path of the file. The message is then searched for anywhere,
        // because some table entries give only part of it.
        EXPECT_EQ(loaded.error().rfind(file.string() + " ", 0), 0u) << loaded.error();
        EXPECT_NE(loaded.error().find(message), std::string::npos) << loaded.error();
    }
}

// The three scales cover the optional transport keys: serial without them, serial with all of
// them, and HID with ids but no serial number.
TEST(ScaleSettingsFile, WritesKeysInOrderAndOptionalKeysOnlyWhenPresent) {
    ScaleSettings settings;
    auto serial = serial_scale("a", "/dev/ttyUSB0");
    settings.scales.push_back(serial);
    auto adapter = serial_scale("b", "/dev/ttyUSB1");
    // Written in decimal below: 0x0403 becomes 1027 and 0x6001 becomes 24577.
    std::get<SerialTransportConfig>(adapter.transport).vid = 0x0403;
    std::get<SerialTransportConfig>(adapter.transport).pid = 0x6001;
    std::get<SerialTransportConfig>(adapter.transport).serial_no = "FT1";
    adapter.auto_connect = false;
    settings.scales.push_back(adapter);
    ScaleConfig hid;
    hid.id = "h";
    hid.name = "H";
    // An empty serial number must leave the serialNo key out of the file, not write it as null.
    hid.transport = HidTransportConfig{"/dev/hidraw0", 1, 2, std::nullopt};
    hid.protocol = "hid-pos";
    settings.scales.push_back(hid);
    settings.active_id = "a";

    TempDir dir;
    ASSERT_TRUE(save_settings(dir.path(), settings));
    // The comparison is byte for byte, so it fixes key order, two-space indentation and the
    // absence of a final newline. Defaults such as "defaultUnit": "g" are written out although
    // nobody set them.
    const std::string expected = R"({
  "scales": [
    {
      "id": "a",
      "name": "Tezgah",
      "transport": {
        "type": "serial",
        "port": "/dev/ttyUSB0",
        "settings": {
          "baudRate": 9600,
          "dataBits": 8,
          "parity": "none",
          "stopBits": 1
        }
      },
      "protocol": "generic-ascii",
      "defaultUnit": "g",
      "stability": {
        "samples": 5,
        "toleranceUg": 2000
      },
      "autoConnect": true
    },
    {
      "id": "b",
      "name": "Tezgah",
      "transport": {
        "type": "serial",
        "port": "/dev/ttyUSB1",
        "settings": {
          "baudRate": 9600,
          "dataBits": 8,
          "parity": "none",
          "stopBits": 1
        },
        "vid": 1027,
        "pid": 24577,
        "serialNo": "FT1"
      },
      "protocol": "generic-ascii",
      "defaultUnit": "g",
      "stability": {
        "samples": 5,
        "toleranceUg": 2000
      },
      "autoConnect": false
    },
    {
      "id": "h",
      "name": "H",
      "transport": {
        "type": "hid",
        "path": "/dev/hidraw0",
        "vid": 1,
        "pid": 2
      },
      "protocol": "hid-pos",
      "defaultUnit": "g",
      "stability": {
        "samples": 5,
        "toleranceUg": 2000
      },
      "autoConnect": true
    }
  ],
  "activeId": "a",
  "autoFill": true,
  "activeProbe": true,
  "staleAfterMs": 3000
})";
    EXPECT_EQ(read_file(dir.path() / "scales.json"), expected);

    // Reading the file back must give an equal value, which shows that the keys left out return as
    // empty optionals.
    auto loaded = load_settings(dir.path());
    ASSERT_TRUE(loaded.has_value()) << loaded.error();
    EXPECT_EQ(*loaded, settings);

    // Saving again replaces the file; no temporary file stays behind.
    settings.auto_fill = false;
    ASSERT_TRUE(save_settings(dir.path(), settings));
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"scales.json"});
    EXPECT_EQ(load_settings(dir.path())->auto_fill, false);
}

// Loading keeps only what ScaleSettings has a member for, so "theme" is gone from memory before
// the save and cannot be written back.
TEST(ScaleSettingsFile, UnknownKeysAreDroppedByTheNextSave) {
    TempDir dir;
    write_text(dir.path() / "scales.json", R"({"theme":"dark","autoFill":false})");
    auto loaded = load_settings(dir.path());
    ASSERT_TRUE(loaded.has_value());
    ASSERT_TRUE(save_settings(dir.path(), *loaded));
    // An empty scale list is still written as [], while an unset activeId leaves no key at all.
    // The other defaults appear although the input held only autoFill.
    EXPECT_EQ(read_file(dir.path() / "scales.json"),
              "{\n  \"scales\": [],\n  \"autoFill\": false,\n  \"activeProbe\": true,\n"
              "  \"staleAfterMs\": 3000\n}");
}

// The load itself moves the bad file away, before any save. That frees the name scales.json, so a
// later save cannot destroy what the user had.
TEST(ScaleSettingsFile, ACorruptFileIsKeptAsideNotOverwritten) {
    TempDir dir;
    // Must exist before the load, since the warning is logged during it.
    LogCapture log;
    const auto file = dir.path() / "scales.json";
    const std::string broken = R"({"scales":[{"id":"a","name":"Tezgah",)";
    write_text(file, broken);

    auto loaded = load_settings(dir.path());
    ASSERT_FALSE(loaded.has_value());
    EXPECT_NE(loaded.error().find(" bozuk: "), std::string::npos);

    // The bytes are kept under a name of their own, and the log says where.
    auto names = names_in(dir.path());
    ASSERT_EQ(names.size(), 1u);
    // Only the prefix is compared, because the rest of the name differs from run to run.
    EXPECT_EQ(names[0].rfind("scales.json.corrupt-", 0), 0u) << names[0];
    EXPECT_EQ(read_file(dir.path() / names[0]), broken);
    EXPECT_TRUE(log.contains("scale.config warn " + file.string() + " kullanılamadı; " +
                             (dir.path() / names[0]).string() + " olarak saklandı"));

    // The first save writes a new file beside it.
    ScaleSettings fresh;
    fresh.scales.push_back(serial_scale("b", "/dev/ttyUSB3"));
    ASSERT_TRUE(save_settings(dir.path(), fresh));
    // The save must leave the kept copy alone, and the next load must read the new file and not
    // the copy.
    EXPECT_EQ(read_file(dir.path() / names[0]), broken);
    EXPECT_EQ(*load_settings(dir.path()), fresh);

    // A second corrupt file in the same second gets a name of its own.
    write_text(file, "not json");
    ASSERT_FALSE(load_settings(dir.path()).has_value());
    write_text(file, "\xFF");
    ASSERT_FALSE(load_settings(dir.path()).has_value());
    names = names_in(dir.path());
    // Three kept copies and no scales.json, as each failed load moved it away.
    EXPECT_EQ(names.size(), 3u);
    // Comparing contents as a set avoids depending on how the kept names sort. Had one copy
    // replaced another, its text would be missing here.
    std::set<std::string> kept;
    for (const auto& name : names)
        kept.insert(read_file(dir.path() / name));
    EXPECT_EQ(kept, (std::set<std::string>{broken, "not json", "\xFF"}));
}

TEST(ScaleSettingsFile, AFailedSaveLeavesTheFileAsItWas) {
    ScaleSettings before;
    before.scales.push_back(serial_scale("a", "/dev/ttyUSB0"));
    ScaleSettings after = before;
    after.scales.push_back(serial_scale("b", "/dev/ttyUSB1"));

    {
        // The directory cannot be made: a file stands where it should be.
        TempDir dir;
        // A path cannot continue through a regular file, so creating blocked/app fails whatever
        // rights the user running the test has.
        write_text(dir.path() / "blocked", "");
        auto saved = save_settings(dir.path() / "blocked" / "app", after);
        ASSERT_FALSE(saved.has_value());
        EXPECT_EQ(
            saved.error().rfind((dir.path() / "blocked" / "app").string() + " oluşturulamadı: ", 0),
            0u)
            << saved.error();
    }
    {
        // The temporary file cannot be written.
        TempDir dir;
        ASSERT_TRUE(save_settings(dir.path(), before));
        const auto old_text = read_file(dir.path() / "scales.json");
        // A directory under the temporary name makes opening it for writing fail, even for root,
        // where removing write permission would not. Because the new text goes there first,
        // scales.json has not been touched when the error comes back.
        fs::create_directory(dir.path() / "scales.json.tmp");
        auto saved = save_settings(dir.path(), after);
        ASSERT_FALSE(saved.has_value());
        EXPECT_EQ(saved.error(),
                  (dir.path() / "scales.json.tmp").string() + " yazılamadı: Is a directory");
        EXPECT_EQ(read_file(dir.path() / "scales.json"), old_text);
    }
    {
        // The rename fails: the temporary file stays, nothing else changes.
        TempDir dir;
        // A regular file cannot be renamed over a directory, so the write succeeds and only the
        // last step fails.
        fs::create_directories(dir.path() / "scales.json" / "inside");
        auto saved = save_settings(dir.path(), after);
        ASSERT_FALSE(saved.has_value());
        EXPECT_EQ(
            saved.error().rfind((dir.path() / "scales.json.tmp").string() + " taşınamadı: ", 0), 0u)
            << saved.error();
        EXPECT_TRUE(fs::is_directory(dir.path() / "scales.json" / "inside"));
        // The temporary file left behind must hold the complete new settings, so it is parsed and
        // compared as a value.
        EXPECT_EQ(ScaleSettings::from_json(
                      nlohmann::ordered_json::parse(read_file(dir.path() / "scales.json.tmp")))
                      .value(),
                  after);
    }
}

// upsert appends an unknown id and replaces a known one in place. find returns null for an unknown
// id, and remove tells whether anything was removed.
TEST(ScaleSettings, ListOperations) {
    ScaleSettings settings;
    settings.upsert(serial_scale("a", "/dev/a"));
    settings.upsert(serial_scale("b", "/dev/b"));
    settings.upsert(serial_scale("c", "/dev/c"));
    settings.active_id = "b";

    // Replacing keeps the place in the list.
    settings.upsert(serial_scale("b", "/dev/b2"));
    ASSERT_EQ(settings.scales.size(), 3u);
    EXPECT_EQ(settings.scales[1].id, "b");
    EXPECT_EQ(std::get<SerialTransportConfig>(settings.find("b")->transport).port, "/dev/b2");
    EXPECT_EQ(settings.find("zz"), nullptr);

    // The active id changes only when its own scale goes: removing "zz" or "a" leaves "b" active,
    // and removing "b" clears it instead of moving on to "c".
    EXPECT_FALSE(settings.remove("zz"));
    EXPECT_EQ(settings.active_id, "b");
    EXPECT_TRUE(settings.remove("a"));
    EXPECT_EQ(settings.active_id, "b");
    EXPECT_TRUE(settings.remove("b"));
    EXPECT_EQ(settings.active_id, std::nullopt);
    ASSERT_EQ(settings.scales.size(), 1u);
    EXPECT_EQ(settings.scales[0].id, "c");

    // Every entry with the id goes, as a hand-edited file may hold two.
    settings.scales.push_back(serial_scale("c", "/dev/c2"));
    EXPECT_TRUE(settings.remove("c"));
    EXPECT_TRUE(settings.scales.empty());
}

}  // namespace
}  // namespace vost::scale
