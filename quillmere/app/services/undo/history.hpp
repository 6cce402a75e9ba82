// The undo and redo stacks: one order for the edits made inside pages and the structural changes of the
// notebook. A page's own edits are undone by its page editor, whose journals hold their inverses; the
// stacks hold a page mark for each journal entry, so that Undo knows whose turn it is. A structural entry
// holds the change itself (undo_op.hpp) and the notebook and section it belongs to; it applies only
// while the user is in that notebook (and section), and is skipped, not dropped, elsewhere.
//
// What stays true:
// - After every save of the page on screen, its marks on `undo` number its editor's undo journal and
//   those on `redo` its redo journal (reconcile_page_marks).
// - A page's marks live exactly as long as its editor: on screen, or kept in `saved_editors` (at most
//   kMaxSavedEditors, oldest first). An editor pushed out, or left with nothing to undo, takes its marks.
// - A new change makes the recorded structural redo steps unreachable and drops them; page marks on
//   `redo` stay, their number is the editor's business.
// - While a structural step runs on a worker (`in_flight` not zero) nothing is undone or redone; Undo
//   and Redo pressed meanwhile wait in `waiting` and are carried out, in order, once it is done.
// Everything here runs on the UI thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "canvas/canvas.hpp"
#include "onestore/onestore.hpp"
#include "quillmere/app/state/undo_state.hpp"
#include "quillmere/app/services/undo/undo_op.hpp"

namespace quillmere {

inline constexpr std::size_t kMaxSavedEditors = 50;

// Where an entry goes: onto `redo`, onto `undo`, or onto `undo` as a new change.
enum class PushDirection : std::uint8_t { ToRedo, ToUndo, New };

// Where the user is: the open notebook's path and the current section's key (all zero when none).
struct HistoryContext {
  std::string library;
  LibrarySectionKey section{};
  friend bool operator==(const HistoryContext&, const HistoryContext&) = default;
};

// Whether the structural entry belongs where the user is: the same library, byte for byte, and no
// section or the same section.
[[nodiscard]] bool entry_matches(const history_entry::Structural& entry, const HistoryContext& context);

void push_history_entry(UndoHistory& history, PushDirection direction, HistoryEntry entry);
void record_history_entry(UndoHistory& history, HistoryEntry entry);

namespace history_take {
struct Nothing {
  friend bool operator==(const Nothing&, const Nothing&) = default;
};
// The newest applicable entry is the page's own: the editor undoes it.
struct InPage {
  friend bool operator==(const InPage&, const InPage&) = default;
};
// The user is taken to the page first (a new page whose own edits come before its removal).
struct GoToPage {
  onestore::ExGuid page;
  friend bool operator==(const GoToPage&, const GoToPage&) = default;
};
// A structural entry, removed from its stack.
struct Entry {
  history_entry::Structural entry;
  friend bool operator==(const Entry&, const Entry&) = default;
};
}  // namespace history_take
using HistoryTake = std::variant<history_take::Nothing, history_take::InPage, history_take::GoToPage,
                                 history_take::Entry>;

// What Undo (Redo) takes for the page on screen, whose editor's journals are `undo_length` and
// `redo_length` long, where the user is.
[[nodiscard]] HistoryTake take_history_entry(UndoHistory& history, HistoryDirection direction,
                                             const onestore::ExGuid& page, std::size_t undo_length,
                                             std::size_t redo_length, const HistoryContext& context);

// The page's marks brought in line with its editor's journals. `open_run`: the editor's newest entry is
// a typing edit that later typing extends (its mark moves to the top as the newest change).
void reconcile_page_marks(UndoHistory& history, const onestore::ExGuid& page, std::size_t undo_length,
                          std::size_t redo_length, bool open_run);
// `count` of the page's newest marks removed from the stack.
void trim_page_marks(std::vector<HistoryEntry>& stack, const onestore::ExGuid& page, std::size_t count);
// The page's newest mark moved from `undo` to `redo` (Undo) or back (Redo).
void move_page_mark(UndoHistory& history, const onestore::ExGuid& page, HistoryDirection direction);

// The editor of a page just left: kept while it has something to undo or redo and no composition open;
// otherwise the page is forgotten.
void save_page_editor(UndoHistory& history, const onestore::ExGuid& page, canvas::PageEditor editor);
[[nodiscard]] std::optional<canvas::PageEditor> take_saved_editor(UndoHistory& history, const onestore::ExGuid& page);

void drop_structural_entries(std::vector<HistoryEntry>& stack);
void forget_pages(std::vector<HistoryEntry>& stack, std::span<const onestore::ExGuid> pages);
void forget_saved_editor(UndoHistory& history, const onestore::ExGuid& page);
void forget_saved_editors(UndoHistory& history, std::span<const onestore::ExGuid> pages);
// The pages' kept editors and their marks on both stacks gone: their journals no longer describe the
// pages as they are stored.
void forget_page_history(UndoHistory& history, std::span<const onestore::ExGuid> pages);
void drop_library_entries(std::vector<HistoryEntry>& stack, std::string_view library);

// The number of the page's marks on the stack.
[[nodiscard]] std::size_t count_page_marks(std::span<const HistoryEntry> stack, const onestore::ExGuid& page);

}  // namespace quillmere
