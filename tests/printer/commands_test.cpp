// The printing commands through the host's command table, into printers on loopback.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <vector>

#include "dispatch.hpp"
#include "loopback_hosts.hpp"
#include "printer/base64.hpp"
#include "printer/commands.hpp"
#include "printer/loopback_printer.hpp"
#include "support/files.hpp"

namespace fs = std::filesystem;
using vost::platform::Json;
using vost::testing::Answer;
using vost::testing::LoopbackHosts;
using vost::testing::RecordingPrinter;

namespace {

// The nested braces become JSON objects because each list holds pairs that start with a string.
// The result has to read and validate as it stands, so that a test which changes one value fails
// for that value alone: dotWidth 576 is 72 * 8 and the address is not blank. The null codepage
// leaves the choice of code page to the native side.
Json tcp_config(std::uint16_t port, std::string ip = "127.0.0.1") {
    return {{"id", "p1"},
            {"name", "Kasa Yazıcısı"},
            {"connection", {{"type", "tcp"}, {"ip", ip}, {"port", port}}},
            {"codepage", nullptr},
            {"paperPreset", "80mm"},
            {"dotWidth", 576},
            {"autoCut", true},
            {"isDefault", true},
            {"createdAt", "2025-03-07T14:05:00Z"},
            {"feedLines", 3}};
}

using vost::testing::read_file;

// A listener that nobody is expected to reach.
class UntouchedPrinter {
  public:
    // The socket listens but accept is not called on it. The kernel still completes a handshake,
    // so a stray connect succeeds and waits in the queue, where was_connected can see it later.
    UntouchedPrinter() : fd_(vost::testing::loopback_listener(4)) {}
    ~UntouchedPrinter() { ::close(fd_); }
    std::uint16_t port() const { return vost::testing::local_port(fd_); }
    // A listening socket polls as readable once a connection is pending, so no accept is needed.
    // The 100 ms wait gives a late connect time to show up, and the untouched case costs that full
    // wait.
    bool was_connected() const {
        pollfd pfd{fd_, POLLIN, 0};
        return ::poll(&pfd, 1, 100) > 0;
    }

  private:
    int fd_;
};

// Each test gets its own dispatcher and its own empty directory, so dumps and planted links from
// one test cannot change another.
class PrintCommands : public ::testing::Test {
  protected:
    vost::testing::Dispatcher dispatcher;
    fs::path dir;

