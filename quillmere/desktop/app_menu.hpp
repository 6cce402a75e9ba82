// The program's entry in the desktop's application menu, for a program that runs from a downloaded file:
// the install copies the running program to HOME/.local/bin/quillmere and writes, under the user's data
// folder DATA, the desktop entry applications/ID.desktop, the icon at eight sizes
// icons/hicolor/SxS/apps/ID.png and the MIME package mime/packages/ID.xml, which names the notebook
// files' type "application/onenote" by their three extensions; then the desktop's caches are brought up
// to date. The uninstall removes the same files (a missing one is no failure) and the folders it leaves
// empty. ID is the application identifier, which the window also announces as its identity.
//
// A portable entry is a desktop entry written at start-up where the window cannot hand its icon to the
// compositor itself: hidden from the menu ("NoDisplay=true"), naming the running program and an icon
// file in the runtime folder, and marked "X-Quillmere-Portable=<process id>" so that the process that
// wrote it removes it at its exit, and a later start removes one whose process is gone.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere {

inline constexpr std::string_view kAppId = "org.quillmere.Quillmere";

enum class AppMenuState : std::uint8_t { NotInstalled = 0, Installed = 1, SystemInstalled = 2 };

// The process-wide state, behind a mutex; NotInstalled until the start-up check sets it.
[[nodiscard]] AppMenuState app_menu_state();
void set_app_menu_state(AppMenuState state);

// Where the entry goes. An empty data folder or home is one that cannot be determined.
struct AppMenuPlaces {
  std::filesystem::path data;  // XDG_DATA_HOME, else HOME/.local/share
  std::filesystem::path home;
  std::filesystem::path runtime;  // XDG_RUNTIME_DIR as it is; empty when unset
  std::string system_data_dirs;   // XDG_DATA_DIRS as it is; empty when unset
};

[[nodiscard]] std::filesystem::path installed_program(const AppMenuPlaces& places);   // HOME/.local/bin/quillmere
[[nodiscard]] std::filesystem::path app_entry_path(const AppMenuPlaces& places);      // DATA/applications/ID.desktop
[[nodiscard]] std::filesystem::path mime_package_path(const AppMenuPlaces& places);   // DATA/mime/packages/ID.xml
[[nodiscard]] std::filesystem::path icon_path(const AppMenuPlaces& places, std::uint32_t size);
// RUNTIME/ID.png, the portable entry's icon; none without a runtime folder.
[[nodiscard]] std::optional<std::filesystem::path> runtime_icon_path(const AppMenuPlaces& places);

// The MIME package: ten lines, 352 bytes.
[[nodiscard]] std::string mime_package_text();

// The entry's text naming `program` and the icon text (ID, or a portable entry's icon file); a failure
// for a program path no entry can hold (see desktop_entry_text).
[[nodiscard]] std::expected<std::string, std::string> render_desktop_entry(const std::filesystem::path& program,
                                                                           std::string_view icon);

// Writes `text` to the file with its extension replaced by "partial" and renames that over `path`,
// making the missing folders above it. "entity not found" when the path has no parent folder.
[[nodiscard]] std::expected<void, std::string> write_desktop_file(const std::filesystem::path& path,
                                                                  std::string_view text);

// gtk-update-icon-cache over DATA/icons/hicolor, update-mime-database over DATA/mime and
// update-desktop-database over DATA/applications, one after the other; whether they run is not asked.
void update_desktop_caches(const std::filesystem::path& data);

// Copies `program` (unless it is the installed copy itself) and writes every file of the entry, then
// updates the caches and sets the state to Installed. The first failure ends it as the system's text
// ("entity not found" without a data folder or home); what was done stays.
[[nodiscard]] std::expected<void, std::string> install_app_menu_files(const AppMenuPlaces& places,
                                                                      const std::filesystem::path& program);
// Removes the entry's files and the folders they leave empty, then updates the caches. The first
// failure other than a missing file is the error, after every removal was tried; else the state is
// NotInstalled.
[[nodiscard]] std::expected<void, std::string> uninstall_app_menu_files(const AppMenuPlaces& places);

// The install and the uninstall as the user runs them: with the question before the uninstall and a
// message after each.
void install_app_menu_entry(const AppMenuPlaces& places);
void uninstall_app_menu_entry(const AppMenuPlaces& places);

// The portable process id a desktop entry's text carries, or none.
[[nodiscard]] std::optional<std::int32_t> portable_entry_pid(std::string_view text);
// Removes DATA/applications/ID.desktop and the runtime icon when the entry is the portable one of `pid`.
void remove_portable_entry(const AppMenuPlaces& places, std::int32_t pid);

// The start-up check: sets the state from the user's and the system's entries. Where the window cannot
// hand its icon over (`window_takes_icon` false: a Wayland compositor without the icon protocol; X11
// windows carry theirs), and
// no entry is installed, writes the portable entry and removes it again at the process's normal exit.
// A portable entry whose process is gone is removed.
void check_app_menu_entry(const AppMenuPlaces& places, bool window_takes_icon);

}  // namespace quillmere
