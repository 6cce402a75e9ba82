// The undo history as the window drives it: the Undo and Redo commands, structural entries recorded by
// the commands that change pages, carried out on a worker thread and finished on the UI thread, and the
// page editors kept while the user looks at other pages.
//
// What stays true:
// - A history job is counted in `in_flight` from its start to its finish, whatever its outcome; while it
//   runs nothing is undone or redone, so structural steps never overlap. A press meanwhile waits for it
//   (a job that failed drops the presses waiting: they were made for what it would have done).
// - The entry being carried out is off its stack while the job runs; its inverse reaches the other stack
//   when the job finishes. A job that failed pushes nothing; one that found nothing to do lets the same
//   key press reach the next entry.
// - A kept editor comes back only to a page whose edits are saved (not an earlier version, not a
//   conflict copy, not a section in the recycle bin).
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "quillmere/app/services/undo/history.hpp"
#include "quillmere/app/services/undo/undo_op.hpp"
#include "quillmere/library/library.hpp"

namespace quillmere {

struct AppState;

// How a structural entry is applied: as the undo, the redo, or as a new change run forward.
enum class ApplyDirection : std::uint8_t { Undo, Redo, New };

// Where the inverse of a step carried out in `direction` goes.
[[nodiscard]] PushDirection push_direction(ApplyDirection direction);

// The open notebook's path (the section file for a section on its own) and the current section's key;
// none while no section is open.
[[nodiscard]] std::optional<HistoryContext> history_context(const AppState& state);
// The key of a section of the notebook at `library`, named by its file's path there.
[[nodiscard]] LibrarySectionKey section_key_of(std::string_view library, std::string_view section_path);

// Whether Undo (Redo) has something to do: a structural step is running, whose end the press waits for;
// or the page's editor has a step in that direction or a structural entry applies where the user is.
[[nodiscard]] bool history_can_step(const AppState& state, HistoryDirection direction);
// What a history job reaches of the notebook folder `folder` (its other sections by key, its recycle
// bin); the notebook is opened on the worker when a step first needs it. With `shown`, the window's own
// notebook of that folder, its sections are opened through it.
[[nodiscard]] NotebookReach folder_reach(std::string folder, std::string cache_dir,
                                         std::shared_ptr<Library> shown = nullptr);

// The Undo and Redo commands.
[[nodiscard]] std::expected<void, std::string> undo_or_redo(AppState& state, HistoryDirection direction);
// A structural job finished: the presses that waited for it carried out while no other step runs (all
// dropped when `failed`).
[[nodiscard]] std::expected<void, std::string> run_waiting_presses(AppState& state, bool failed);

// Records a change of the current section's pages; dropped while no section is open.
void push_section_entry(AppState& state, UndoOp op);
// Runs `op` as the undo of the opposite change, whose inverse becomes the undo entry. "No section is open".
[[nodiscard]] std::expected<void, std::string> run_as_undo(AppState& state, UndoOp op);
[[nodiscard]] std::expected<void, std::string> apply_history_entry(AppState& state, history_entry::Structural entry,
                                                                   ApplyDirection direction);

// What a history job hands back to the UI thread.
struct HistoryJobReport {
  std::string library;
  std::optional<LibrarySectionKey> section;
  ApplyDirection direction = ApplyDirection::New;
  std::expected<std::optional<HistoryJobResult>, std::string> outcome;
  // The job reads the page to show and the window shows it from the job's result; a failure is told
  // with that result too.
  bool job_shows_page = false;
};
[[nodiscard]] std::expected<void, std::string> finish_history_job(AppState& state, HistoryJobReport report);
// The entry's change carried out against the section, on the job's thread. A copy into another section
// is the one step whose failure says what was being done; asked for anew, a copy with nothing to copy to
// is a failure too, not a step passed over.
[[nodiscard]] std::expected<std::optional<HistoryJobResult>, std::string> carry_out_history_step(
    const HistoryJobInputs& inputs, const UndoOp& op, ApplyDirection direction);

// The open section's page list read again and installed, then `page` shown (read again from the section
// when it is the page shown already).
[[nodiscard]] std::expected<void, std::string> show_listed_page(AppState& state, const onestore::ExGuid& page);
// The open section's page list read again and installed.
[[nodiscard]] std::expected<void, std::string> install_listed_pages(AppState& state);

// The frame's page switch: the editor of the page left is kept (save_page_editor); the page now shown
// gets its kept editor back when it has one and its edits are saved.
void keep_left_editor(AppState& state, const std::optional<onestore::ExGuid>& left, canvas::PageEditor editor);
[[nodiscard]] std::expected<void, std::string> resume_saved_editor(AppState& state);

}  // namespace quillmere