    void SetUp() override {
        char pattern[] = "/tmp/vost-print-XXXXXX";
        // mkdtemp writes the chosen name into the array, which is why the pattern is a local array
        // and not a literal, and why dir is set afterwards. If it fails, the fatal assertion
        // leaves SetUp and the test body is skipped.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    // remove_all deletes symbolic links themselves without following them, so links planted by a
    // test need no special cleaning up.
    void TearDown() override { fs::remove_all(dir); }

    Answer invoke(const std::string& command, Json args) {
        return dispatcher.invoke(command, std::move(args));
    }
};

TEST_F(PrintCommands, RawBytesReachTheLoopbackPrinterUnchanged) {
    RecordingPrinter printer;
    // ESC @, "Fiş" in UTF-8, a line feed and a partial cut.
    auto answer = invoke("print_raw_escpos", {{"base64Escpos", "G0BGacWfCh1WAQ=="},
                                              {"config", tcp_config(printer.port())}});
    EXPECT_TRUE(answer.ok) << answer.value.dump();
    // A successful print answers with JSON null, so there is no result value for the page to read.
    EXPECT_EQ(answer.value, nullptr);
    // Sixteen base64 characters with two padding signs give 4 * 3 - 2 = 10 bytes. The two bytes C5
    // 9F show that the UTF-8 letter is passed through and not converted to a printer code page.
    EXPECT_EQ(printer.received(), (std::vector<std::uint8_t>{0x1B, 0x40, 'F', 'i', 0xC5, 0x9F, 0x0A,
                                                             0x1D, 0x56, 0x01}));
}

TEST_F(PrintCommands, TheTestPageNamesThePrinterAndItsConnection) {
    RecordingPrinter printer;
    auto config = tcp_config(printer.port());
    // Commas for dots and blanks around the address must still reach the listener at 127.0.0.1.
    // The label on the page shows the text as it was typed, which the Baglanti check below relies
    // on.
    config["connection"]["ip"] = " 127,0,0,1 ";
    auto answer = invoke("print_test_page", {{"config", config}});
    EXPECT_TRUE(answer.ok) << answer.value.dump();
    auto page = printer.received();
    std::string text(page.begin(), page.end());
    // The literal is split where a hex escape would otherwise swallow the next letter: "\x1ba"
    // would be read as one escape, and so would "\x01B". The "=" after ESC t is byte 0x3D, the
    // code page sent when the configuration has null.
    EXPECT_THAT(text, ::testing::StartsWith("\x1b@\x1bt=\x1b"
                                            "a\x01"
                                            "Brenvika Test Baskisi\n"
                                            "Kasa Yazıcısı\n"));
    EXPECT_THAT(text,
                ::testing::HasSubstr(fmt::format("Baglanti:  127,0,0,1 :{}\n", printer.port())));
    EXPECT_THAT(text, ::testing::HasSubstr("Kagit   : 80mm Standart\nGenislik: 576 dot\n"));
    EXPECT_THAT(text, ::testing::EndsWith("\n\n\n\x1dV\x01"));
}

// One refused call. The config function turns the valid base configuration into the faulty one,
// and error is the complete expected answer. A null base64 leaves the argument out, as
// print_test_page is called without it.
struct FailureCase {
    const char* what;
    const char* command;
    std::function<Json(Json config)> config;
    const char* base64;
    std::string error;
};

TEST_F(PrintCommands, FailuresAnswerWithOneTextAndTouchNoPrinterTheyShouldNot) {
    UntouchedPrinter printer;
    auto same = [](Json c) { return c; };
    // Makes a function that sets one value, addressed by JSON pointer such as "/connection/port".
    // The configuration is taken by value, so a change does not leak into the next case.
    auto with = [](const char* pointer, Json value) {
        return [=](Json c) {
            c[Json::json_pointer(pointer)] = value;
            return c;
        };
    };
    // The first case is wrong twice: 580 leaves 4 when divided by 8, and "G0A" is not valid
    // base64. Getting the width message proves the order of the checks. "G0\nA" has four
    // characters, so its length is acceptable and the line feed, symbol 10 at offset 2, is what
    // gets reported.
    const std::vector<FailureCase> cases = {
        {"validation comes before decoding", "print_raw_escpos", with("/dotWidth", 580), "G0A",
         "Geçersiz dot width: 8'in katı ve sıfırdan büyük olmalı."},
        {"bad base64", "print_raw_escpos", same, "G0A", "base64 decode: Invalid input length: 3"},
        {"line break inside", "print_raw_escpos", same, "G0\nA",
         "base64 decode: Invalid symbol 10, offset 2."},
        {"nothing to send", "print_raw_escpos", same, "", "Gönderilecek ESC/POS baytı boş."},
        {"blank ip", "print_raw_escpos", with("/connection/ip", "   "), "G0AK",
         "TCP bağlantısı için geçerli IP ve port gerekli."},
        {"system spooler", "print_test_page",
         [](Json c) {
             // Replacing the whole connection object also drops ip and port, which the system kind
             // does not need.
             c["connection"] = {{"type", "system"}, {"name", "Kasa"}};
             return c;
         },
         nullptr, "System yazıcılar sadece Windows'ta destekleniyor."},
        {"blank spooler name", "print_test_page",
         [](Json c) {
             // The blank name is reported instead of the Windows-only message, so validation must
             // run before the spooler is tried.
             c["connection"] = {{"type", "system"}, {"name", " "}};
             return c;
         },
         nullptr, "Yazıcı adı boş olamaz."},
        {"missing createdAt is the reader's", "print_raw_escpos",
         [](Json c) {
             // Errors from the reader carry the command name and the argument name in front,
             // unlike errors from the command itself, whose text stands alone.
             c.erase("createdAt");
             return c;
         },
         "G0AK", "command print_raw_escpos: invalid argument config: missing field \"createdAt\""},
        {"upper-case kind is the reader's", "print_test_page", with("/connection/type", "TCP"),
         nullptr,
         "command print_test_page: invalid argument config: connection.type: unknown variant "
         "\"TCP\", expected one of \"usb\", \"serial\", \"tcp\", \"system\", \"ble\""},
        {"port out of range is the reader's", "print_test_page", with("/connection/port", 70000),
         nullptr,
         "command print_test_page: invalid argument config: connection.port: expected an "
         "unsigned 16-bit integer, found 70000"},
    };
    for (const auto& c : cases) {
        Json args = {{"config", c.config(tcp_config(printer.port()))}};
        if (c.base64)
            args["base64Escpos"] = c.base64;
        auto answer = invoke(c.command, args);
        EXPECT_FALSE(answer.ok) << c.what;
        EXPECT_EQ(answer.value, Json(c.error)) << c.what;
    }
    // One check after the loop covers all cases, since they share this listener and a connection
    // made by an earlier one would still be waiting in its queue.
    EXPECT_FALSE(printer.was_connected());
}

TEST_F(PrintCommands, AnUnreachablePrinterGivesTheTransportsText) {
    std::uint16_t port;
    {
        // Leaving the block closes the listener, so the port was valid a moment ago but nothing
        // listens on it now. On loopback this gives an immediate refusal, not a time-out.
        UntouchedPrinter gone;
        port = gone.port();
    }
    auto answer =
        invoke("print_raw_escpos", {{"base64Escpos", "G0AK"}, {"config", tcp_config(port)}});
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(
        answer.value,
        Json(fmt::format("TCP '127.0.0.1:{}' bağlantısı başarısız: Connection refused", port)));
}

TEST_F(PrintCommands, TheMockDecodesAndHandsItsInputBack) {
    // The bad input must fail with either value of writeFile, so decoding is not skipped when no
    // file is wanted.
    for (bool write_file : {false, true}) {
        auto answer =
            invoke("print_raw_escpos_mock", {{"base64Escpos", "G0A"}, {"writeFile", write_file}});
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.value, Json("base64 decode: Invalid input length: 3"));
    }
    auto answer = invoke("print_raw_escpos_mock", {{"base64Escpos", "G0AK"}, {"writeFile", false}});
    EXPECT_TRUE(answer.ok);
    // The answer is the base64 text as it came in, not the decoded bytes.
    EXPECT_EQ(answer.value, Json("G0AK"));
}

TEST_F(PrintCommands, TheMockKeepsItsBytesInAPrivateFolder) {
    auto file = vost::printer::commands::raw_dump_path(dir);
    // For user id 1000 the path ends in vost-1000/vost_raw_escpos.bin. The user id keeps the
    // folders of different users apart under a shared base.
    EXPECT_EQ(file, dir / fmt::format("vost-{}", ::geteuid()) / "vost_raw_escpos.bin");

    ::testing::internal::CaptureStderr();
    auto written = vost::printer::commands::print_raw_escpos_mock("G0AK", true, dir);
    // Reading the text also ends the capture. It comes before the fatal assertion, which could
    // otherwise leave the test with stderr still redirected.
    std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(written.has_value()) << written.error();
    EXPECT_EQ(*written, "G0AK");
    // "G0AK" decodes to 1B 40 0A: the file holds the bytes, while the return value keeps the
    // base64.
    EXPECT_EQ(read_file(file), "\x1b@\n");
    EXPECT_EQ(said, fmt::format("[vost] Raw ESC/POS yazıldı: {}\n", file.string()));
    struct stat info {};
    ASSERT_EQ(::stat(file.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // Only the group and other bits are tested here. The folder must be exactly 0700, but the
    // owner's bits on the file are left open.
    EXPECT_EQ(info.st_mode & 077, 0u);

    // The whole content is replaced; empty bytes leave an empty file.
    written = vost::printer::commands::print_raw_escpos_mock("", true, dir);
    ASSERT_TRUE(written.has_value()) << written.error();
    EXPECT_EQ(*written, "");
    EXPECT_EQ(read_file(file), "");
}

TEST_F(PrintCommands, TheMockFollowsNoLinkAndTrustsNoSharedFolder) {
    auto file = vost::printer::commands::raw_dump_path(dir);
    auto folder = file.parent_path();
    auto elsewhere = dir / "elsewhere";
    fs::create_directory(elsewhere);
    // Runs the mock against whatever obstacle is in place and expects the path in the message; the
    // reason after it is left open. A fatal assertion in here leaves the lambda only, so the
    // remaining obstacles are still tried.
    auto refused = [&](const char* what) {
        auto written = vost::printer::commands::print_raw_escpos_mock("G0AK", true, dir);
        ASSERT_FALSE(written.has_value()) << what;
        EXPECT_THAT(written.error(),
                    ::testing::StartsWith(fmt::format("Dosya yazılamadı ({}): ", file.string())))
            << what;
    };

    // Another user's link where our folder should be.
    fs::create_directory_symlink(elsewhere, folder);
    refused("folder is a link");
    // The error alone would not prove that the link was left alone; the empty target shows that
    // nothing was written through it.
    EXPECT_TRUE(fs::is_empty(elsewhere));
    fs::remove(folder);

    // A folder that others may enter.
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0777);
    // The mode was set with chmod because the umask may remove bits from a newly created folder.
    // It goes back to 0700 afterwards, so that the next refusal comes from the file and not from
    // the folder.
    refused("folder open to others");
    ::chmod(folder.c_str(), 0700);

    // A link where the file should be.
    fs::create_symlink(elsewhere / "planted", file);
    // The link dangles: its target does not exist, so an open that followed it and created files
    // would make "planted" appear.
    refused("file is a link");
    EXPECT_FALSE(fs::exists(elsewhere / "planted"));
    fs::remove(file);

    // Something that cannot be written as a file.
    fs::create_directory(file);
    refused("file is a folder");
}

TEST_F(PrintCommands, ConnectionTestAndSweepAnswerThroughTheTable) {
    LoopbackHosts hosts({3, 40}, {});
    auto tested = invoke("test_tcp_connection", {{"ip", "127.0.0.3"}, {"port", hosts.port()}});
    EXPECT_EQ(tested.value, true);
    // No listener at this address is an ordinary result, so the call succeeds with false and does
    // not answer with an error.
    tested = invoke("test_tcp_connection", {{"ip", "127.0.0.4"}, {"port", hosts.port()}});
    EXPECT_TRUE(tested.ok);
    EXPECT_EQ(tested.value, false);

    auto found =
        invoke("discover_network_printers", {{"subnet", "127.0.0"}, {"port", hosts.port()}});
    ASSERT_TRUE(found.ok) << found.value.dump();
    // Comparing the dumped text also fixes the order of the hosts, 3 before 40. The doubled braces
    // are fmt escapes for single ones, and {0} puts the same port in twice.
    EXPECT_EQ(found.value.dump(),
              fmt::format(R"([{{"ip":"127.0.0.3","port":{0}}},{{"ip":"127.0.0.40","port":{0}}}])",
                          hosts.port()));
    // The trailing dot makes the subnet malformed, which gives an empty list and not an error.
    found = invoke("discover_network_printers", {{"subnet", "127.0.0."}, {"port", hosts.port()}});
    EXPECT_EQ(found.value, Json::array());
}

TEST_F(PrintCommands, ListsAnswerThroughTheTable) {
    EXPECT_EQ(invoke("discover_system_printers", Json::object()).value, Json::array());
    auto ports = invoke("list_serial_ports", Json::object());
    ASSERT_TRUE(ports.ok) << ports.value.dump();
    ASSERT_TRUE(ports.value.is_array());
    // The ports depend on the machine that runs the test, so the loop checks their type and
    // accepts an empty list.
    for (const auto& name : ports.value)
        EXPECT_TRUE(name.is_string());
}

// More connects hanging (each until its 5 s time-out) than the task pool has workers: an async
// and a sync command still answer while every one of them is waiting.
TEST_F(PrintCommands, HangingConnectsOutnumberingTheWorkersStarveNoOtherCommand) {
    vost::testing::NeverAcceptingPrinter silent;
    // hardware_concurrency may return 0 when the number is unknown, hence the lower bound of 4.
    // Four more connects than workers are started: 8 cores give 12 hanging commands.
    const unsigned workers = std::max(4u, std::thread::hardware_concurrency());
    std::vector<std::future<Answer>> hanging;
    for (unsigned i = 0; i < workers + 4; ++i)
        hanging.push_back(dispatcher.start("test_tcp_connection",
                                           {{"ip", "127.0.0.1"}, {"port", silent.port()}}));

    EXPECT_EQ(invoke("discover_system_printers", Json::object()).value, Json::array());
    EXPECT_TRUE(
        invoke("print_raw_escpos_mock", {{"base64Escpos", "G0AK"}, {"writeFile", false}}).ok);
    // invoke waits up to 60 s by default, so a starved command would still answer once a connect
    // had timed out. Finding the connects unfinished rules that out. A wait of zero seconds polls
    // without blocking.
    for (auto& waiting : hanging)
        EXPECT_EQ(waiting.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
            << "a connect ended before the quick commands answered";

    // A time-out is answered as a successful false. Collecting the answers here also keeps the
    // silent listener open until the last connect has given up.
    for (auto& waiting : hanging) {
        auto answer = waiting.get();
        EXPECT_TRUE(answer.ok);
        EXPECT_EQ(answer.value, false);
    }
}

}  // namespace
