// What the window shows: a page of a section, of a notebook's section, or of no section at all, opened
// and put into the canvas. Sections are opened with their cache in the cache folder; their workers post
// a refresh when they have published.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/services/jobs/worker.hpp"

namespace quillmere {

// With neither a section nor a single page, the notebook `library` is shown with none of its sections
// open (it has none).
struct OpenedContent {
  onestore::Page page;
  std::optional<SectionView> section;
  bool single_page = false;
  LibraryHandle library;  // the notebook held open, for a section of one
};

// Posts `SyncNotice` when the section's worker has news (an event-loop notifier).
std::shared_ptr<const notebook::SectionNotifier> refresh_notifier(const EventProxy& proxy);

// A section file on its own and its page of that title, or its first page without a title.
[[nodiscard]] std::expected<OpenedContent, std::string> open_section_content(const std::string& file,
                                                                           const std::optional<std::string>& title,
                                                                           const std::filesystem::path& cache_dir,
                                                                           const EventProxy& proxy);

// What a location's opening read, as the window shows it: the section at its page, or the notebook
// alone.
[[nodiscard]] std::expected<OpenedContent, std::string> location_content(SectionReadResult read);

// Puts the content's page into the canvas in place of the shown one, whose pending changes are queued
// first.
[[nodiscard]] std::expected<void, std::string> show_content(AppState& state, OpenedContent content);
// The same with the page already laid out (by a worker job, in the window's layout context).
[[nodiscard]] std::expected<void, std::string> show_opened_page(AppState& state, canvas::OpenedPage opened,
                                                              std::optional<SectionView> section, bool single_page);
// The window's record of a section a job loaded.
SectionView section_view_of(LoadedSection loaded);
// The page switch the drain left waiting, shown: a loaded section becomes the open one, or the open
// section shows another page ("No section is open" when none is).
[[nodiscard]] std::expected<void, std::string> show_page_switch(AppState& state);

// The notebook's listing after its files were changed past it (a rename, a new order, a password). The
// open notebook of that path is rebuilt over a fresh read of its own session (or `rebuilt`, when a job
// already did that) and taken up, so its engine, watcher and unlocked sections carry on; a notebook the
// window does not hold open is read from its folder.
[[nodiscard]] std::expected<ShownLibrary, std::string> reread_notebook_listing(AppState& state,
                                                                            const std::string& notebook,
                                                                            LibraryHandle rebuilt = nullptr);
// A notebook whose sections could not be listed: the window shows it without them and says why, once
// for each notebook and reason (the listing is tried again as the notebook is shown again).
void tell_unlisted_notebook(AppState& state, const std::string& notebook, std::string_view reason);

inline constexpr std::string_view kCouldntOpenTitle = kJobFailedTitle;  // as an opening job says it
inline constexpr std::string_view kUnusableOpenPath =
    "Choose a notebook folder, its Open Notebook file, a section file or a package.";
// The text beneath kCouldntOpenTitle for a place that could not be opened: its file name (the whole
// location when it has none) and the reason.
[[nodiscard]] std::string cannot_open_text(const std::string& location, std::string_view reason);

// What the shown section's worker reported since the last call: pages another program changed (the page
// list read again; the shown page merged with its newer stored version, the first page shown when it is
// gone) and failures of its passes, each said in the window once.
void refresh_shown_section(AppState& state);

// The empty page the canvas holds while no page is shown: one empty paragraph in the default format, a
// new outline 480 points wide that joins the page when it is first typed into.
[[nodiscard]] std::expected<canvas::OpenedPage, canvas::PageError> empty_page_view(const canvas::LayoutContext& layout);

}  // namespace quillmere
