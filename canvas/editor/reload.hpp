// Taking a newer stored version of the open page into the editor without losing the user's place.
//
// The merge compares the page as the editor shows it (its stored base with the operations handed over
// since, or the editor's own page model when there is no base or it cannot be replayed) with the newer
// page. Outlines the newer page did not change keep their editable state; a changed outline is opened
// afresh and a caret in it is carried across the text change; undo and redo keep every entry that does
// not touch changed content. A merge either changes nothing but the stored base or replaces the editor
// whole: nothing is partly merged.
#pragma once

#include <cstdint>
#include <expected>
#include <set>
#include <span>
#include <vector>

#include "canvas/editor/records.hpp"

namespace canvas {

enum class PageMergeOutcome : std::uint8_t { Unchanged = 0, Rebuilt = 1 };
using PageMergeStatus = std::expected<PageMergeOutcome, EditorError>;

// What a merge found changed, for deciding which journal entries still apply.
struct MergeChanges {
  bool title_changed = false;    // the page's date block was taken from the newer page
  bool objects_changed = false;  // the canvas objects were taken from the newer page
  std::set<ExGuid> outlines;     // outlines on one page only, or on both with different content
  std::span<const EditableOutline> merged_outlines;  // the editor's outlines after the merge
};

// The editor's PageBase always becomes the newer page with no operations, whatever else happens.
[[nodiscard]] PageMergeStatus merge_stored_page(PageEditor& editor, onestore::Page newer, const LayoutContext& context);

// Replaces the editor with `other`, opened for the same page, once `other` is brought to the stored page
// this editor is based on; without a base the editor stays and `other` is dropped.
[[nodiscard]] PageMergeStatus adopt_editor(PageEditor& editor, PageEditor other, const LayoutContext& context);

// A text position of the old document in the new outline: the same leaf by identity, the offset carried
// over the common prefix and suffix of the two texts; offset 0 of the leaf at the same index (or the last
// one) when the leaf is gone.
TextPosition map_text_position(const OutlineDocument& old_document, const EditableOutline& outline,
                               std::uint64_t element, std::uint32_t offset);

// A group reaching this ends the program: groups are tested member by member.
bool journal_entry_touches_changes(const MergeChanges& changes, const JournalEntry& entry);

// The entries that still apply, in their order; a group goes whole when any member touches the changes.
std::vector<JournalEntry> prune_journal(std::vector<JournalEntry> entries, const MergeChanges& changes);

}  // namespace canvas
