// The unpack dialog's record: the package, and where, under which name and in which colour it becomes
// a notebook folder. And its opener, which builds the record from the package and the user's folders.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "quillmere/start/environment.hpp"

namespace quillmere {

struct AppState;

struct UnpackDialogState {
  std::string package;  // the package file
  std::string name;     // of the new notebook folder, as typed
  std::string folder;   // the folder it is made in
  bool colour_chosen = false;  // false: the package's own colour stays
  std::uint32_t colour = 0;    // 0xBBGGRR, when chosen
};

// The user's Documents folder: XDG_DOCUMENTS_DIR when it is an absolute path, else the one the user's
// folders file (user-dirs.dirs in the configuration folder) names, else HOME's "Documents"; none
// without a home.
std::optional<std::filesystem::path> documents_folder(const EnvLookup& env);

// The dialog's record for `package`: its file name without the extension as the name, the Documents
// folder when it exists (else the package's own folder), no colour.
UnpackDialogState unpack_dialog_record(const std::filesystem::path& package, const EnvLookup& env);
// Fills the record for the package, opens the popup and focuses the name field.
void open_unpack_dialog(AppState& state, const std::filesystem::path& package);

}  // namespace quillmere
