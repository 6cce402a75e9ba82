// The "unpack" dialog: where, under which name and in which colour a notebook package (.onepkg) becomes
// a notebook folder. It opens when a path that names a package is opened. Create hands the unpacking to
// a thread of its own, whose result comes back as a user event: the new notebook opened, or a warning.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "quillmere/app/user_event.hpp"
#include "quillmere/start/environment.hpp"
#include "ui/ui.hpp"

namespace quillmere {

struct AppState;

struct UnpackDialogState {
  std::string package;  // the package file
  std::string name;     // of the new notebook folder, as typed
  std::string folder;   // the folder it is made in
  bool colour_chosen = false;  // false: the package's own colour stays
  std::uint32_t colour = 0;    // 0xBBGGRR, when chosen
};

// What a confirmed dialog hands to the unpacking thread.
struct UnpackJob {
  std::string package;
  std::string target;  // the notebook folder to make
  std::string name;    // trimmed
  std::optional<std::uint32_t> colour;
  std::filesystem::path cache_dir;  // where the new notebook is listed to be coloured
};

ui::Id unpack_popup_id();
ui::Id unpack_name_id();

// The user's Documents folder: XDG_DOCUMENTS_DIR when it is an absolute path, else the one the user's
// folders file (user-dirs.dirs in the configuration folder) names, else HOME's "Documents"; none
// without a home.
std::optional<std::filesystem::path> documents_folder(const EnvLookup& env);

// The dialog's record for `package`: its file name without the extension as the name, the Documents
// folder when it exists (else the package's own folder), no colour.
UnpackDialogState unpack_dialog_record(const std::filesystem::path& package, const EnvLookup& env);
// Fills the record for the package, opens the popup and focuses the name field.
void open_unpack_dialog(AppState& state, const std::filesystem::path& package);

// The folder joined with the trimmed name.
std::string unpack_full_path(const UnpackDialogState& record);
// A path chosen through Browse: the part after its last "/" as the name, the part before as the folder.
void take_browsed_path(UnpackDialogState& record, std::string_view chosen);

// What Create does with the record: the job, or the text of the warning that keeps the dialog open.
[[nodiscard]] std::expected<UnpackJob, std::string> confirm_unpack(const UnpackDialogState& record,
                                                                   const std::filesystem::path& cache_dir);

// The unpacking itself, on the job's thread: the package read (a regular file of at most 16 GiB,
// declaring at most that much), the target made absolute ("cannot make an empty path absolute"), the
// package unpacked there and the notebook coloured when a colour was chosen. The answer is the absolute
// folder; a failure's text is the warning's, and a refused package leaves nothing written.
[[nodiscard]] std::expected<std::string, std::string> unpack_notebook(const UnpackJob& job);
// Starts the job on a detached thread that posts its answer (continuation::PackageUnpacked: a failure
// is the warning "Couldn't unpack the notebook" with its text; the unpacked folder opens as a notebook).
void start_unpack_job(const EventProxy& proxy, UnpackJob job);

// One frame of the dialog.
void unpack_dialog(AppState& state);

}  // namespace quillmere
