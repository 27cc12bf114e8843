/*
 * Checks how JSON definitions become working protocols, and how the registry orders and replaces
 * them. The first tests turn JSON text into a DefinedProtocol, then feed it byte lines and compare
 * the complete parse or detect result, or the exact refusal message. The registry tests add
 * definitions one after another to the built-in list and compare the id order after most steps.
 * The last tests load definitions from a temporary directory that the fixture creates and removes,
 * so they touch the real file system.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "scale/protocol/definition.hpp"
#include "scale/protocol/generic_ascii.hpp"
#include "scale/protocol/registry.hpp"

namespace vost::scale {
namespace {

namespace fs = std::filesystem;

// Returns a view that doesn't own its bytes, so the string must outlive it. Passing a literal
// still works inside a call, because the temporary string lives until the end of the full
// expression.
std::span<const std::uint8_t> bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The value group accepts any run of digits and dots, and the unit group any lowercase word, so a
// match alone doesn't make a reading. Value and unit are checked again after the match.
const std::string kStablePattern =
    R"j({"id":"lab","name":"Lab","parser":{"pattern":"^(?P<stable>ST|US),(?P<value>[+-]?[0-9.]+) *(?P<unit>[a-z]+)?$","stableValue":"ST"}})j";

TEST(DefinedProtocol, ReadsWithItsOwnGroups) {
    auto protocol = DefinedProtocol::from_json(kStablePattern);
    // The message calls error(), which is valid only without a value; the macro evaluates it just
    // on failure. ASSERT also leaves the test before the dereferences below could reach an empty
    // result.
    ASSERT_TRUE(protocol.has_value()) << protocol.error().display();
    // The JSON gives neither framing nor tare, so these are the defaults: line framing and no tare
    // support.
    EXPECT_EQ(protocol->framing(), Framing::line());
    EXPECT_FALSE(protocol->supports_tare());

    // Weights are in micrograms with the decimals as sent: 12.50 g is 12'500'000 with 2 decimals,
    // and -1.5 kg is -1'500'000'000 with 1. The stored text is trimmed, which is also why a line
    // with leading blanks gets past the ^ anchor. Without a unit, "ST,3" falls back to grams. The
    // last true in each Reading goes with a definition that has a stableValue.
    const std::pair<std::string, ParseOutcome> cases[] = {
        {"ST,+12.50 g", Reading{Weight{12'500'000, 2, WeightUnit::Gram, true, WeightStatus::Ok,
                                       "ST,+12.50 g", "T"},
                                true}},
        {"  US,-1.5 kg \r", Reading{Weight{-1'500'000'000, 1, WeightUnit::Kilogram, false,
                                           WeightStatus::Ok, "US,-1.5 kg", "T"},
                                    true}},
        {"ST,3",
         Reading{Weight{3'000'000, 0, WeightUnit::Gram, true, WeightStatus::Ok, "ST,3", "T"},
                 true}},
        {"ST,1.0 furlong", NotAFrame{}},  // a unit the scale names must be known
        {"ST,1.2.3 g", NotAFrame{}},      // the value must be a decimal
        {"XX,1.0 g", NotAFrame{}},
        {"ST,1.0 g\xB0", NotAFrame{}},  // Latin-1 degree sign
        {"   ", NotAFrame{}},
    };
    for (const auto& [line, outcome] : cases)
        EXPECT_EQ(protocol->parse_frame(bytes(line), "T"), outcome) << line;

    // detect takes no timestamp, so the weight it returns has an empty one. Its unit flag reports
    // a unit present in the line: "ST,1.0" leaves it false, although parse_frame would fill in
    // grams.
    auto detected = protocol->detect(bytes("ST,1.0 g"));
    EXPECT_TRUE(detected.recognized && detected.valid_format && detected.unit);
    EXPECT_EQ(detected.weight->at, "");
    EXPECT_FALSE(protocol->detect(bytes("ST,1.0")).unit);
    EXPECT_EQ(protocol->detect(bytes("junk")), DetectResult{});
}

TEST(DefinedProtocol, WithoutStableValueTheDetectorDecides) {
    // The j delimiter is needed because the pattern ends in )" which would close a plain raw
    // string early.
    auto protocol = DefinedProtocol::from_json(
        R"j({"id":"lab","name":"Lab","parser":{"pattern":"(?P<stable>ST|US),(?P<value>[0-9.]+)"}})j");
    ASSERT_TRUE(protocol.has_value());
    // ST is captured, but there is no stableValue to compare it with, so the weight isn't marked
    // stable and the Reading's second field turns false too.
    EXPECT_EQ(protocol->parse_frame(bytes("ST,12.50"), ""),
              (ParseOutcome{Reading{
                  Weight{12'500'000, 2, WeightUnit::Gram, false, WeightStatus::Ok, "ST,12.50", ""},
                  false}}));
}

TEST(DefinedProtocol, OverloadUnderloadUnitsAndCommands) {
    // Covers the optional keys together. The two keys the parser doesn't know, unknownKey and
    // extra, must not cause a refusal.
    auto protocol = DefinedProtocol::from_json(R"j({
        "id": "k", "name": "K", "framing": {"type": "stxEtx"},
        "serial": {"baudRate": 4800, "dataBits": 7, "stopBits": 1},
        "knownDevices": [{"vid": "0403", "pid": "6001"}],
        "tare": "T\r\n", "probe": "",
        "unknownKey": [1, 2, 3],
        "parser": {"pattern": "N (?P<value>[0-9.]+)", "overloadPattern": "^O-L$",
                   "underloadPattern": "(?i)under", "defaultUnit": "ct", "extra": true}})j");
    ASSERT_TRUE(protocol.has_value()) << protocol.error().display();
    EXPECT_EQ(protocol->framing(), Framing::stx_etx());
    // The JSON leaves parity out, so "none" here is the default.
    EXPECT_EQ(protocol->definition().serial, (SerialDefaults{4800, 7, "none", 1}));
    EXPECT_EQ(protocol->definition().known_devices, (std::vector<KnownDevice>{{"0403", "6001"}}));
    EXPECT_TRUE(protocol->supports_tare());
    // Inside the raw string \r\n is still a JSON escape; decoding the JSON turns it into the two
    // control bytes.
    EXPECT_EQ(protocol->tare_command(), to_bytes("T\r\n"));
    EXPECT_EQ(protocol->probe_command(), Bytes{});
    EXPECT_EQ(protocol->discovery_probe(), Bytes{});

    // An out-of-range line carries no number or unit, so the weight takes its unit from
    // defaultUnit.
    EXPECT_EQ(
        protocol->parse_frame(bytes("O-L"), "at"),
        (ParseOutcome{Reading{
            Weight::out_of_range(WeightStatus::Overload, WeightUnit::Carat, "O-L", "at"), false}}));
    // This pattern has no anchors and ignores case, so UNDER matches in the middle of the line,
    // whereas the overload pattern needs the whole line to be O-L.
    EXPECT_EQ(protocol->parse_frame(bytes("x UNDER x"), "at"),
              (ParseOutcome{Reading{Weight::out_of_range(WeightStatus::Underload, WeightUnit::Carat,
                                                         "x UNDER x", "at"),
                                    false}}));
    // One carat is 200 mg, so 1.25 ct is 1.25 * 200'000 = 250'000 micrograms.
    EXPECT_EQ(protocol->parse_frame(bytes("N 1.25"), "at"),
              (ParseOutcome{Reading{
                  Weight{250'000, 2, WeightUnit::Carat, false, WeightStatus::Ok, "N 1.25", "at"},
                  false}}));
    // For detection, an overload line proves the protocol but not the weight format, and the
    // default unit doesn't count as a unit seen.
    auto overload = protocol->detect(bytes("O-L"));
    EXPECT_TRUE(overload.recognized);
    EXPECT_FALSE(overload.valid_format);
    EXPECT_FALSE(overload.unit);
}

TEST(DefinedProtocol, BrokenDefinitionsAreRefusedWithTheirReason) {
    // The group takes 14 characters once JSON has decoded the double backslash, so 499 letters
    // bring the pattern to 513, one over the limit.
    const std::string long_pattern = "(?P<value>\\\\d+)" + std::string(513 - 14, 'a');
    // Messages are compared word for word, including the path to the faulty field. The numeric
    // cases sit outside their types: 300 exceeds u8, 4294967296 is 2^32, one above the largest
    // u32. 18446744073709551616 is 2^64, which the JSON library can hold only as a floating point
    // number, hence that wording for an integer. A repeated key is refused instead of the last one
    // winning.
    const std::pair<std::string, std::string> cases[] = {
        {R"j({"id":"x","name":"X"})j", "tanım dosyası okunamadı: missing field `parser`"},
        {R"j({"id":"x","name":"X","parser":{}})j",
         "tanım dosyası okunamadı: missing field `pattern` at `parser`"},
        {R"j({"id":"x","parser":{"pattern":"(?P<value>1)"}})j",
         "tanım dosyası okunamadı: missing field `name`"},
        {R"j({"id":"   ","name":"X","parser":{"pattern":"(?P<value>1)"}})j", "tanım kimliği boş"},
        {R"j({"id":"","name":"X","parser":{"pattern":"(?P<value>1)"}})j", "tanım kimliği boş"},
        {R"j({"id":"x","name":"X","parser":{"pattern":")j" + long_pattern + R"j("}})j",
         "regex deseni çok uzun (en fazla 512 karakter)"},
        {R"j({"id":"x","name":"X","parser":{"pattern":"(?P<weight>\\d+)"}})j",
         "regex deseninde `value` adlı grup yok"},
        {R"j({"id":"x","name":"X","parser":{"pattern":"(?P<value>\\d+"}})j",
         "regex deseni geçersiz: missing ): (?P<value>\\d+"},
        {R"j({"id":"x","name":"X","parser":{"pattern":"(?P<value>1)","overloadPattern":"[z-a]"}})j",
         "regex deseni geçersiz: invalid character class range: z-a"},
        {R"j({"id":"x","name":"X","parser":{"pattern":"(?P<value>1)","underloadPattern":"(?P<x>"}})j",
         "regex deseni geçersiz: missing ): (?P<x>"},
        {R"j({"id":"x","name":"X","parser":{"pattern":"(?P<value>1)","defaultUnit":"G"}})j",
         "tanım dosyası okunamadı: unknown variant `G`, expected one of `g`, `kg`, `mg`, `ct`, "
         "`oz`, `ozt`, `dwt`, `lb` at `parser.defaultUnit`"},
        {R"j({"id":"x","name":"X","serial":{"baudRate":9600,"dataBits":300,"stopBits":1},"parser":{"pattern":"(?P<value>1)"}})j",
         "tanım dosyası okunamadı: invalid value: integer `300`, expected u8 at `serial.dataBits`"},
        {R"j({"id":"x","name":"X","serial":{"baudRate":4294967296,"dataBits":8,"stopBits":1},"parser":{"pattern":"(?P<value>1)"}})j",
         "tanım dosyası okunamadı: invalid value: integer `4294967296`, expected u32 at "
         "`serial.baudRate`"},
        {R"j({"id":"x","name":"X","serial":{"baudRate":-9600,"dataBits":8,"stopBits":1},"parser":{"pattern":"(?P<value>1)"}})j",
         "tanım dosyası okunamadı: invalid value: integer `-9600`, expected u32 at "
         "`serial.baudRate`"},
        {R"j({"id":"x","name":"X","serial":{"baudRate":9600.5,"dataBits":8,"stopBits":1},"parser":{"pattern":"(?P<value>1)"}})j",
         "tanım dosyası okunamadı: invalid type: floating point, expected u32 at "
         "`serial.baudRate`"},
        {R"j({"id":"x","name":"X","serial":{"baudRate":9600,"dataBits":8},"parser":{"pattern":"(?P<value>1)"}})j",
         "tanım dosyası okunamadı: missing field `stopBits` at `serial`"},
        {R"j({"id":"x","name":"X","framing":{"type":"fixedLen","len":18446744073709551616},"parser":{"pattern":"(?P<value>1)"}})j",
         "tanım dosyası okunamadı: invalid type: floating point, expected u64 at `framing.len`"},
        {R"j({"id":"x","name":"X","knownDevices":{"vid":"1"},"parser":{"pattern":"(?P<value>1)"}})j",
         "tanım dosyası okunamadı: invalid type: object, expected a sequence at `knownDevices`"},
        {R"j({"id":"x","name":"X","knownDevices":[{"vid":"1"}],"parser":{"pattern":"(?P<value>1)"}})j",
         "tanım dosyası okunamadı: missing field `pid` at `knownDevices[0]`"},
        {R"j({"id":"x","name":"X","framing":null,"parser":{"pattern":"(?P<value>1)"}})j",
         "tanım dosyası okunamadı: invalid type: null, expected struct Framing at `framing`"},
        {R"j({"id":"x","name":"X","tare":5,"parser":{"pattern":"(?P<value>1)"}})j",
         "tanım dosyası okunamadı: invalid type: number, expected a string at `tare`"},
        {R"j({"id":"x","id":"y","name":"X","parser":{"pattern":"(?P<value>1)"}})j",
         "tanım dosyası okunamadı: duplicate field `id`"},
        {R"j([])j",
         "tanım dosyası okunamadı: invalid type: array, expected struct ProtocolDefinition"},
    };
    for (const auto& [text, message] : cases) {
        auto protocol = DefinedProtocol::from_json(text);
        // Stops at the first definition wrongly accepted, since error() may not be called on a
        // result that holds a value.
        ASSERT_FALSE(protocol.has_value()) << text;
        EXPECT_EQ(protocol.error().display(), message) << text;
    }
    auto syntax = DefinedProtocol::from_json("{\"id\": ");
    ASSERT_FALSE(syntax.has_value());
    // The rest of this message is the JSON library's own text, so just the prefix is compared.
    EXPECT_TRUE(syntax.error().display().starts_with(
        "tanım dosyası okunamadı: [json.exception.parse_error"))
        << syntax.error().display();
}

TEST(DefinedProtocol, CompiledSizeIsBounded) {
    // Small to write, large once compiled: refused by the 1 MiB budget, fine with the default.
    const std::string pattern = R"j((?P<value>\d+)(?:\pL{200}))j";
    // The same pattern as above, with backslashes doubled once for JSON and again for the C++
    // literal.
    auto refused =
        DefinedProtocol::from_json(R"j({"id":"x","name":"X","parser":{"pattern":")j" +
                                   std::string("(?P<value>\\\\d+)(?:\\\\pL{200})") + R"j("}})j");
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, DefinitionError::Kind::PatternInvalid);
    EXPECT_EQ(refused.error().display(),
              "regex deseni geçersiz: pattern too large - compile failed");
    // Compiling the identical pattern directly succeeds, which shows that the refusal came from
    // the size budget and not from its syntax.
    EXPECT_TRUE(Regex::compile(pattern).has_value());
}

// Copies the ids in iteration order, so a list taken earlier is unaffected by later changes to the
// registry.
std::vector<std::string> ids(const ProtocolRegistry& registry) {
    std::vector<std::string> out;
    for (const auto& p : registry)
        out.emplace_back(p->id());
    return out;
}

// The built-in ids, with `defined` where definitions stand: before the generic parser.
std::vector<std::string> builtins_with(std::vector<std::string> defined,
                                       std::vector<std::string> before = {"mt-sics", "radwag",
                                                                          "and", "vibra", "ohaus",
                                                                          "precisa", "hid-pos"}) {
    // Both vectors are passed by value, so this extends a private copy. For {"a", "b"} the result
    // ends in "hid-pos", "a", "b", "generic-ascii".
    before.insert(before.end(), defined.begin(), defined.end());
    before.emplace_back("generic-ascii");
    return before;
}

// Builds a minimal accepted definition: id, name and a pattern with a value group. Both arguments
// are pasted in unescaped, so they must not contain quotes or backslashes.
std::string definition(const std::string& id, const std::string& name) {
    return R"j({"id":")j" + id + R"j(","name":")j" + name +
           R"j(","parser":{"pattern":"(?P<value>\\d+)"}})j";
}

// The steps share one registry and build on each other; moving or removing one changes the lists
// expected after it.
TEST(ProtocolRegistry, DefinitionsStandBeforeTheGenericParser) {
    auto registry = ProtocolRegistry::builtin();
    ASSERT_TRUE(registry.get("generic-ascii"));
    EXPECT_FALSE(registry.get("nope"));
    ASSERT_TRUE(registry.add_definition(definition("a", "A")));
    ASSERT_TRUE(registry.add_definition(definition("b", "B")));
    EXPECT_EQ(ids(registry), builtins_with({"a", "b"}));
    // Same id again: the later one replaces it and moves to the end of the definitions.
    ASSERT_TRUE(registry.add_definition(definition("a", "A2")));
    EXPECT_EQ(ids(registry), builtins_with({"b", "a"}));
    EXPECT_EQ(registry.get("a")->name(), "A2");
    // An id is kept untrimmed.
    ASSERT_TRUE(registry.add_definition(definition(" a ", "Spaced")));
    EXPECT_EQ(registry.get(" a ")->name(), "Spaced");
    // A definition of the generic id replaces the generic parser and goes last.
    ASSERT_TRUE(registry.add_definition(definition("generic-ascii", "Mine")));
    // "a" and " a " stand side by side as separate entries, and the replaced generic parser still
    // comes after all of the definitions.
    EXPECT_EQ(ids(registry), builtins_with({"b", "a", " a "}));
    EXPECT_EQ(registry.get("generic-ascii")->name(), "Mine");
    // A refused definition leaves everything as it was.
    EXPECT_FALSE(registry.add_definition(R"j({"id":"b","name":"broken"})j"));
    // The refused text reuses the id "b" but lacks a parser. The old entry surviving shows that
    // validation comes before replacement.
    EXPECT_EQ(registry.get("b")->name(), "B");
    // A definition that reuses a built-in id takes the built-in's place in the list.
    ASSERT_TRUE(registry.add_definition(definition("radwag", "Own Radwag")));
    // The built-in radwag is gone from second place, and its replacement stands after " a ", at
    // the end of the definitions.
    EXPECT_EQ(ids(registry),
              builtins_with({"b", "a", " a ", "radwag"},
                            {"mt-sics", "and", "vibra", "ohaus", "precisa", "hid-pos"}));
    EXPECT_EQ(registry.get("radwag")->name(), "Own Radwag");
    const auto infos = registry.infos();
    // Six built-ins are left in front, at indexes 0 to 5, so index 6 is the first definition.
    EXPECT_EQ(infos[6], (ProtocolInfo{"b", "B", false}));
    // ordered_json compares objects in key order, so this fixes the order of the fields as well as
    // their values.
    EXPECT_EQ(nlohmann::ordered_json(infos[6]),
              nlohmann::ordered_json::parse(R"j({"id":"b","name":"B","supportsTare":false})j"));
}

class DefinitionsDir : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and test name keep test processes running at the same time out of each
        // other's directory.
        dir_ = fs::temp_directory_path() /
               ("vost-defs-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an aborted run with the same process id may have left, since TearDown would
        // not have run then.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    void write(const std::string& name, const std::string& text) {
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before a test loads it.
        std::ofstream(dir_ / name) << text;
    }
    fs::path dir_;
};

// a.json and b.json share an id, so the name that survives reveals the load order. The other
// entries test the filter: notes.txt and A.JSON are passed over without a problem report, while a
// directory whose name ends in .json is reported.
TEST_F(DefinitionsDir, LoadsJsonFilesInPathOrderAndSkipsBadOnes) {
    write("b.json", definition("same", "from b"));
    write("a.json", definition("same", "from a"));
    write("c.json", definition("c", "C"));
    write("notes.txt", definition("txt", "T"));
    write("A.JSON", definition("upper", "U"));
    write("0-broken.json", R"j({"id":"x","name":"X"})j");
    write("1-bad-regex.json", R"j({"id":"x","name":"X","parser":{"pattern":"(?P<value>"}})j");
    fs::create_directory(dir_ / "dir.json");

    auto registry = ProtocolRegistry::builtin();
    auto problems = registry.load_definitions_dir(dir_);
    // a.json loads first, b.json replaces it under the same id, then c.json follows. The broken
    // files sort ahead of these and don't stop the loading.
    EXPECT_EQ(ids(registry), builtins_with({"same", "c"}));
    EXPECT_EQ(registry.get("same")->name(), "from b");
    // Must be an ASSERT, because the lines below index into the vector. Problems come in path
    // order, each starting with the full path.
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_EQ(problems[0], (dir_ / "0-broken.json").string() +
                               ": tanım dosyası okunamadı: missing field `parser`");
    EXPECT_EQ(problems[1], (dir_ / "1-bad-regex.json").string() +
                               ": regex deseni geçersiz: missing ): (?P<value>");
    EXPECT_EQ(problems[2], (dir_ / "dir.json").string() + ": Is a directory");
}

TEST_F(DefinitionsDir, MissingDirectoryIsNoProblem) {
    auto registry = ProtocolRegistry::builtin();
    // An absent directory yields an empty problem list and leaves the built-ins untouched;
    // build_registry_from ends with the same ids.
    EXPECT_TRUE(registry.load_definitions_dir(dir_ / "absent").empty());
    EXPECT_EQ(ids(registry), builtins_with({}));
    auto built = build_registry_from(dir_ / "absent");
    EXPECT_EQ(ids(built), ids(registry));
}

}  // namespace
}  // namespace vost::scale
