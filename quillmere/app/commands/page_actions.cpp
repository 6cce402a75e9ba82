// The queued actions on the open section's pages; see the header.
#include "quillmere/app/commands/page_actions.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <utility>
#include <vector>

#include "quillmere/app/services/conflicts/conflicts.hpp"
#include "quillmere/app/state/failure_text.hpp"
#include "quillmere/app/services/jobs/jobs.hpp"
#include "quillmere/app/services/library/library.hpp"
#include "quillmere/app/services/saving.hpp"
#include "quillmere/app/services/switch_section.hpp"
#include "quillmere/app/services/undo/undo_steps.hpp"
#include "quillmere/desktop/native_dialogs.hpp"
#include "quillmere/library/opening.hpp"

namespace quillmere {

namespace page_actions_detail {

using Result = std::expected<void, std::string>;

Result no_section() { return std::unexpected(std::string(kNoSectionOpen)); }

bool section_open(const AppState& state) { return state.section_view && state.section_view->section; }

Result submit_open_section_ops(const AppState& state, std::vector<onestore::SectionOp> ops) {
  return submit_section_ops(*state.section_view->section, state.user_name, std::move(ops));
}

// The open notebook as a library the worker jobs take: its folder listed again, or the section file.
// No background engine or watcher of its own: the library only reaches the notebook's sections.
std::expected<LibraryHandle, std::string> shown_library_handle(const AppState& state) {
  const SectionView& view = *state.section_view;
  // The notebook the window holds open, when the shown section is of it.
  if (LibraryHandle open = find_open_library(state, view.notebook.empty() ? view.path : view.notebook)) return open;
  const std::string cache = state.cache_dir.string();
  if (view.notebook.empty()) return std::make_shared<Library>(library_for_path(view.path, cache));
  auto listed = notebook::list_notebook_folder(view.notebook, cache);
  if (!listed) return std::unexpected(notebook::to_string(listed.error()));
  auto library = std::make_shared<Library>(new_library(view.notebook, folder_display_name(view.notebook), cache));
  library->content = notebook_content(std::move(*listed));
  return library;
}

}  // namespace page_actions_detail

namespace pa = page_actions_detail;

std::expected<void, std::string> change_page_date_time(AppState& state, bool time) {
  if (!state.canvas || !state.canvas->editor.title_block) return {};
  canvas::PageEditor& editor = state.canvas->editor;
  const std::uint64_t current = editor.title_block->date.created;
  canvas::finish_provisional_edit(editor);
  // The dialog keeps what was not asked about: the date's time of day, the time's seconds and the
  // sub-second part.
  auto chosen = choose_date_or_time(current, time, time ? "Change Page Time" : "Change Page Date");
  if (!chosen) return std::unexpected(chosen.error());
  if (!*chosen) return {};
  const canvas::CanvasOutcome outcome = canvas::set_page_date_time(
      *state.canvas, (*chosen)->filetime, {std::move((*chosen)->date_text), std::move((*chosen)->time_text)});
  if (const canvas::CanvasFailure* failure = outcome.failure()) return std::unexpected(failure_text(*failure));
  record_outcome(state, outcome);
  request_redraw(state);
  return {};
}

std::expected<void, std::string> create_page(AppState& state, const action::CreatePage& create) {
  if (auto committed = commit_page_edit(state); !committed) return committed;
  if (!pa::section_open(state)) return pa::no_section();
  const std::optional<onestore::ExGuid> shown = state.section_view->current_page;
  auto place = new_page_place(state.section_view->pages, create.subpage ? create.parent : std::nullopt);
  if (!place) return std::unexpected(place.error());
  auto creation = create_new_page(state, place->before);
  if (!creation) return std::unexpected(creation.error());
  const onestore::ExGuid made{creation->guid, 1};
  std::vector<onestore::SectionOp> ops{onestore::section_op::Create{std::move(*creation)}};
  // A new page starts at level 1; a subpage is indented in the same edit.
  if (place->level > 1) {
    auto indented = onestore::page_placement_in_space(made, place->level);
    if (!indented) return std::unexpected(onestore::to_string(indented.error()));
    ops.emplace_back(onestore::section_op::Pages{{std::move(*indented)}});
  }
  if (auto submitted = pa::submit_open_section_ops(state, std::move(ops)); !submitted) return submitted;
  push_section_entry(state, undo_op::PagesCreated{{made}, shown, true});
  return show_listed_page(state, made);
}

std::expected<void, std::string> run_undoable_change(AppState& state, UndoOp op) {
  return run_as_undo(state, std::move(op));
}

std::expected<void, std::string> delete_pages(AppState& state, const action::DeletePages& request) {
  if (!pa::section_open(state)) return pa::no_section();
  if (request.pages.empty()) return {};
  // Into the recycle bin: the undoable road, which writes the copies before the pages go.
  if (request.recycle_bin) return run_as_undo(state, undo_op::PagesCreated{request.pages, std::nullopt, false});
  if (ask_question(kDeleteForGoodQuestion, kDeleteForGoodDetail, "Cancel", "Delete") == QuestionAnswer::Cancel)
    return {};
  if (auto committed = commit_page_edit(state); !committed) return committed;
  if (!pa::section_open(state)) return pa::no_section();
  auto library = pa::shown_library_handle(state);
  if (!library) return std::unexpected(library.error());
  const SectionView& view = *state.section_view;
  DeletePagesRequest job{notebook_change_events(state.proxy),
                         std::move(*library),
                         view.section,
                         page_removal::Pages{request.pages},
                         {},
                         view.current_page.value_or(onestore::ExGuid{}),
                         page_staying_near(view.pages, request.pages)};
  spawn_section_job(state.workers, std::move(job), &delete_pages_job);
  return {};
}

std::expected<void, std::string> reorder_pages(AppState& state, const action::ReorderPages& request) {
  if (auto committed = commit_page_edit(state); !committed) return committed;
  if (!pa::section_open(state)) return pa::no_section();
  if (request.placements.empty()) return {};
  const notebook::Section& section = *state.section_view->section;
  auto listed = notebook::list_section_pages(section);
  if (!listed) return std::unexpected(notebook::to_string(listed.error()));
  undo_op::PageOrder before;
  for (const onestore::PageListEntry& entry : *listed) before.before.emplace_back(entry.page, entry.level);
  for (const onestore::PageEdit& placement : request.placements) before.moved.push_back(placement.space);
  if (auto submitted = pa::submit_open_section_ops(state, {onestore::section_op::Pages{request.placements}}); !submitted)
    return submitted;
  auto after = notebook::list_section_pages(section);
  if (!after) return std::unexpected(notebook::to_string(after.error()));
  state.section_view->pages = std::move(*after);
  push_section_entry(state, std::move(before));
  request_redraw(state);
  return {};
}

namespace page_actions_detail {

// The key of the notebook's section at `target`, none for the open section itself; kTargetNotInNotebook
// for a section the notebook does not list.
std::expected<std::optional<LibrarySectionKey>, std::string> other_section_key(const AppState& state,
                                                                              const std::string& target) {
  const SectionView& view = *state.section_view;
  const bool listed = !view.notebook.empty() && state.library && state.library->path == view.notebook &&
                      std::ranges::any_of(state.library->sections,
                                          [&](const ShownSection& section) { return section.path == target; });
  if (!listed) return std::unexpected(std::string(kTargetNotInNotebook));
  if (target == library_section_path(*state.library, view.path)) return std::nullopt;
  return section_key_of(view.notebook, target);
}

}  // namespace page_actions_detail

std::expected<void, std::string> move_page_to_section(AppState& state, const action::MovePageToSection& request) {
  if (!pa::section_open(state)) return pa::no_section();
  auto key = pa::other_section_key(state, request.target);
  if (!key) return std::unexpected(key.error());
  // Into its own section the page would only come back under a new identity at the end.
  if (!*key) return {};
  return run_as_undo(state, undo_op::PageMovedIn{**key, request.page});
}

std::expected<void, std::string> copy_page_to_section(AppState& state, const action::CopyPageToSection& request) {
  return copy_page_into_section(state, request.target, request.page, std::nullopt);
}

std::expected<void, std::string> copy_page_into_section(AppState& state, const std::string& target,
                                                        const onestore::ExGuid& page,
                                                        const std::optional<onestore::ExGuid>& version,
                                                        const std::optional<onestore::ExGuid>& listed_as) {
  if (!pa::section_open(state)) return pa::no_section();
  auto key = pa::other_section_key(state, target);
  if (!key) return std::unexpected(key.error());
  // The destinations offered are the other sections; a copy beside the page itself is not one of them.
  if (!*key) return {};
  return run_as_undo(state, undo_op::PageCopyGone{**key, page, std::nullopt, version, listed_as});
}

std::expected<void, std::string> delete_conflict_page(AppState& state, const action::DeleteConflictPage& request) {
  if (!pa::section_open(state)) return pa::no_section();
  if (auto deleted = notebook::delete_pages(*state.section_view->section, {request.copy}); !deleted)
    return std::unexpected(notebook::to_string(deleted.error()));
  if (auto read = refresh_page_conflicts(*state.section_view, state.page_variants); !read)
    return std::unexpected(notebook::to_string(read.error()));
  state.outcomes.emplace_back(action::GoToPage{request.page});
  request_redraw(state);
  return {};
}

}  // namespace quillmere
