// The undo history as the window drives it; see the header.
//
// Index
//   where the user is
//   the Undo and Redo commands
//   structural entries and their jobs
//   kept editors
#include "quillmere/app/services/undo/undo_steps.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/services/pages/pages.hpp"
#include "quillmere/app/state/failure_text.hpp"
#include "quillmere/app/services/jobs/jobs.hpp"
#include "quillmere/app/services/library/library.hpp"
#include "quillmere/app/services/links/links.hpp"
#include "quillmere/app/services/saving.hpp"
#include "quillmere/app/services/search/search.hpp"
#include "quillmere/app/services/switch_section.hpp"
#include "quillmere/app/services/sync/sync_notifier.hpp"
#include "quillmere/app/services/undo/notebook_jobs.hpp"

namespace quillmere {

namespace undo_steps_detail {

using Result = std::expected<void, std::string>;

// --- Where the user is ---

std::uint64_t fnv1a(std::string_view text, std::uint64_t hash) {
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ull;
  }
  return hash;
}

// --- Structural entries and their jobs ---

std::optional<HistoryDirection> key_press(ApplyDirection direction) {
  if (direction == ApplyDirection::Undo) return HistoryDirection::Undo;
  if (direction == ApplyDirection::Redo) return HistoryDirection::Redo;
  return std::nullopt;
}

}  // namespace undo_steps_detail

using namespace undo_steps_detail;

PushDirection push_direction(ApplyDirection direction) {
  switch (direction) {
    case ApplyDirection::Undo: return PushDirection::ToRedo;
    case ApplyDirection::Redo: return PushDirection::ToUndo;
    case ApplyDirection::New: break;
  }
  return PushDirection::New;
}

NotebookReach folder_reach(std::string folder, std::string cache_dir, std::shared_ptr<Library> shown) {
  struct Opened {
    std::string folder;
    std::string cache_dir;
    std::optional<notebook::Notebook> notebook;
    LibraryHandle shown;
  };
  auto opened = std::make_shared<Opened>(Opened{std::move(folder), std::move(cache_dir), std::nullopt, std::move(shown)});
  const auto notebook_of = [opened]() -> std::expected<notebook::Notebook*, std::string> {
    if (!opened->notebook) {
      auto listed = notebook::list_notebook_folder(opened->folder, opened->cache_dir);
      if (!listed) return std::unexpected(notebook::to_string(listed.error()));
      opened->notebook.emplace(std::move(*listed));
    }
    return &*opened->notebook;
  };
  NotebookReach reach;
  reach.open_section = [opened, notebook_of](const LibrarySectionKey& key)
      -> std::expected<std::optional<std::shared_ptr<notebook::Section>>, std::string> {
    auto listing = read_notebook_library(opened->folder, opened->cache_dir);
    if (!listing) return std::unexpected(listing.error());
    for (const ShownSection& section : listing->sections) {
      if (section_key_of(opened->folder, section.path) != key) continue;
      // Through the window's notebook the section is the one it keeps open, prepared or unlocked;
      // opened beside it, the job would wait for that one to close.
      if (opened->shown) {
        auto through = open_library_section(*opened->shown, section.path,
                                            sync_events(silent_notifier(sync_target::SilentKind::UndoSteps)));
        if (!through) return std::unexpected(std::move(through.error().text));
        return std::make_shared<notebook::Section>(std::move(*through));
      }
      auto book = notebook_of();
      if (!book) return std::unexpected(book.error());
      auto section_opened = notebook::retry_opening(
          [&] { return notebook::open_notebook_section(**book, section.path, std::nullopt, nullptr); });
      if (!section_opened) return std::unexpected(notebook::to_string(section_opened.error()));
      return std::make_shared<notebook::Section>(std::move(*section_opened));
    }
    return std::nullopt;
  };
  reach.published = &wait_for_publication;
  reach.add_to_recycle_bin = [notebook_of](std::span<const DeletedPage> pages,
                                           std::string_view author) -> std::expected<void, std::string> {
    auto book = notebook_of();
    if (!book) return std::unexpected(book.error());
    return add_pages_to_recycle_bin(**book, pages, author);
  };
  reach.remove_from_recycle_bin = [notebook_of](std::span<const onestore::Guid> keys) -> std::expected<void, std::string> {
    auto book = notebook_of();
    if (!book) return std::unexpected(book.error());
    return remove_pages_from_recycle_bin(**book, keys);
  };
  return reach;
}

std::expected<void, std::string> install_listed_pages(AppState& state) {
  if (!state.section_view || !state.section_view->section) return {};
  auto pages = notebook::list_section_pages(*state.section_view->section);
  if (!pages) return std::unexpected(notebook::to_string(pages.error()));
  state.section_view->pages = std::move(*pages);
  request_redraw(state);
  return {};
}

std::expected<void, std::string> show_listed_page(AppState& state, const onestore::ExGuid& page) {
  if (!state.section_view || !state.section_view->section) return {};
  if (auto listed = install_listed_pages(state); !listed) return listed;
  if (state.section_view->current_page == page) return show_saved_page(state);
  return show_section_page(state, page);
}

