/*
 * Compares the asset table built into the test with the folder of fixtures on disk, then checks
 * failed lookups, damaged compressed data and the choice of content types. Assets are reached in
 * two steps: find() maps a path to an entry or null, and read() turns the entry into bytes or an
 * error.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "platform/assets.hpp"

namespace vost::generated {
platform::AssetTable fixture_assets();
}

namespace fs = std::filesystem;
using vost::platform::content_type_for;

TEST(AssetTable, EveryFileOfTheFolderComesBackByteIdentical) {
    const fs::path root = fs::path(VOST_TEST_DATA) / "assets-fixture";
    auto table = vost::generated::fixture_assets();
    std::set<std::string> on_disk;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file())
            continue;
        // Table paths start with a slash, count from the folder and use forward slashes on every
        // platform, which is what generic_string() ensures.
        std::string path = "/" + fs::relative(entry.path(), root).generic_string();
        on_disk.insert(path);
        const auto* asset = table.find(path);
        ASSERT_NE(asset, nullptr) << path;
        std::ifstream in(entry.path(), std::ios::binary);
        // The empty braces make a default iterator, which marks the end of the stream. Binary mode
        // keeps line ends as they are.
        std::vector<char> expected{std::istreambuf_iterator<char>(in), {}};
        auto bytes = table.read(*asset);
        ASSERT_TRUE(bytes.has_value()) << path;
        ASSERT_EQ(bytes->size(), expected.size()) << path;
        // An empty file's buffers may be null, which memcmp may not be given even for 0 bytes.
        EXPECT_TRUE(expected.empty() ||
                    std::memcmp(bytes->data(), expected.data(), expected.size()) == 0)
            << path;
    }
    // Each file on disk was found above, so an equal count shows that the table has no entries
    // beyond them.
    EXPECT_EQ(table.entries().size(), on_disk.size());
}

TEST(AssetTable, UnknownAndNearMissPathsAreNotFound) {
    auto table = vost::generated::fixture_assets();
    // Lookup is exact: the leading slash is required, case matters and a directory is not an
    // asset, with or without its final slash.
    for (const char* path : {"/missing.js", "index.html", "/INDEX.HTML", "/nested", "/nested/"})
        EXPECT_EQ(table.find(path), nullptr) << path;
}

TEST(AssetTable, DamagedBytesAreAnErrorNotACrash) {
    const unsigned char junk[] = {0xff, 0x00, 0x13, 0x37};
    auto result = vost::platform::brotli_decompress(junk, 100);
    EXPECT_FALSE(result.has_value());
}

TEST(ContentTypes, ByExtension) {
    // The extension is matched without regard to case, as ICON.PNG shows. Only a dot in the last
    // part of the path counts, so /dir.d/file has no extension. Missing and unknown extensions
    // both fall back to application/octet-stream.
    const std::pair<const char*, const char*> cases[] = {
        {"/index.html", "text/html; charset=utf-8"},
        {"/assets/index-abc123.js", "text/javascript; charset=utf-8"},
        {"/assets/index-abc123.css", "text/css; charset=utf-8"},
        {"/assets/save-1a2b.wav", "audio/wav"},
        {"/assets/geist-latin-wght-normal-x.woff2", "font/woff2"},
        {"/assets/roboto-latin-400-normal-x.woff", "font/woff"},
        {"/fonts/DejaVuSans.ttf", "font/ttf"},
        {"/icons/ICON.PNG", "image/png"},
        {"/data.json", "application/json"},
        {"/no-extension", "application/octet-stream"},
        {"/dir.d/file", "application/octet-stream"},
        {"/strange.xyz", "application/octet-stream"},
    };
    for (auto [path, type] : cases)
        EXPECT_EQ(content_type_for(path), type) << path;
}
