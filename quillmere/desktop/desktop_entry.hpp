// The program's entry in the desktop's application menu: a desktop entry file naming the running
// executable, written into (or removed from) the user's applications folder.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace quillmere {

// "<app id>.desktop" in the applications folder.
std::filesystem::path desktop_entry_file(const std::filesystem::path& applications, std::string_view app_id);

// The entry's text, its Exec line starting the executable with the files it is given; none for a path
// a desktop entry cannot hold (a line break or another control character).
[[nodiscard]] std::expected<std::string, std::string> desktop_entry_text(const std::filesystem::path& executable,
                                                                         std::string_view app_id);

[[nodiscard]] bool desktop_entry_installed(const std::filesystem::path& file);

// Writes the entry beside the file with the extension ".partial" and renames it over the file, making
// the folder when missing.
[[nodiscard]] std::expected<void, std::string> install_desktop_entry(const std::filesystem::path& file,
                                                                     const std::filesystem::path& executable,
                                                                     std::string_view app_id);
// Removes the entry; one that is not there is no failure.
[[nodiscard]] std::expected<void, std::string> uninstall_desktop_entry(const std::filesystem::path& file);

// The executable of this process, as the kernel names it.
[[nodiscard]] std::expected<std::filesystem::path, std::string> running_executable();

}  // namespace quillmere