namespace undo_steps_detail {

// A notebook's own change, carried out by the section-file job against the notebook as it is now; one
// with nothing left to do lets the press reach the next entry.
Result apply_notebook_entry(AppState& state, history_entry::Structural entry, ApplyDirection direction) {
  const std::optional<HistoryContext> context = history_context(state);
  if (!context || context->library != entry.library) return std::unexpected(std::string("That notebook is closed"));
  auto library = library_for_change(state, entry.library);
  if (!library) return std::unexpected(library.error());
  std::optional<std::pair<SectionFileRequest, UndoOp>> step = notebook_undo_step(**library, entry.op);
  if (!step) {
    if (const auto press = key_press(direction)) return undo_or_redo(state, *press);
    return {};
  }
  if (auto committed = commit_page_edit(state); !committed) return committed;
  SectionFileJob job{std::move(*library), std::move(step->first), nullptr, {}, nullptr};
  job.report.library = entry.library;
  job.report.entry = history_entry::Structural{entry.library, std::move(step->second), std::nullopt};
  job.report.direction = direction;
  job.report.failure_title = direction == ApplyDirection::Redo ? "Couldn't redo the change" : "Couldn't undo the change";
  return add_section_files(state, std::move(job));
}

}  // namespace undo_steps_detail

LibrarySectionKey section_key_of(std::string_view library, std::string_view section_path) {
  // Two independent 64-bit digests of the library and the section's path within it.
  const std::string joined = std::string(library) + '\n' + std::string(section_path);
  const std::uint64_t halves[2] = {fnv1a(joined, 0xcbf29ce484222325ull), fnv1a(joined, 0x84222325cbf29ce4ull)};
  LibrarySectionKey key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(halves[i / 8] >> (8 * (i % 8)));
  return key;
}

std::optional<HistoryContext> history_context(const AppState& state) {
  if (!state.section_view || !state.section_view->section) return std::nullopt;
  const SectionView& view = *state.section_view;
  const std::string& library = view.notebook.empty() ? view.path : view.notebook;
  ShownLibrary listing;
  listing.path = view.notebook;
  return HistoryContext{library, section_key_of(view.notebook, library_section_path(listing, view.path))};
}

// --- The Undo and Redo commands ---

bool history_can_step(const AppState& state, HistoryDirection direction) {
  // The step running is the newest change or the one just undone: a press waits for it.
  if (state.history.in_flight != 0) return true;
  if (state.canvas && !(direction == HistoryDirection::Redo ? state.canvas->editor.redo : state.canvas->editor.undo).empty())
    return true;
  const std::optional<HistoryContext> context = history_context(state);
  if (!context) return false;
  const std::vector<HistoryEntry>& stack = direction == HistoryDirection::Undo ? state.history.undo : state.history.redo;
  return std::ranges::any_of(stack, [&](const HistoryEntry& entry) {
    const auto* structural = std::get_if<history_entry::Structural>(&entry);
    return structural != nullptr && entry_matches(*structural, *context);
  });
}

std::expected<void, std::string> undo_or_redo(AppState& state, HistoryDirection direction) {
  if (auto committed = commit_page_edit(state); !committed) return committed;
  const canvas::PageEditor& editor = state.canvas->editor;
  const std::size_t undo_length = editor.undo.size(), redo_length = editor.redo.size();
  const std::optional<HistoryContext> context = history_context(state);
  const std::optional<onestore::ExGuid> page = state.section_view ? state.section_view->current_page : std::nullopt;
  if (state.history.in_flight != 0) {
    state.history.waiting.push_back(direction);
    return {};
  }
  if (context && page) {
    HistoryTake taken = take_history_entry(state.history, direction, *page, undo_length, redo_length, *context);
    if (std::holds_alternative<history_take::Nothing>(taken)) return {};
    if (auto* go = std::get_if<history_take::GoToPage>(&taken)) {
      state.outcomes.emplace_back(action::GoToPage{go->page});
      request_redraw(state);
      return {};
    }
    if (auto* entry = std::get_if<history_take::Entry>(&taken))
      return apply_history_entry(state, std::move(entry->entry),
                                 direction == HistoryDirection::Undo ? ApplyDirection::Undo : ApplyDirection::Redo);
  }
  const canvas::CanvasOutcome outcome = canvas::undo_redo(*state.canvas, direction == HistoryDirection::Redo);
  if (const canvas::CanvasFailure* failure = outcome.failure()) return std::unexpected(failure_text(*failure));
  record_outcome(state, outcome);
  const canvas::PageEditor& after = state.canvas->editor;
  if (page && (after.undo.size() != undo_length || after.redo.size() != redo_length))
    move_page_mark(state.history, *page, direction);
  return {};
}

std::expected<void, std::string> run_waiting_presses(AppState& state, bool failed) {
  if (failed) state.history.waiting.clear();
  while (state.history.in_flight == 0 && !state.history.waiting.empty()) {
    const HistoryDirection press = state.history.waiting.front();
    state.history.waiting.erase(state.history.waiting.begin());
    if (auto stepped = undo_or_redo(state, press); !stepped) {
      state.history.waiting.clear();
      return stepped;
    }
  }
  return {};
}

