// The editor's side of pointer gestures: a point turned into a text position or range, a press just below
// an outline that extends it with empty paragraphs, the caret moved from the page title into the body,
// and the ends of drags: one outline or every outline moved, a picture or file placed, an outline's width
// changed. Also the two operations that replace the selection with text (spelling suggestions, inserts)
// and one step of the select-all command.
//
// The canvas owns the pointer: it converts window positions into page points, counts clicks, keeps the
// gesture, snaps and previews; it calls these with points in the coordinates each names. The page title
// is never moved, resized or extended. Every operation that changes geometry refuses non-finite numbers
// and sizes not above 0 before it changes anything, and finishes an open pre-edit first, so that a drag
// never loses pre-edit text.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/editor/records.hpp"
#include "draw/edit/clicks.hpp"

namespace canvas {

// What a press selects: a caret (single click), the word under it (double), its paragraph (triple).
enum class ClickMode : std::uint8_t { Caret, Word, Paragraph };

// The press's mode from the click counter, which advances 0, 1, 2, 0 for presses close in time and place.
ClickMode press_click_mode(draw::ClickCounter& counter, std::chrono::steady_clock::time_point now,
                           draw::Point page_point, float tolerance);

// --- Hit testing ---

// The selection a press at (x, y) makes, in the active outline's coordinates. The paragraph mode takes the
// paragraph break with it when the next laid-out paragraph directly follows in the same container.
[[nodiscard]] std::expected<OutlineSelection, EditError> hit_test_point(const PageEditor& editor, ClickMode mode,
                                                                        float x, float y);

// A press up to 27 points below an outline's last line, within its width, in that outline's coordinates:
// the outline becomes a working copy with empty paragraphs appended (at most 256) until it reaches the
// point, and the caret goes into the last one. The next applied edit commits the copy and drops the
// appended paragraphs that stayed empty; focus elsewhere discards it. Any other press changes nothing.
// On failure the editor is as before the press.
[[nodiscard]] EditorStatus extend_outline_to_point(PageEditor& editor, const LayoutContext& context,
                                                   const ExGuid& outline, float x, float y);

// --- The body below the title ---

// With the caret in the page title: the caret goes one grid line (14.4 + 18k) below the title, into the
// body outline there or into a new 468-point outline started at that point.
[[nodiscard]] EditorStatus focus_and_select(PageEditor& editor, const LayoutContext& context);
// Where the body begins below the title outline; none without a title outline.
std::optional<draw::Point> body_start_below_title(const PageEditor& editor);
// A new outline of one empty paragraph (the page's "p" style, else the default font) as the active
// outline; it enters the page with its first content.
[[nodiscard]] EditorStatus start_outline_at(PageEditor& editor, const LayoutContext& context, float x, float y,
                                            float width);

// --- Drags ---

// An outline's new page position; the title refuses with UnsupportedContent, an unknown identity with
// InvalidRange. Dropping it where it is records nothing.
[[nodiscard]] std::expected<void, EditError> move_outline(PageEditor& editor, const ExGuid& outline, float x, float y);
// Every outline but the title moved by the offset, one undo step that selects the page body again.
[[nodiscard]] EditorStatus move_all_outlines(PageEditor& editor, float dx, float dy);
// A picture's or file's new place and size (page points); a file keeps its size, a background picture is
// not found.
[[nodiscard]] EditorStatus place_object(PageEditor& editor, const LayoutContext& context, const ExGuid& object,
                                        float x, float y, float width, float height);
// The active outline laid out at a new width, never narrower than its tables; the editor is unchanged.
[[nodiscard]] std::expected<EditableOutline, EditorError> relayout_outline_width(const PageEditor& editor,
                                                                                 const LayoutContext& context,
                                                                                 float width);
[[nodiscard]] EditorStatus resize_outline(PageEditor& editor, const LayoutContext& context, float width);

// Added to the right edge of a table's last cell: the narrowest an outline holding it may become.
inline constexpr float kTableWidthSlack = 1.77f;

// --- Lookups ---

// A free attachment first, then one inside an outline.
const onestore::Attachment* find_attachment(const PageEditor& editor, const ExGuid& attachment);
// The link of a free picture that is not a background picture, else of one inside an outline.
std::optional<std::string> picture_link(const PageEditor& editor, const ExGuid& picture);

// --- The selection replaced or widened ---

// One paragraph of the text in the format of the run at the selection's later end.
[[nodiscard]] EditorStatus replace_selection_text(PageEditor& editor, const LayoutContext& context,
                                                  std::string_view text);
// The selection, widened over the equations it touches, replaced by the paragraphs (at least one); the
// caret goes to the end of the last. Typing passes `widen_caret` clear: a caret types into the equation
// it touches instead of replacing it.
[[nodiscard]] EditorStatus replace_selection_paragraphs(PageEditor& editor, const LayoutContext& context,
                                                        std::vector<FormattedText> paragraphs,
                                                        bool widen_caret = true);
// The selection stretched over every equation either end touches; nothing is journaled.
[[nodiscard]] std::expected<void, EditError> widen_selection_over_equations(PageEditor& editor);
// The selection's ends moved out of the equation objects they do not share (placeholders whole); the
// Enter key's adjustment, which leaves a caret inside an equation where it is. Nothing is journaled.
[[nodiscard]] std::expected<void, EditError> adjust_selection_for_equations(PageEditor& editor);
// One step of select-all: the paragraph, the enclosing units (subtree, cell, row, table), the title text,
// then the whole outline, then every outline of the body; a step past that changes nothing.
[[nodiscard]] std::expected<void, EditError> select_more(PageEditor& editor);

}  // namespace canvas
