/*
 * Turns base64 text from the interface into files and returns the written path as text. Both
 * dialog commands share save_with and differ only in the filters they ask for; the share image
 * skips the dialog and goes under a bare file name into a given folder. In each case the data is
 * decoded in full first, so malformed base64 neither opens a dialog nor touches a file. Decoding
 * and write failures get the same message prefixes on both routes.
 */
#include "shell/share.hpp"

#include "platform/files.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/random.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "platform/paths.hpp"
#include "util/base64.hpp"
#include "util/text.hpp"

namespace vost {
namespace fs = std::filesystem;
namespace {

// Borrows the bytes without copying them, so the vector must outlive the view.
std::string_view as_text(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

constexpr std::string_view kCancelled = "Kaydetme işlemi iptal edildi.";

// Length of the well-formed UTF-8 sequence at the start of `text`, 0 when there is none.
std::size_t utf8_sequence_length(std::string_view text) {
    // `text` must not be empty. The first byte only gives the expected length, for example 3 for
    // 0xE2; the validity check then covers the bytes after it. A sequence cut off by the end of
    // the text gives 0.
    auto c = static_cast<unsigned char>(text[0]);
    std::size_t length = c < 0x80             ? 1
                         : (c & 0xE0) == 0xC0 ? 2
                         : (c & 0xF0) == 0xE0 ? 3
                         : (c & 0xF8) == 0xF0 ? 4
                                              : 0;
    if (length == 0 || length > text.size())
        return 0;
    return is_valid_utf8(text.substr(0, length)) ? length : 0;
}

// The path as text; bytes that are not UTF-8 become U+FFFD.
std::string path_text(const fs::path& path) {
    const std::string& raw = path.native();
    std::string out;
    out.reserve(raw.size());
    std::string_view rest(raw);
    while (!rest.empty()) {
        std::size_t n = utf8_sequence_length(rest);
        // Only one byte is skipped after a bad one, so reading picks up again at the next good
        // sequence: "a", 0xFF, "b" becomes "a", U+FFFD, "b". Such a result is for showing and no
        // longer names the file on disk.
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            n = 1;
        } else {
            out.append(rest.substr(0, n));
        }
        rest.remove_prefix(n);
    }
    return out;
}

// Changes ASCII letters only, whatever the locale; the bytes of other UTF-8 characters pass
// through unchanged.
std::string ascii_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// The last component of a name written with "/" separators ("" when there is none).
std::string_view last_component(std::string_view name) {
    // Trailing slashes are dropped first, so "a/b.pdf//" gives "b.pdf". A name of slashes alone
    // shrinks to "/" and gives "".
    while (name.size() > 1 && name.back() == '/')
        name.remove_suffix(1);
    auto slash = name.rfind('/');
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

std::expected<std::string, std::string> save_with(platform::SaveDialog& dialog,
                                                  std::string_view base64_data,
                                                  const platform::SaveDialogRequest& request) {
    auto bytes = decode_base64_strict(base64_data);
    if (!bytes)
        return std::unexpected(fmt::format("base64 decode failed: {}", bytes.error()));
    auto chosen = dialog.choose(request);
    if (!chosen)
        return std::unexpected(chosen.error());
    // The dialog has three outcomes: an error of its own, no path when nothing was chosen, or a
    // path. The second is returned as an error as well, so a success always carries a written
    // path.
    if (!*chosen)
        return std::unexpected(std::string(kCancelled));
    if (auto written = platform::replace_file(**chosen, as_text(*bytes)); !written)
        return std::unexpected(fmt::format("file write failed: {}", written.error()));
    return path_text(**chosen);
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> decode_base64_strict(std::string_view text) {
    auto decoded = base64_decode(text);
    if (!decoded) {
        const auto& e = decoded.error();
        switch (e.kind) {
            case Base64Error::Kind::Length:
                // One kind of length error is split in two. Five characters leave a remainder of
                // 1, which no base64 text can have even without its padding; six could be
                // completed with "==", so there the padding is named.
                return std::unexpected(std::string(text.size() % 4 == 1 ? "Invalid input length."
                                                                        : "Invalid padding"));
            case Base64Error::Kind::Padding:
            case Base64Error::Kind::Symbol:
                return std::unexpected(
                    fmt::format("Invalid symbol {}, offset {}.", e.symbol, e.offset));
            case Base64Error::Kind::LastSymbol:
                return std::unexpected(
                    fmt::format("Invalid last symbol {}, offset {}.", e.symbol, e.offset));
        }
    }
    return std::vector<std::uint8_t>(decoded->begin(), decoded->end());
}

platform::SaveDialogRequest save_dialog_request(std::string_view suggested_name) {
    platform::SaveDialogRequest request{std::string(suggested_name), {}};
    std::string_view name = last_component(suggested_name);
    auto dot = name.rfind('.');
    // A filter needs a dot with text on both sides within the last component. "report.pdf" gets
    // the label "PDF" and the pattern "pdf"; ".profile" and "report." get no filter. Only the last
    // ending counts, so "a.tar.gz" gives "gz".
    if (name != ".." && dot != std::string_view::npos && dot != 0 && dot + 1 < name.size()) {
        std::string extension(name.substr(dot + 1));
        request.filters.push_back({ascii_upper(extension), {extension}});
    }
    return request;
}

platform::SaveDialogRequest backup_dialog_request(std::string_view suggested_name) {
    // The filter is fixed because save_dialog_request would offer only "gz" for a name such as
    // "x.dump.gz".
    return {std::string(suggested_name), {{"Brenvika Backup", {"gz", "dump.gz"}}}};
}

std::expected<std::string, std::string> save_dialog_file(platform::SaveDialog& dialog,
                                                         std::string_view base64_data,
                                                         std::string_view suggested_name) {
    return save_with(dialog, base64_data, save_dialog_request(suggested_name));
}

std::expected<std::string, std::string> save_backup_file(platform::SaveDialog& dialog,
                                                         std::string_view base64_data,
                                                         std::string_view suggested_name) {
    return save_with(dialog, base64_data, backup_dialog_request(suggested_name));
}

std::expected<std::string, std::string> write_share_png_in(const fs::path& folder,
                                                           std::string_view base64_data,
                                                           std::string_view filename) {
    auto bytes = decode_base64_strict(base64_data);
    if (!bytes)
        return std::unexpected(fmt::format("base64 decode failed: {}", bytes.error()));
    // Folders in the given name are dropped, so "../../x.png" is written as "x.png". A trailing
    // slash is not stripped as in last_component: "a/" leaves an empty name and is refused. A NUL
    // is refused because system calls would end the path there.
    auto slash = filename.rfind('/');
    std::string_view name = slash == std::string_view::npos ? filename : filename.substr(slash + 1);
    // Only a plain name stays inside the folder.
    if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string_view::npos)
        return std::unexpected(fmt::format("file write failed: {} is not a file name",
                                           platform::Json(std::string(filename)).dump()));
    fs::path path = folder / std::string(name);
    if (auto written = platform::replace_file(path, as_text(*bytes)); !written)
        return std::unexpected(fmt::format("file write failed: {}", written.error()));
    return path_text(path);
}

std::expected<std::string, std::string> write_share_png(const platform::AppHandle&,
                                                        std::string_view base64_data,
                                                        std::string_view filename) {
    // The folder comes from the platform paths, so the interface chooses only the file name.
    return write_share_png_in(platform::Paths::downloads_dir(), base64_data, filename);
}

}  // namespace vost
