// New content put into the page at the caret: pictures, files and recordings as paragraphs of their own
// (or as free objects where a new, empty outline waits), the paragraph break of the Enter key, and pasted
// text or clipboard fragments. Every change goes through perform_edit or the object edits, so each
// command is one undo step with its page operations recorded; a command that first deletes a selection
// crossing tables or cells groups the deletion with the rest.
//
// The canvas calls these only while no page object has the focus and no input-method text is open.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "canvas/editor/records.hpp"

namespace canvas {

// The picture as a paragraph at the caret; in a new empty outline a free picture at the outline's place
// with the caret waiting on the grid line below it; from the page title into the body below it.
[[nodiscard]] EditorStatus insert_picture(PageEditor& editor, const LayoutContext& context, onestore::Image picture);
// The file as a paragraph at the caret; in a new empty outline a free file 54 points wide.
[[nodiscard]] EditorStatus insert_attachment(PageEditor& editor, const LayoutContext& context,
                                             onestore::Attachment attachment);
// The selection becomes the text before it, the object's own paragraph and the text after it; the caret
// goes to the start of the text after.
[[nodiscard]] EditorStatus insert_object_paragraph(PageEditor& editor, const LayoutContext& context,
                                                   std::variant<onestore::Image, onestore::Attachment> object);
// The finished recording placed directly before the paragraph its start put on the page (an ordinary
// file insertion when that paragraph is gone). The recording record is cleared whatever the outcome;
// with none under way InvalidRange, with other recording data InvalidStructure.
[[nodiscard]] EditorStatus insert_recording(PageEditor& editor, const LayoutContext& context,
                                            onestore::Attachment recording);
// A picture delivered for a known paragraph, put directly before it; false when the outline or the
// paragraph is gone (nothing is inserted then). The active outline and its selection stay.
[[nodiscard]] std::expected<bool, EditorError> insert_picture_before(PageEditor& editor, const LayoutContext& context,
                                                                     const ExGuid& outline, const ExGuid& paragraph,
                                                                     onestore::Image picture);

// Plain text replacing the selection, one paragraph per line (a line's closing carriage return dropped,
// a final line feed making no empty line, its other control characters and tabs spaces), in the typing
// format with the given language.
[[nodiscard]] EditorStatus paste_text(PageEditor& editor, const LayoutContext& context, std::string_view text,
                                      std::uint32_t language);

namespace fragment {
struct Text {
  std::string text;
};
struct Picture {
  onestore::SharedBytes bytes;
  float width = 0;
  float height = 0;
};
struct Break {};
}  // namespace fragment
using Fragment = std::variant<fragment::Text, fragment::Picture, fragment::Break>;

// The fragments in order as one undo step; after each break the outline and paragraph holding the caret.
// The first failure stops the rest (what came before stays, grouped).
[[nodiscard]] std::expected<std::vector<std::pair<ExGuid, ExGuid>>, EditorError> paste_fragments(
    PageEditor& editor, const LayoutContext& context, std::vector<Fragment> fragments, std::uint32_t language);

// Enter: the paragraph split at the caret (the selection deleted first). At a paragraph's start its tags
// go down with its text; at the end of a paragraph whose style names a following style the new paragraph
// takes that style; in an empty paragraph the list ends unless the next sibling carries one on.
[[nodiscard]] EditorStatus split_paragraph(PageEditor& editor, const LayoutContext& context);

// The style a paragraph split gives the new paragraph: the next-style name when it differs from the
// style's own name, else none.
std::optional<std::string> next_style_if_different(const std::optional<std::string>& next,
                                                   const std::optional<std::string>& own);

// The first definition equal in kind and format, else the definition added under a fresh identity.
[[nodiscard]] std::expected<ExGuid, EditError> find_or_add_definition(Definitions& definitions,
                                                                     onestore::Definition definition);

// The paragraph style definition with exactly that name: the first in key order equal in kind and format
// to `requested` when one is given and equal, else the first so named; none when no style has the name.
const Definitions::value_type* style_definition_named(const Definitions& definitions, std::string_view name,
                                                      const onestore::Definition* requested);

// The page definition of the paragraph style with that name, added from the editor's styles when the page
// lacks it; none when neither knows it, except "p", which is made in the editor's default font.
[[nodiscard]] std::expected<std::optional<ExGuid>, EditError> find_or_add_named_style(PageEditor& editor,
                                                                                      std::string_view name);

OutlineSelection active_selection(const PageEditor& editor);

}  // namespace canvas
