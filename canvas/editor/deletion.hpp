// Backspace and Delete, the removal of a focused object, the whole-page clear, indentation and the moving
// of paragraphs. Every change goes through perform_edit, so each key press is one undo step (backward
// deletion at a typing run's caret joins the run's step, typing.hpp).
//
// The Backspace ladder at a paragraph's start: the bullet goes first, then one level of indentation,
// and only then is the paragraph joined to the previous one. A deleted range becomes empty text in the
// format of the run at its start.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "canvas/editor/caret.hpp"
#include "canvas/editor/records.hpp"

namespace canvas {

// Backspace (backward) and Delete: the selection, or one cluster of the text layout beside the caret.
[[nodiscard]] EditorStatus delete_character(PageEditor& editor, const LayoutContext& context, bool backward);
// Ctrl+Backspace (WordLeft) and Ctrl+Delete (WordRight).
[[nodiscard]] EditorStatus delete_by_motion(PageEditor& editor, const LayoutContext& context, CaretMotion motion);
// An ordered range of the active outline; an empty one changes nothing.
[[nodiscard]] EditorStatus delete_range(PageEditor& editor, const LayoutContext& context, const TextRange& range);
// delete_range that joins the typing run.
[[nodiscard]] EditorStatus delete_range_in_run(PageEditor& editor, const LayoutContext& context,
                                               const TextRange& range);
// An object inside an outline loses its element; a picture (not a background one) or a file placed on
// the page leaves the page. False when no such object is found; nothing changes then.
[[nodiscard]] std::expected<bool, EditorError> delete_focused_object(PageEditor& editor, const LayoutContext& context,
                                                 const ExGuid& object);
// Removes the outlines of a whole-page selection but the title; with `keep_last` the last of them stays,
// selected whole, else one empty new outline takes the first one's place.
[[nodiscard]] EditorStatus clear_page_body(PageEditor& editor, const LayoutContext& context, bool keep_last);
// The selected paragraphs one level deeper or shallower, their lists re-derived for the new level.
[[nodiscard]] EditorStatus change_indent(PageEditor& editor, const LayoutContext& context, bool outdent);
// The selected paragraphs with their nested ones swapped with the sibling block above or below.
[[nodiscard]] EditorStatus move_paragraphs(PageEditor& editor, const LayoutContext& context, bool up);
// The character format of a paragraph style; InvalidStructure when the reference names no style.
[[nodiscard]] std::expected<onestore::Format, EditError> style_format(const PageEditor& editor,
                                                                     const std::optional<ExGuid>& style);
// The style format whose settings are undone in the rest of paragraph `rest` joined onto `first`: the
// first's, when the two paragraphs' styles differ; under one style the rest shows as it did, undone nothing.
[[nodiscard]] std::expected<onestore::Format, EditError> joining_style_format(const PageEditor& editor,
                                                                             const PageParagraph& first,
                                                                             const PageParagraph& rest);
// replace_in_document over one of the editor's outline documents, with joining_style_format for the
// paragraphs where a range over two paragraphs starts and ends (looked up only then, as only then is a
// rest joined on).
[[nodiscard]] std::expected<DocumentSplice, EditError> replace_in_outline(const PageEditor& editor,
                                                                        const OutlineDocument& document,
                                                                        const TextRange& range,
                                                                        std::vector<FormattedText> texts);

// The new paragraphs of a splice that cuts the paragraph at `element` (the splice's first paragraph is
// what stays of it) in the form the store gives them. The lowering decides whether the one right after
// the first is split off it (its runs kept) or inserted (onestore::lowered_as_split), and inserts those
// after it; one it inserts the store keeps in its inserted form (a language where a run has none, a zero
// spacing unset), and under a style with only the store's languages, since the style operation after the
// insertion gives the runs their spacing back. Paragraphs the outline holds already stay as they are.
void new_paragraphs_as_stored(const PageEditor& editor, std::uint64_t element, DocumentSplice& splice);

// A list definition for one level deeper or shallower: a numbering steps through arabic, lower letters
// and lower roman numerals, a bullet through the disc, the circle and the square; none for any other.
std::optional<onestore::Definition> relevel_list_definition(const onestore::Definition& list, bool deeper);

// The selection's ends in document order.
TextRange ordered_selection(const OutlineSelection& selection);

}  // namespace canvas
