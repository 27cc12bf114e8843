#pragma once
// The embedded asset table: every file of the built interface, Brotli-compressed, by path.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vost::platform {

struct AssetEntry {
    const char* path;    // with a leading "/"
    std::size_t offset;  // into the blob
    std::size_t compressed_size;
    std::size_t size;  // decompressed
};

class AssetTable {
  public:
    AssetTable() = default;
    AssetTable(std::span<const AssetEntry> entries, const unsigned char* blob)
        : entries_(entries), blob_(blob) {}

    std::span<const AssetEntry> entries() const { return entries_; }
    const AssetEntry* find(std::string_view path) const;
    // The file's bytes, decompressed; an error when the entry is damaged.
    std::expected<std::vector<std::byte>, std::string> read(const AssetEntry& entry) const;

  private:
    std::span<const AssetEntry> entries_;
    const unsigned char* blob_ = nullptr;
};

// The content type served for a path, by its extension ("application/octet-stream" if unknown).
std::string_view content_type_for(std::string_view path);

std::expected<std::vector<std::byte>, std::string> brotli_decompress(
    std::span<const unsigned char> compressed, std::size_t expected_size);

}  // namespace vost::platform
