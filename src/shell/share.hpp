#pragma once
// Files the interface makes in memory and the host writes to disk: statements and backups
// through the save dialog, share images into the downloads folder.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app.hpp"
#include "platform/save_dialog.hpp"

namespace vost {

// Standard base64 with canonical "=" padding and nothing else: no white space, no missing or
// extra padding, no bits set beyond the last byte.
std::expected<std::vector<std::uint8_t>, std::string> decode_base64_strict(std::string_view text);

// The dialog for a suggested name: one filter for its extension, none without one.
platform::SaveDialogRequest save_dialog_request(std::string_view suggested_name);
// The dialog for a backup: always the backup filter.
platform::SaveDialogRequest backup_dialog_request(std::string_view suggested_name);

// The commands "save_dialog_file", "save_backup_file" and "write_share_png": the written path.
std::expected<std::string, std::string> save_dialog_file(platform::SaveDialog& dialog,
                                                         std::string_view base64_data,
                                                         std::string_view suggested_name);
std::expected<std::string, std::string> save_backup_file(platform::SaveDialog& dialog,
                                                         std::string_view base64_data,
                                                         std::string_view suggested_name);
// Into `folder` (the downloads folder for the command).
std::expected<std::string, std::string> write_share_png_in(const std::filesystem::path& folder,
                                                           std::string_view base64_data,
                                                           std::string_view filename);
std::expected<std::string, std::string> write_share_png(const platform::AppHandle& app,
                                                        std::string_view base64_data,
                                                        std::string_view filename);

}  // namespace vost
