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
#include <string_view>
#include <vector>

#include "canvas/editor/records.hpp"

namespace canvas {

// The equation holding the UTF-16 offset (UTF-16 start and end), or none.
[[nodiscard]] EditResult<std::optional<onestore::Utf16Range>> equation_at(const FormattedText& text,
                                                                          std::uint32_t offset);
// The format of the character beginning at the offset; none at the end of the text.
[[nodiscard]] EditResult<std::optional<Format>> char_format_at(const FormattedText& text, std::uint32_t offset);

// The UTF-16 range [start, end) of the paragraph at the element becomes `with`, and the caret stands at
// `caret` of it, as one journaled edit (whose paragraph, holding an equation, perform_edit writes as the
// store does: paragraphs_as_stored).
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

// --- Typing, Enter and the objects around a position ---

// The format plain text takes inside or beside an equation: the last run that is not math (the first run
// when all are), its math object and embedded-object flag dropped and its math flag cleared; the
// equation font "Cambria Math" becomes "Calibri", upright, in US English.
Format format_after_equation(const FormattedText& text);

// One math object around a position of equation text, outermost first: the UTF-16 offsets of its start
// mark and just past its end mark, the argument the position lies in and whether it is a placeholder (a
// box of the one symbol U+2B1A).
struct EnclosingMathObject {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::uint64_t argument = 0;
  bool placeholder = false;
  friend bool operator==(const EnclosingMathObject&, const EnclosingMathObject&) = default;
};
std::vector<EnclosingMathObject> enclosing_math_objects(const FormattedText& equation, std::uint32_t offset);

// The equation over [start, end) of the element rebuilt in professional form from its linear text.
// Without `keep_caret` the caret goes after it; with it (typing) the text is read in the stricter typing
// mode and the caret stands before the last `after_caret` characters, inside an empty argument when
// the character before it closes one. Text that does not read as an equation, or that reads back the
// same, changes nothing.
[[nodiscard]] std::expected<EquationChange, EditorError> build_up_equation(PageEditor& editor,
                                                                           const LayoutContext& context,
                                                                           std::uint64_t element, std::uint32_t start,
                                                                           std::uint32_t end, bool keep_caret,
                                                                           std::uint32_t after_caret);
// The equation at the selection's start in its linear form.
[[nodiscard]] std::expected<EquationChange, EditorError> equation_to_linear(PageEditor& editor,
                                                                            const LayoutContext& context);

// Typed text at the selection: after a lone space or tab a web address before it becomes a link;
// otherwise, typed into an equation with nothing but object ends after it, the equation is built up.
[[nodiscard]] EditorStatus insert_typed_text(PageEditor& editor, const LayoutContext& context, std::string_view text);

// Enter with a collapsed caret inside an equation that holds objects: at its top level a carriage
// return (U+000D) in `format_after_equation`; inside an equation array a new row; inside any other
// object's argument that argument becomes a two-row equation array split at the caret. False when not
// handled (no equation, its very start or end, no objects): the caller splits the paragraph. Marks that
// do not balance fail with InvalidStructure.
[[nodiscard]] std::expected<bool, EditorError> equation_line_break(PageEditor& editor, const LayoutContext& context);

}  // namespace canvas
