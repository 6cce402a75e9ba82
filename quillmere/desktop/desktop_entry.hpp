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

// What an entry's lines are rewritten for: the executable that runs, and the icon name the installer
// chose.
struct DesktopEntryContext {
  std::string executable;  // the path's bytes; text that is not UTF-8 is written with U+FFFD in its place
  std::string icon;
};

// One line of the built-in entry as it is written, always ending in a line feed. An `Exec` line starts
// the executable, quoted and escaped, with the rest of the template's value after its first word; an
// `Icon` line names the icon; any other line (its key other than exactly "Exec" or "Icon", or no "=")
// is copied.
[[nodiscard]] std::string rewrite_desktop_entry_line(const DesktopEntryContext& context, std::string_view line);

// The entry's text: the built-in entry's lines, each rewritten, the icon named by `icon` (the app id
// when empty), and last "StartupWMClass=" with the app id. None for a path a desktop entry cannot hold:
// a line break or another control character, or bytes that are not UTF-8 (the entry would name a file
// that is not there).
[[nodiscard]] std::expected<std::string, std::string> desktop_entry_text(const std::filesystem::path& executable,
                                                                         std::string_view app_id,
                                                                         std::string_view icon = {});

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
