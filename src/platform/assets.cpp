/*
 * Finds embedded files by path, unpacks them and names their content type. A caller gets an entry
 * from find and hands it to read, which cuts the compressed bytes out of the shared blob and
 * decompresses them into a new buffer.
 */
#include "platform/assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <utility>

namespace vost::platform {

// The match is exact, case and leading slash included: "index.html" does not find "/index.html".
// The result points into the table's entries and is null when nothing matches.
const AssetEntry* AssetTable::find(std::string_view path) const {
    for (const auto& entry : entries_)
        if (path == entry.path)
            return &entry;
    return nullptr;
}

std::expected<std::vector<std::byte>, std::string> AssetTable::read(const AssetEntry& entry) const {
    // The offset is relative to this table's blob, so the entry must come from the same table.
    return brotli_decompress({blob_ + entry.offset, entry.compressed_size}, entry.size);
}

std::expected<std::vector<std::byte>, std::string> brotli_decompress(
    std::span<const unsigned char> compressed, std::size_t expected_size) {
    std::vector<std::byte> out(expected_size);
    // Goes in as the room available and comes back as the bytes written. If 100 are expected, a
    // stream that yields 90 decodes without error but is still refused by the size check.
    std::size_t decoded = expected_size;
    auto result = BrotliDecoderDecompress(compressed.size(), compressed.data(), &decoded,
                                          reinterpret_cast<uint8_t*>(out.data()));
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != expected_size)
        return std::unexpected(std::string("damaged asset"));
    return out;
}

std::string_view content_type_for(std::string_view path) {
    // Whole extensions are compared, so ".woff" and ".woff2" may stand in either order. The array
    // length is written out and must grow with a new row.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 18> kTypes{{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".map", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".ico", "image/vnd.microsoft.icon"},
        {".wav", "audio/wav"},
        {".mp3", "audio/mpeg"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".ttf", "font/ttf"},
        {".otf", "font/otf"},
        {".wasm", "application/wasm"},
        {".txt", "text/plain; charset=utf-8"},
    }};
    auto slash = path.rfind('/');
    auto dot = path.rfind('.');
    // A dot before the last slash belongs to a folder. In "/v1.2/readme" the dot is at 3 and the
    // slash at 5, so the file has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return "application/octet-stream";
    std::string ext(path.substr(dot));
    // Works on a copy, so "/app.min.JS" is looked up as ".js". The unsigned char parameter matters
    // because tolower is undefined for negative values.
    std::ranges::transform(ext, ext.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const auto& [suffix, type] : kTypes)
        if (ext == suffix)
            return type;
    return "application/octet-stream";
}

}  // namespace vost::platform
