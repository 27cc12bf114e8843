/*
 * Follows base64 text on its way to a file: strict decoding, the request put to the save dialog,
 * and the write to the chosen path or into a share folder. ScriptedDialog takes the place of the
 * real dialog, so a test sets the answer first, calls the save function and then looks at what was
 * asked. Failure tests compare the error text and also list the folder, because a failed save must
 * leave neither a partial nor a temporary file.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "shell/share.hpp"
#include "support/files.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using vost::platform::SaveDialogRequest;

namespace {

using vost::testing::TempDir;

using vost::testing::read_file;

// directory_iterator promises no order, so callers compare a listing of one name or just the
// count.
std::vector<std::string> entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename());
    return names;
}

// Stands in for the person at the dialog: answers as told and remembers what was asked.
class ScriptedDialog : public vost::platform::SaveDialog {
  public:
    // Three outcomes: a path, an empty optional for a cancel, or an error when the dialog itself
    // failed. Left unset, it is a cancel.
    std::expected<std::optional<fs::path>, std::string> answer;
    std::vector<SaveDialogRequest> asked;

    std::expected<std::optional<fs::path>, std::string> choose(
        const SaveDialogRequest& request) override {
        // Recorded before the answer goes out, so a cancel or an error counts as a shown dialog as
        // well.
        asked.push_back(request);
        return answer;
    }
};

// Built from the range and not from a C string, so zero bytes survive: "AA==" becomes a string of
// length one, not an empty one.
std::string as_text(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

}  // namespace

TEST(StrictBase64, DecodesCanonicalText) {
    struct Case {
        const char* text;
        std::string bytes;
    };
    // The last two cases use the symbols that the URL alphabet replaces: "+/+/" has the values 62,
    // 63, 62, 63, whose 24 bits regroup as fb ff bf.
    for (const auto& c : std::vector<Case>{{"", ""},
                                           {"AA==", std::string(1, '\0')},
                                           {"AAA=", std::string(2, '\0')},
                                           {"aGVsbG8=", "hello"},
                                           {"aGVsbG8h", "hello!"},
                                           {"+/+/", "\xfb\xff\xbf"},
                                           {"//79", "\xff\xfe\xfd"}}) {
        auto decoded = vost::decode_base64_strict(c.text);
        ASSERT_TRUE(decoded) << c.text << ": " << decoded.error();
        EXPECT_EQ(as_text(*decoded), c.bytes) << c.text;
    }
}

TEST(StrictBase64, RefusesAnythingElseWithAReason) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Symbols are named by byte value and offsets count from zero. In "AB==" the byte takes six
    // bits of A and two of B; the four left over are 0001 and not zero, so B (66) at offset 1 is
    // refused. Five or nine characters leave one digit, too few bits for a byte, and this length
    // error comes before a bad symbol: "aG Vs" reports its length and not its space. The byte c3
    // is reported as 195, so it has to be read as unsigned.
    for (const auto& c : std::vector<Case>{
             {"aGVsbG8", "Invalid padding"},  // closing "=" missing
             {"aGVsbG", "Invalid padding"},
             {"aGVsb", "Invalid input length."},
             {"AB==", "Invalid last symbol 66, offset 1."},  // bits beyond the byte
             {"AAB=", "Invalid last symbol 66, offset 2."},
             {"A===", "Invalid symbol 61, offset 1."},
             {"AA==AA==", "Invalid symbol 61, offset 2."},  // padding inside
             {"AA=A", "Invalid symbol 61, offset 2."},
             {"aGVs bG8", "Invalid symbol 32, offset 4."},
             {"aGVsbG8=\n", "Invalid input length."},
             {"aG Vs", "Invalid input length."},
             {"aGV\tbG8=", "Invalid symbol 9, offset 3."},
             {"-_-_", "Invalid symbol 45, offset 0."},  // the URL alphabet
             {"aGVs\xc3\xa7", "Invalid padding"},
             {"aGVsb\xc3\xa7=", "Invalid symbol 195, offset 5."},
         }) {
        auto decoded = vost::decode_base64_strict(c.text);
        ASSERT_FALSE(decoded) << c.text;
        EXPECT_EQ(decoded.error(), c.error) << c.text;
    }
}

TEST(SaveDialog, OffersOneFilterForTheExtensionOfTheSuggestedName) {
    struct Case {
        const char* name;
        std::vector<vost::platform::FileFilter> filters;
    };
    // The label is the extension in capitals while the pattern keeps its spelling: "rapor.Pdf"
    // gives "PDF" and "Pdf". A name without an extension gets no filter at all, not one with an
    // empty pattern.
    for (const auto& c : std::vector<Case>{
             {"Ekstre-Ayşe Kuyumculuk-2024-05-01.pdf", {{"PDF", {"pdf"}}}},
             {"yedek.tar.gz", {{"GZ", {"gz"}}}},  // only after the last dot
             {"rapor.Pdf", {{"PDF", {"Pdf"}}}},
             {"README", {}},
             {".hidden", {}},  // a leading dot is no extension
             {"trailing.", {}},
             {"a.b/c", {}},  // the dot is in a folder part
             {"", {}},
         }) {
        auto request = vost::save_dialog_request(c.name);
        EXPECT_EQ(request.suggested_name, c.name);
        // Has to stop the test on a mismatch, because the loop below indexes the request's filters
        // by the expected count.
        ASSERT_EQ(request.filters.size(), c.filters.size()) << c.name;
        for (std::size_t i = 0; i < c.filters.size(); ++i) {
            EXPECT_EQ(request.filters[i].name, c.filters[i].name) << c.name;
            EXPECT_EQ(request.filters[i].extensions, c.filters[i].extensions) << c.name;
        }
    }
}

TEST(SaveDialog, BackupsAlwaysGetTheBackupFilter) {
    // The filter does not depend on the name: "x" has no extension and gets it too.
    for (const char* name : {"brenvika-2024-05-01.bvbak", "db.dump.gz", "x"}) {
        auto request = vost::backup_dialog_request(name);
        EXPECT_EQ(request.suggested_name, name);
        ASSERT_EQ(request.filters.size(), 1u);
        EXPECT_EQ(request.filters[0].name, "Brenvika Backup");
        EXPECT_EQ(request.filters[0].extensions, (std::vector<std::string>{"gz", "dump.gz"}));
    }
}

TEST(SaveDialog, WritesTheBytesWhereTheUserChose) {
    TempDir dir;
    fs::path target = dir.path() / "ekstre.pdf";
    ScriptedDialog dialog;
    dialog.answer = std::optional<fs::path>(target);

    // The twelve digits decode to the nine bytes of "%PDF-1.7\n". The path returned is the
    // dialog's answer; the suggested name goes no further than the request.
    auto saved = vost::save_dialog_file(dialog, "JVBERi0xLjcK", "Ekstre.pdf");
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(*saved, target.string());
    EXPECT_EQ(read_file(target), "%PDF-1.7\n");
    ASSERT_EQ(dialog.asked.size(), 1u);
    EXPECT_EQ(dialog.asked[0].suggested_name, "Ekstre.pdf");

    // The dialog gives the same path again, so five bytes now go where nine were. Appending, or
    // writing over the start, would leave old bytes in the file.
    auto backup = vost::save_backup_file(dialog, "QlZCSwE=", "yedek.bvbak");
    ASSERT_TRUE(backup) << backup.error();
    EXPECT_EQ(read_file(target), "BVBK\x01");  // replaced, not appended
    EXPECT_EQ(dialog.asked[1].filters[0].name, "Brenvika Backup");
    // The listing also proves that no helper file stayed next to the target.
    EXPECT_THAT(entries(dir.path()), ::testing::ElementsAre("ekstre.pdf"));
}

TEST(SaveDialog, FailuresSayWhyAndLeaveNothingBehind) {
    TempDir dir;
    fs::create_directory(dir.path() / "folder");
    struct Case {
        const char* base64;
        std::expected<std::optional<fs::path>, std::string> answer;
        std::string error;
        bool dialog_shown;
    };
    // The text is decoded before the dialog opens, so the case with bad padding expects no
    // request: nobody is asked to place a file that cannot be written. An empty optional turns
    // into the cancel message, and an error from the dialog is passed on unchanged.
    std::vector<Case> cases = {
        {"JVBERi0xLjcK", std::optional<fs::path>(), "Kaydetme işlemi iptal edildi.", true},
        {"JVBERi0xLjc", std::optional<fs::path>(dir.path() / "x.pdf"),
         "base64 decode failed: Invalid padding", false},
        {"JVBERi0xLjcK", std::optional<fs::path>(dir.path() / "folder"),
         "file write failed: Is a directory", true},
        {"JVBERi0xLjcK", std::optional<fs::path>(dir.path() / "missing" / "x.pdf"),
         "file write failed: cannot create a file in the folder " +
             (dir.path() / "missing").string() + ": No such file or directory",
         true},
        {"JVBERi0xLjcK", std::unexpected(std::string("the save dialog could not be shown")),
         "the save dialog could not be shown", true},
    };
    for (auto& c : cases) {
        ScriptedDialog dialog;
        dialog.answer = c.answer;
        // Both functions share a signature, so one loop holds them to the same errors.
        for (auto save : {&vost::save_dialog_file, &vost::save_backup_file}) {
            // The dialog serves both passes; without the reset the second would count two
            // requests.
            dialog.asked.clear();
            auto saved = save(dialog, c.base64, "x.pdf");
            ASSERT_FALSE(saved) << c.error;
            EXPECT_EQ(saved.error(), c.error);
            EXPECT_EQ(dialog.asked.size(), c.dialog_shown ? 1u : 0u) << c.error;
        }
    }
    // The cancel text is how the interface tells a cancel from a failure.
    EXPECT_THAT(cases[0].error, HasSubstr("iptal"));
    // Neither x.pdf nor the missing folder may have been created.
    EXPECT_THAT(entries(dir.path()), ::testing::ElementsAre("folder"));
    EXPECT_TRUE(fs::is_empty(dir.path() / "folder"));
}

TEST(SaveDialog, AFailedWriteLeavesTheOldFileWhole) {
    TempDir dir;
    fs::path target = dir.path() / "yedek.bvbak";
    { std::ofstream(target) << "the previous backup"; }
    ScriptedDialog dialog;
    dialog.answer = std::optional<fs::path>(target);
    // 3000 bytes against a limit of 1024, so the write starts well and then fails. Each of the
    // 1000 rounds below adds four digits for three bytes.
    std::string big(3000, 'x');
    std::string base64;
    for (std::size_t i = 0; i < big.size(); i += 3)
        base64 += "eHh4";  // "xxx"

    // A file-size limit makes the write fail part way, as a full disk would.
    struct sigaction ignore {
    }, previous{};
    // By default SIGXFSZ ends the process. Once ignored, the write returns EFBIG, which gives the
    // "File too large" text.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit old_limit{};
    getrlimit(RLIMIT_FSIZE, &old_limit);
    // Only the soft limit drops. An unprivileged process cannot raise a lowered hard limit, so the
    // restore below would fail.
    rlimit small{1024, old_limit.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    auto saved = vost::save_backup_file(dialog, base64, "yedek.bvbak");
    // Limit and signal handling are put back before the checks, since a failing ASSERT leaves the
    // function at once and would keep them in force for later tests.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    sigaction(SIGXFSZ, &previous, nullptr);

    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), "file write failed: File too large");
    // The old text is intact although the write broke off, so new bytes must not go into the
    // target before they are complete.
    EXPECT_EQ(read_file(target), "the previous backup");
    EXPECT_THAT(entries(dir.path()), ::testing::ElementsAre("yedek.bvbak"));
}

TEST(SharePng, LandsInTheFolderUnderItsLastNameOnly) {
    TempDir dir;
    struct Case {
        const char* filename;
        const char* written;
    };
    // Everything up to the last slash is dropped, so "../../etc/evil.png" lands as "evil.png" in
    // the folder. A backslash is an ordinary character in a POSIX name and stays.
    for (const auto& c : std::vector<Case>{{"paylas.png", "paylas.png"},
                                           {"../../etc/evil.png", "evil.png"},
                                           {"/abs/olute/abs.png", "abs.png"},
                                           {"a\\b.png", "a\\b.png"},
                                           {"fiş 12.png", "fiş 12.png"}}) {
        auto written = vost::write_share_png_in(dir.path(), "iVBORw0KGgo=", c.filename);
        ASSERT_TRUE(written) << c.filename << ": " << written.error();
        EXPECT_EQ(*written, (dir.path() / c.written).string());
        EXPECT_EQ(read_file(dir.path() / c.written), "\x89PNG\r\n\x1a\n");
    }
    // The same name again replaces the file.
    auto again = vost::write_share_png_in(dir.path(), "QQ==", "paylas.png");
    ASSERT_TRUE(again);
    EXPECT_EQ(read_file(dir.path() / "paylas.png"), "A");
    // Five cases gave five names, and the repeated save added no sixth.
    EXPECT_EQ(entries(dir.path()).size(), 5u);
}

TEST(SharePng, RefusesNamesThatAreNoFileAndBadBase64) {
    TempDir dir;
    struct Case {
        std::string filename;
        std::string base64;
        std::string error;
    };
    for (const auto& c : std::vector<Case>{
             {"..", "QQ==", R"(file write failed: ".." is not a file name)"},
             {"a/..", "QQ==", R"(file write failed: "a/.." is not a file name)"},
             {"dir/", "QQ==", R"(file write failed: "dir/" is not a file name)"},
             {"", "QQ==", R"(file write failed: "" is not a file name)"},
             {std::string("a\0b.png", 7),
              "QQ==", R"(file write failed: "a\u0000b.png" is not a file name)"},
             {"ok.png", "QQ=", "base64 decode failed: Invalid padding"},
             {"ok.png", "Q===", "base64 decode failed: Invalid symbol 61, offset 1."},
         }) {
        auto written = vost::write_share_png_in(dir.path(), c.base64, c.filename);
        ASSERT_FALSE(written) << c.filename;
        EXPECT_EQ(written.error(), c.error);
    }
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(SharePng, APathThatIsNotUtf8IsAnsweredWithReplacementCharacters) {
    TempDir dir;
    auto written = vost::write_share_png_in(dir.path(), "QQ==", "r\xff\xfe.png");
    ASSERT_TRUE(written) << written.error();
    // Each bad byte becomes one U+FFFD (ef bf bd) in the answer, while the file on disk keeps the
    // raw bytes. The returned text therefore does not open this file.
    EXPECT_EQ(*written, (dir.path() / "r\xEF\xBF\xBD\xEF\xBF\xBD.png").string());
    EXPECT_TRUE(fs::exists(dir.path() / "r\xff\xfe.png"));
}
