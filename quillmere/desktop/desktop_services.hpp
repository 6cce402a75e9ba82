// Small services the window and the commands use to fit into the desktop: a file revealed in the file
// manager, the character map started, and the author name when the user has set none.
//
// All fail quietly, falling back as each says: none of them is worth a dialog.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "quillmere/desktop/session_bus.hpp"

namespace quillmere {

// Asks the file manager on the session bus (org.freedesktop.FileManager1's ShowItems) to show the
// file selected in its folder; when there is no such service, opens the folder with the desktop's
// opener, not waiting for it. A path without a parent folder does nothing then.
void show_in_file_manager(const std::string& path, const EnvLookup& env);
void show_in_file_manager(const std::string& path);

// Starts "gnome-characters" without waiting for it; when it cannot start, one line on standard error.
void open_character_map();

// The user's name from the password entry: the full name (what the GECOS field holds before its first
// ','; kept untrimmed when it is more than white space), else the login name, else USER; each as UTF-8
// with invalid bytes replaced, USER left out when it is not UTF-8. Empty when nothing gives one.
std::string author_name_from(const std::optional<std::string>& gecos, const std::optional<std::string>& login,
                             const std::optional<std::string>& user_variable);
// The same for the real user of this process (getpwuid_r).
std::string default_author_name();

}  // namespace quillmere
