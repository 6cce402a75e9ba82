// The "save-as" dialog: a copy of the open page, of a section or of the whole notebook saved as a
// notebook file (a section file for a page or a section, a package for a notebook), or the same choice
// sent on to the PDF export of the print dialog. Confirming asks for the path and hands the writing on
// to a job away from the UI thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/app/state/section_view.hpp"
#include "quillmere/app/services/library/library.hpp"
#include "quillmere/app/state/ids.hpp"
#include "quillmere/app/state/save_as_state.hpp"
#include "quillmere/app/state/user_event.hpp"
#include "ui/ui.hpp"

namespace quillmere {

struct AppState;

inline constexpr std::array<std::string_view, 3> kSaveScopeLabels{"Page", "Section", "Notebook"};

struct SaveFormat {
  std::string_view label;
  std::string_view extension;
};
inline constexpr std::array<SaveFormat, 2> kPackageFormats{{{"Notebook Package (*.onepkg)", "onepkg"},
                                                            {"PDF (*.pdf)", "pdf"}}};
inline constexpr std::array<SaveFormat, 2> kSectionFormats{{{"Notebook Section (*.one)", "one"},
                                                            {"PDF (*.pdf)", "pdf"}}};
// The formats a scope is saved in: a notebook as a package, a page or a section as a section file; both
// also as PDF.
std::span<const SaveFormat> save_formats(SaveScope scope);

// The scopes "Save current" offers, in order: the page while a section is open, the section when the
// dialog has one, the notebook when it is a notebook and not a section file on its own.
std::vector<SaveScope> offered_scopes(bool section_open, bool has_section_path, bool is_notebook);

// What a confirmed dialog hands to the job.
struct SaveAsJob {
  SaveScope scope = SaveScope::Page;
  std::string extension;
  std::string path;    // where the copy goes
  std::string folder;  // the part of `path` before its last "/"
  std::optional<ShownSection> section;  // the section copied, found among the notebook's
  std::shared_ptr<const ShownLibrary> notebook;
  LibraryHandle library;  // the window's handle of the notebook, when it holds one
  // The window's open section of this notebook, when one is open: its path as the notebook names it and
  // its handle, through which its unsaved state is read.
  std::optional<std::string> open_section;
  std::shared_ptr<notebook::Section> handle;
  std::optional<onestore::ExGuid> open_page;
  std::shared_ptr<const onestore::Page> page;  // the open page, for a page's copy
  std::string author;                          // of the page's copy
  std::string cache_root;                      // where the notebook's listing is cached
};

// Runs a confirmed dialog: a PDF goes to the print dialog in export mode with the scope's range;
// otherwise the page's pending change is committed, the path asked for and the job handed on. A failure
// before the job is the text a "Couldn't save" message shows.
[[nodiscard]] std::expected<void, std::string> confirm_save_as(AppState& state, const SaveAsDialogState& confirmed);
// The copy a job writes: the page in a section file of its own ("No page is open" without one); the
// section file with a new file identity, the open section as its owner holds it (queued edits too),
// another as the notebook's storage reads it; the notebook's package of its folders' files read afresh
// (`collect_package_files`), the open section's unsaved state included.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> save_as_image(const SaveAsJob& job);
// The job's body, away from the UI thread: the copy made and written.
[[nodiscard]] std::expected<void, std::string> export_package(const SaveAsJob& job);
// Hands the job on: its record traced, then the copy written by a thread of its own, whose completion
// comes back through `proxy`.
void hand_on_save_as_job(const EventProxy& proxy, SaveAsJob job);

// One frame of the dialog.
void save_as_dialog(AppState& state);

}  // namespace quillmere
