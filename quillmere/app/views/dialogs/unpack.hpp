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

#include "quillmere/app/state/ids.hpp"
#include "quillmere/app/state/unpack_state.hpp"
#include "quillmere/app/state/user_event.hpp"
#include "ui/ui.hpp"

namespace quillmere {

struct AppState;

// What a confirmed dialog hands to the unpacking thread.
struct UnpackJob {
  std::string package;
  std::string target;  // the notebook folder to make
  std::string name;    // trimmed
  std::optional<std::uint32_t> colour;
  std::filesystem::path cache_dir;  // where the new notebook is listed to be coloured
};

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
