// The user's folders as the desktop names them.
#pragma once

#include <filesystem>
#include <optional>

#include "quillmere/desktop/session_bus.hpp"  // EnvLookup

namespace quillmere {

// The Documents folder: the XDG_DOCUMENTS_DIR line of the configuration folder's "user-dirs.dirs"
// (its value trimmed and unquoted; "$HOME" at its start is the home, else the value must be absolute,
// or the line is passed over), else HOME/Documents, also when the file cannot be read or is not UTF-8.
// Only a line that begins exactly with "XDG_DOCUMENTS_DIR=" counts. None without HOME.
[[nodiscard]] std::optional<std::filesystem::path> documents_dir(const EnvLookup& env);

}  // namespace quillmere
