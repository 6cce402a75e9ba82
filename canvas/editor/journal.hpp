// Undo and redo: each replays the newest entry of its journal as an edit of its own, which records its
// page changes and pushes the opposite entry on the other journal.
//
// A replay first checks that the entry still applies to the editor (its outline, object, title or index
// is there); an entry that does not is refused with Edit InvalidRange and handed back unchanged, so it
// stays on its journal. A group replays its members newest first and is undone whole or not at all: when
// a member cannot replay, the members replayed before it are replayed back, and the editor, its pending
// page changes and the group are as they were.
#pragma once

#include <cstdint>
#include <expected>
#include <vector>

#include "canvas/editor/records.hpp"

namespace canvas {

// What undo and redo did when they succeeded: nothing (an empty journal) or one entry (or an open
// pre-edit) undone or redone.
enum class Replayed : std::uint8_t { Nothing, Entry };

[[nodiscard]] std::expected<Replayed, EditorError> undo_edit(PageEditor& editor, const LayoutContext& context);
[[nodiscard]] std::expected<Replayed, EditorError> redo_edit(PageEditor& editor, const LayoutContext& context);

// On success `entry` is the inverse of the replayed one; on failure it is the given entry, unchanged.
struct Replay {
  JournalEntry entry;
  EditorStatus status;
};
[[nodiscard]] Replay replay_journal_entry(PageEditor& editor, const LayoutContext& context, JournalEntry entry);

// Appends to one journal without touching the other.
void push_journal_entry(std::vector<JournalEntry>& journal, JournalEntry entry);

}  // namespace canvas
