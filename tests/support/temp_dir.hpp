#pragma once
// A private temporary folder, removed with everything in it when the test is done.

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace vost::testing {

class TempDir {
  public:
    // Made 0700 by mkdtemp; `mode` widens it where a test needs other users in.
    explicit TempDir(const std::string& prefix = "vost-test-", mode_t mode = 0700) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
        if (mode != 0700)
            ::chmod(path_.c_str(), mode);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

}  // namespace vost::testing
