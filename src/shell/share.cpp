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
#include "util/text.hpp"

namespace vost {
namespace fs = std::filesystem;
namespace {

std::string_view as_text(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

constexpr std::string_view kCancelled = "Kaydetme işlemi iptal edildi.";

int base64_value(unsigned char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Length of the well-formed UTF-8 sequence at the start of `text`, 0 when there is none.
std::size_t utf8_sequence_length(std::string_view text) {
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

std::string ascii_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// The last component of a name written with "/" separators ("" when there is none).
std::string_view last_component(std::string_view name) {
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
    if (!*chosen)
        return std::unexpected(std::string(kCancelled));
    if (auto written = platform::replace_file(**chosen, as_text(*bytes)); !written)
        return std::unexpected(fmt::format("file write failed: {}", written.error()));
    return path_text(**chosen);
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> decode_base64_strict(std::string_view text) {
    if (text.size() % 4 == 1)
        return std::unexpected(std::string("Invalid input length."));
    if (text.size() % 4 != 0)
        return std::unexpected(std::string("Invalid padding"));
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=')
        ++padding;
    if (text.size() >= 2 && text[text.size() - 2] == '=')
        ++padding;
    std::size_t data_end = text.size() - padding;
    for (std::size_t i = 0; i < data_end; ++i) {
        if (base64_value(static_cast<unsigned char>(text[i])) < 0)
            return std::unexpected(fmt::format("Invalid symbol {}, offset {}.",
                                               static_cast<unsigned char>(text[i]), i));
    }
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < data_end; i += 4) {
        std::uint32_t group = 0;
        std::size_t symbols = std::min<std::size_t>(4, data_end - i);
        for (std::size_t j = 0; j < 4; ++j) {
            int value = j < symbols ? base64_value(static_cast<unsigned char>(text[i + j])) : 0;
            group = (group << 6) | static_cast<std::uint32_t>(value);
        }
        // 2 symbols carry 1 byte and 4 spare bits, 3 symbols 2 bytes and 2 spare bits: canonical
        // text leaves the spare bits zero.
        std::uint32_t spare = symbols == 2 ? 0xFFFFu : symbols == 3 ? 0xFFu : 0u;
        if ((group & spare) != 0) {
            std::size_t last = i + symbols - 1;
            return std::unexpected(fmt::format("Invalid last symbol {}, offset {}.",
                                               static_cast<unsigned char>(text[last]), last));
        }
        out.push_back(static_cast<std::uint8_t>(group >> 16));
        if (symbols >= 3)
            out.push_back(static_cast<std::uint8_t>(group >> 8));
        if (symbols == 4)
            out.push_back(static_cast<std::uint8_t>(group));
    }
    return out;
}

platform::SaveDialogRequest save_dialog_request(std::string_view suggested_name) {
    platform::SaveDialogRequest request{std::string(suggested_name), {}};
    std::string_view name = last_component(suggested_name);
    auto dot = name.rfind('.');
    if (name != ".." && dot != std::string_view::npos && dot != 0 && dot + 1 < name.size()) {
        std::string extension(name.substr(dot + 1));
        request.filters.push_back({ascii_upper(extension), {extension}});
    }
    return request;
}

platform::SaveDialogRequest backup_dialog_request(std::string_view suggested_name) {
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
    return write_share_png_in(platform::Paths::downloads_dir(), base64_data, filename);
}

}  // namespace vost
