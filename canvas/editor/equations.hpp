// Equations in the text of the active outline: inserted over the selection or started at a caret,
// turned between their professional (built-up) and linear forms, and the range primitive both use.
//
// An equation is a stretch of consecutive runs marked as math; a position lies in it when it is within
// the stretch, its two ends included. The professional form marks its structures with U+FDD0, U+FDEE
// and U+FDEF (format/math_markers.hpp); the linear form is the same equation typed out as one run of
// linear math text, as the store's linear writer and parser read it.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>

#include "canvas/editor/records.hpp"

namespace canvas {

// The equation holding the UTF-16 offset (UTF-16 start and end), or none.
[[nodiscard]] EditResult<std::optional<onestore::Utf16Range>> equation_at(const FormattedText& text,
                                                                          std::uint32_t offset);
// The format of the character beginning at the offset; none at the end of the text.
[[nodiscard]] EditResult<std::optional<Format>> char_format_at(const FormattedText& text, std::uint32_t offset);

// The UTF-16 range [start, end) of the paragraph at the element becomes `with`, and the caret stands at
// `caret` of it, as one journaled edit. A paragraph that then holds an equation has every run without a
// language given US English, as the store writes such a paragraph.
[[nodiscard]] EditorStatus replace_paragraph_range(PageEditor& editor, const LayoutContext& context,
                                                   std::uint64_t element, std::uint32_t start, std::uint32_t end,
                                                   FormattedText with, std::uint32_t caret);

// A selection becomes equations, one per paragraph it covers, as one undo step; at a caret in an
// equation that equation takes its professional form; at any other caret the next typed text starts an
// equation there (the text is not changed).
[[nodiscard]] EditorStatus insert_equation(PageEditor& editor, const LayoutContext& context);

enum class EquationForm : std::uint8_t { Professional, Linear };
enum class EquationChange : std::uint8_t { NothingToDo, Converted };

// The equation over [start, end) of the element written again in the form. An equation whose structures
// have no linear form, or whose structure marks do not pair, is refused with UnsupportedContent.
[[nodiscard]] std::expected<EquationChange, EditorError> convert_equation(PageEditor& editor,
                                                                          const LayoutContext& context,
                                                                          std::uint64_t element, std::uint32_t start,
                                                                          std::uint32_t end, EquationForm form);
// The equation at the selection's start in the form; nothing to do without one.
[[nodiscard]] std::expected<EquationChange, EditorError> set_equation_form(PageEditor& editor,
                                                                           const LayoutContext& context,
                                                                           EquationForm form);
[[nodiscard]] EditorStatus equation_to_professional(PageEditor& editor, const LayoutContext& context);

// Whether the selection's start lies in an equation.
bool selection_in_equation(const PageEditor& editor);

// The earlier of the active outline's anchor and focus (the anchor when equal).
TextPosition selection_start(const PageEditor& editor);

}  // namespace canvas
