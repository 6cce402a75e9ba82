// What one-shot worker threads hand back to the UI thread: one record for each kind of result, applied
// there with the application state (`apply_continuation`) when the event loop delivers it, one at a time
// and in the order they arrive. A continuation may start another worker but never waits for one.
//
// What stays true:
// - A location is opened by its location job (`spawn_sidebar_job`): asking again while that job is under
//   way starts nothing, so choosing the same folder twice in quick succession opens it once.
// - A result whose window has moved on is dropped unread and without a message: a link resolved for
//   another page than the one now shown, and a colour written into a notebook the window has closed
//   since.
// - Every failure the user should see is a warning under the kind's own title.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "quillmere/app/services/content.hpp"
#include "quillmere/app/services/jobs/jobs.hpp"
#include "quillmere/app/services/jobs/print_job.hpp"
#include "quillmere/app/state/user_event.hpp"

namespace quillmere {

// Where the window is: the section file (or the notebook shown without a section) and the page shown.
struct WindowPlace {
  std::string shown;
  std::optional<onestore::ExGuid> page;
  friend bool operator==(const WindowPlace&, const WindowPlace&) = default;
};
[[nodiscard]] WindowPlace window_place(const AppState& state);

inline constexpr const char* kCouldntUnpack = "Couldn't unpack the notebook";
inline constexpr const char* kCouldntSave = "Couldn't save";

namespace continuation {
// A package unpacked into a notebook folder, which then opens through its own opening job.
struct PackageUnpacked {
  std::expected<std::string, std::string> notebook;
};
// A copy saved by Save As.
struct CopySaved {
  std::expected<void, std::string> saved;
};
// A print or export laid out: a print's PDF goes to the desktop's print service, an export's file is
// named in a notice.
struct Printed {
  PrintOutcome outcome;
};
// A local notebook's colour written into its table of contents: the listing read again.
struct NotebookColoured {
  std::string notebook;
  std::expected<void, std::string> coloured;
};
// A notebook link resolved against its notebook's files: the place it names shown, unless the window
// has moved on; a link that names nothing here does nothing.
struct LinkResolved {
  std::string notebook;
  WindowPlace place;
  std::expected<std::optional<notebook::NotebookLinkTarget>, std::string> target;
};
}  // namespace continuation

using Continuation = std::variant<continuation::PackageUnpacked, continuation::CopySaved, continuation::Printed, continuation::NotebookColoured,
                                  continuation::LinkResolved>;

// Applies the result; the error is what the event loop's handler logs (a failed copy's text, a shown
// page's failure), after any warning the kind shows.
[[nodiscard]] std::expected<void, std::string> apply_continuation(AppState& state, Continuation done);
// The result as the event a worker posts.
[[nodiscard]] user_event::JobDone continuation_event(Continuation done);

// Opens what the path names, as a chosen folder or file should: a notebook folder or a section file on
// its location job (`spawn_sidebar_job`), behind the placeholder; a section of a notebook open already
// through that notebook; a server location through the server dialog's sign-in; a package is offered
// for unpacking and a path that names nothing usable is told at once ("Couldn't open").
void open_path_in_background(AppState& state, const std::string& path);
// The same for a notebook folder that `prepare` makes ready on the location job first (the guide,
// written there the first time); what `prepare` answers is the folder to open, and its failure is told
// as the opening's. A notebook open already at `folder` opens as `open_path_in_background` opens it.
void open_prepared_folder_in_background(AppState& state, const std::filesystem::path& folder,
                                        FolderPreparation prepare);
// Whether a path to open is meant as a place on a server ("smb://…"): the server dialog reaches it, or,
// when the address cannot be read, shows its address page with the hint.
[[nodiscard]] bool names_server_place(std::string_view path);

// The notebook link followed: its notebook's folder listed and the link resolved on a worker, the place
// it names then shown by the continuation. Under `run_jobs_in_place` on the calling thread.
void follow_notebook_link_in_background(AppState& state, const std::string& notebook, std::string link);

// The colour written into the local notebook folder on a worker; its continuation reads the listing
// again. Under `run_jobs_in_place` on the calling thread.
void colour_notebook_in_background(AppState& state, const std::string& notebook, std::uint32_t colour);

}  // namespace quillmere