// --- Structural entries and their jobs ---

void push_section_entry(AppState& state, UndoOp op) {
  const std::optional<HistoryContext> context = history_context(state);
  if (!context) return;
  record_history_entry(state.history, history_entry::Structural{context->library, std::move(op), context->section});
}

std::expected<void, std::string> run_as_undo(AppState& state, UndoOp op) {
  const std::optional<HistoryContext> context = history_context(state);
  if (!context) return std::unexpected(std::string("No section is open"));
  return apply_history_entry(state, history_entry::Structural{context->library, std::move(op), context->section},
                             ApplyDirection::New);
}

std::expected<void, std::string> apply_history_entry(AppState& state, history_entry::Structural entry,
                                                     ApplyDirection direction) {
  if (!entry.section) return apply_notebook_entry(state, std::move(entry), direction);
  if (auto committed = commit_page_edit(state); !committed) return committed;
  if (!state.section_view || !state.section_view->section) return std::unexpected(std::string("No section is open"));
  auto blank = create_new_page(state, std::nullopt);
  if (!blank) return std::unexpected(blank.error());

  const SectionView& view = *state.section_view;
  HistoryJobInputs inputs{view.section, {}, state.user_name, std::move(*blank), view.current_page};
  if (!view.notebook.empty()) {
    LibraryHandle shown = view.notebook.empty() ? nullptr : find_open_library(state, view.notebook);
    inputs.notebook = folder_reach(view.notebook, state.cache_dir.string(), std::move(shown));
  }
  ++state.history.in_flight;
  HistoryJobReport report{entry.library, entry.section, direction, {}};
  if (state.history.run_jobs_in_place) {
    report.outcome = carry_out_history_step(inputs, entry.op, direction);
    return finish_history_job(state, std::move(report));
  }
  // The step and the reading and laying out of the page it leads to run on the job; the window goes on
  // drawing, the placeholder once it waits long.
  report.job_shows_page = true;
  spawn_section_job(state.workers, HistoryStepRequest{state.proxy, std::move(inputs), std::move(entry.op), std::move(report)},
                    [](WorkerJob job, HistoryStepRequest request) { history_step_job(std::move(job), std::move(request)); });
  state.workers.pending_since = JobClock::now();
  return {};
}

std::expected<std::optional<HistoryJobResult>, std::string> carry_out_history_step(const HistoryJobInputs& inputs,
                                                                                  const UndoOp& op,
                                                                                  ApplyDirection direction) {
  auto outcome = carry_out_section_entry(inputs, op);
  if (std::holds_alternative<undo_op::PageCopyGone>(op)) {
    if (outcome && !*outcome && direction == ApplyDirection::New)
      outcome = std::unexpected(std::string("The page or the section to copy it to is gone"));
    if (!outcome) outcome = std::unexpected("Copying the page failed: " + outcome.error());
  }
  return outcome;
}

namespace undo_steps_detail {

Result finish_history_step(AppState& state, HistoryJobReport report) {
  if (state.history.in_flight > 0) --state.history.in_flight;
  // The job's own result tells the failure where the user looks.
  if (!report.outcome && report.job_shows_page) return {};
  if (!report.outcome) return std::unexpected(report.outcome.error());
  if (!*report.outcome) {
    // Nothing left to do for that entry: the same press reaches the next one.
    if (const auto press = key_press(report.direction)) return undo_or_redo(state, *press);
    return {};
  }
  HistoryJobResult& result = **report.outcome;
  follow_history_step(state, report.library, report.section, result.inverse);
  push_history_entry(state.history, push_direction(report.direction),
                     history_entry::Structural{report.library, std::move(result.inverse), report.section});
  const std::optional<HistoryContext> context = history_context(state);
  Result shown;
  if (context && context->library == report.library && report.section && context->section == *report.section)
    shown = report.job_shows_page ? install_listed_pages(state) : show_listed_page(state, result.show);
  // The pages replaced take their marks and kept editors with them, also the one just left.
  forget_page_history(state.history, result.pages);
  return shown;
}

}  // namespace undo_steps_detail

std::expected<void, std::string> finish_history_job(AppState& state, HistoryJobReport report) {
  Result finished = finish_history_step(state, std::move(report));
  Result waited = run_waiting_presses(state, !finished);
  return finished ? waited : finished;
}

// --- Kept editors ---

void keep_left_editor(AppState& state, const std::optional<onestore::ExGuid>& left, canvas::PageEditor editor) {
  if (left) save_page_editor(state.history, *left, std::move(editor));
}

std::expected<void, std::string> resume_saved_editor(AppState& state) {
  if (!state.section_view || !state.section_view->current_page || page_refuses_edits(state)) return {};
  std::optional<canvas::PageEditor> kept = take_saved_editor(state.history, *state.section_view->current_page);
  if (!kept) return {};
  if (auto resumed = canvas::restore_editor(*state.canvas, std::move(*kept)); !resumed)
    return std::unexpected(failure_text(resumed.error()));
  return {};
}

}  // namespace quillmere
