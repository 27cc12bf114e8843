#pragma once
// The Linux update package and its installation.
//
// A package is a gzip-compressed tar of the whole install folder:
//   vost-install.json   {"package": "vost-desktop", "version": "0.2.62"}
//   bin/vost-desktop    the program
//   …                   everything else the folder holds (share/vost-desktop/, the API service, …)
// The install folder is the folder above the program's "bin" folder; it holds the
// vost-install.json of the version it runs. A folder without one (a build tree, /usr) is never
// replaced.
//
// Installing unpacks the package into a folder beside the install folder, checks it, and swaps
// the two with one rename, so the old version stays whole until the new one is complete.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace vost::update {

inline constexpr std::string_view kInstallManifest = "vost-install.json";

struct InstallTarget {
    std::filesystem::path root;     // the install folder
    std::filesystem::path program;  // the program, relative to `root` ("bin/vost-desktop")

    // Where an install downloads and unpacks: "<parent>/.<folder name>.update".
    std::filesystem::path work_dir() const;
};

// The install folder of the program at `program_file`.
std::expected<InstallTarget, std::string> install_target_of(
    const std::filesystem::path& program_file, std::string_view package_name);

// Unpacks `archive` into the empty folder `into`. Entries are regular files, folders and
// symbolic links below `into`; nothing is written outside it.
std::expected<void, std::string> unpack_package(const std::filesystem::path& archive,
                                                const std::filesystem::path& into);

// Replaces `target.root` with the package at `archive` (already verified), which must hold the
// program and a manifest naming `package_name` and `version`. Uses `target.work_dir()`.
std::expected<void, std::string> install_package(const InstallTarget& target,
                                                 const std::filesystem::path& archive,
                                                 std::string_view package_name,
                                                 std::string_view version);

}  // namespace vost::update
