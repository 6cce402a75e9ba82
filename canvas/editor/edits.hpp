// Every change of a page's outlines, of the active outline and of its selection. apply_change applies
// one checked splice to the active outline and returns its inverse, recording nothing; apply_edit commits
// an applied change: it journals the inverse, records the page operations for the store, empties the
// redo journal and settles the life of the active outline. perform_edit is the one call editing commands
// use for a journaled change; it first fits the columns of the tables the change touches (table/table.hpp).
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "canvas/editor/records.hpp"

namespace canvas {

[[nodiscard]] EditorStatus perform_edit(PageEditor& editor, const LayoutContext& context, DocumentSplice splice,
                                        const OutlineSelection& selection);

[[nodiscard]] std::expected<InverseEdit, EditorError> apply_change(
    PageEditor& editor, const LayoutContext& context, DocumentSplice splice, const OutlineSelection& selection,
    bool finish_open, std::optional<std::vector<ObjectPosition>> positions);

void apply_edit(PageEditor& editor, InverseEdit inverse);

// False when no editable outline has that identity; nothing changes then.
bool focus_outline(PageEditor& editor, const ExGuid& outline);
// False when refused (an end names no laid-out text leaf or no valid offset); nothing changes then.
bool set_selection(PageEditor& editor, const OutlineSelection& selection);
void finish_provisional_edit(PageEditor& editor);

enum class Reverted : std::uint8_t { NothingOpen, Withdrawn };
[[nodiscard]] std::expected<Reverted, EditorError> revert_provisional_edit(PageEditor& editor,
                                                                           const LayoutContext& context);

// Makes everything journaled since `mark` one undo step; false when nothing was recorded since.
bool group_journal_since(PageEditor& editor, std::uint64_t mark, bool page_wide);

[[nodiscard]] std::expected<void, EditError> duplicate_paragraph_definitions(PageEditor& editor,
                                                                            DocumentSplice& splice);
[[nodiscard]] std::expected<std::vector<ObjectPosition>, EditorError> pushed_object_positions(
    const PageEditor& editor, float new_height);
float outline_bottom(const PageEditor& editor, const ExGuid& outline, float base);

[[nodiscard]] std::expected<void, EditError> stamp_recording_media(const PageEditor& editor, DocumentSplice& splice,
                                                                  std::chrono::steady_clock::time_point now);
// Every paragraph whose text the splice changes takes the text the store keeps after the change
// (onestore::stored_paragraph_text: an equation written whole, else the changed middle replaced and the
// runs formatted over the style, no language taken away), so that the editor and the store hold one page.
// A run left without a language stays so: the store's reader lends it the one the store defaulted.
// Formatting alone is changed by the formatting commands as the store changes it; an undo (`equations`
// false) gives a paragraph that holds an equation back as it was. Paragraphs the splice brings in new
// are stored as they are and stay so.
[[nodiscard]] std::expected<void, EditError> paragraphs_as_stored(const PageEditor& editor, DocumentSplice& splice,
                                                                bool equations);
[[nodiscard]] EditorStatus layout_precheck(const PageEditor& editor, const LayoutContext& context,
                                           const DocumentSplice& splice);

// The place of the first editable outline with that identity (a working copy standing for its list
// entry), else of the first page object with it; the page date and outline references have none.
std::optional<ObjectPosition> outline_by_identity(const PageEditor& editor, const ExGuid& identity);
// Puts the outline or object of the position's identity there; false when none has it.
bool move_by_identity(PageEditor& editor, const ObjectPosition& position);

// The band below a growing title: tops from old_bottom + 10.8 up to (not including) new_bottom + 11.52,
// meeting [left, right] horizontally.
struct PushBand {
  float old_bottom = 0;
  float new_bottom = 0;
  float left = 0;
  float right = 0;
};
// The smallest top in the band among the body outlines, the pictures of a known size not behind the
// page and the placeholder boxes not of the title; none when nothing lies there.
std::optional<float> band_top(const PageEditor& editor, const PushBand& band);
// Every body outline, then every such picture and placeholder, whose top is at or below `top`, moved
// down by `shift`; InvalidGeometry when a moved top is not finite.
[[nodiscard]] std::expected<std::vector<ObjectPosition>, EditorError> band_positions(const PageEditor& editor,
                                                                                     float top, float shift);

}  // namespace canvas
