#pragma once
// Whole-file reads for test checks.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace vost::testing {

// The file's bytes; empty when it cannot be read (the checks then show what was expected).
inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace vost::testing
