// Equations in the text of the active outline.
//
// Index:
//   1. Lookups: the equation at an offset, the format of a character
//   2. Replacing a range of one paragraph
//   3. Inserting an equation
//   4. The two forms
#include "canvas/editor/equations.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "canvas/document/spans.hpp"
#include "canvas/editor/deletion.hpp"
#include "canvas/editor/edits.hpp"
#include "canvas/editor/format/state.hpp"
#include "canvas/editor/links.hpp"
#include "onestore/onestore.hpp"

namespace canvas {

namespace equations_detail {

EditorError edit_error(EditError error) { return editor_error::Edit{error}; }

bool is_math(const onestore::Span& span) { return span.format.math.value_or(false); }

// The store writes every run of a paragraph holding an equation with a language, US English where the
// run has none; the editor gives the paragraph the same runs, so that both hold the same page.
constexpr std::uint32_t kStoreLanguage = 0x0409;

void give_runs_language(FormattedText& text) {
  if (std::ranges::none_of(text.spans, [](const onestore::Span& span) { return !span.format.language; })) return;
  std::vector<onestore::TextPiece> pieces;
  for (std::size_t i = 0; i < text.spans.size(); ++i) {
    Format format = text.spans[i].format;
    if (!format.language) format.language = kStoreLanguage;
    pieces.push_back({onestore::span_text(text, i), std::move(format)});
  }
  text = onestore::formatted_text_from_pieces(pieces);
}

// The equation's runs read back into math nodes; structure marks that do not pair cannot be written again.
std::expected<std::vector<onestore::MathNode>, EditorError> equation_nodes(const FormattedText& equation) {
  auto nodes = onestore::equation_objects(equation);
  if (!nodes) return std::unexpected(edit_error(EditError::UnsupportedContent));
  return std::move(*nodes);
}

}  // namespace equations_detail

namespace eqd = equations_detail;

// --- 1. Lookups ---

EditResult<std::optional<onestore::Utf16Range>> equation_at(const FormattedText& text, std::uint32_t offset) {
  auto at = onestore::byte_offset(text.text, offset);
  if (!at) return std::unexpected(at.error());
  std::uint64_t run_start = 0;
  std::optional<std::uint64_t> stretch_start;
  for (std::size_t i = 0; i < text.spans.size(); ++i) {
    const onestore::Span& span = text.spans[i];
    const bool math = eqd::is_math(span);
    if (math && !stretch_start) stretch_start = run_start;
    const bool closes = math && (i + 1 == text.spans.size() || !eqd::is_math(text.spans[i + 1]));
    if (closes && *stretch_start <= *at && *at <= span.end) {
      auto start = onestore::utf16_offset(text.text, *stretch_start);
      if (!start) return std::unexpected(start.error());
      auto end = onestore::utf16_offset(text.text, span.end);
      if (!end) return std::unexpected(end.error());
      return onestore::Utf16Range{*start, *end};
    }
    if (!math || closes) stretch_start.reset();
    run_start = span.end;
  }
  return std::nullopt;
}

EditResult<std::optional<Format>> char_format_at(const FormattedText& text, std::uint32_t offset) {
  auto at = onestore::byte_offset(text.text, offset);
  if (!at) return std::unexpected(at.error());
  if (*at >= text.text.size()) return std::nullopt;
  const auto run = std::ranges::find_if(text.spans, [&](const onestore::Span& span) { return span.end > *at; });
  if (run == text.spans.end()) return std::nullopt;
  return run->format;
}

TextPosition selection_start(const PageEditor& editor) {
  return ordered_selection(active_outline(editor).selection).start;
}

bool selection_in_equation(const PageEditor& editor) {
  const TextPosition start = selection_start(editor);
  const FormattedText* text = paragraph_text(active_outline(editor).document, start.element);
  if (!text) return false;
  const auto equation = equation_at(*text, start.offset);
  return equation && equation->has_value();
}

// --- 2. Replacing a range of one paragraph ---

EditorStatus replace_paragraph_range(PageEditor& editor, const LayoutContext& context, std::uint64_t element,
                                     std::uint32_t start, std::uint32_t end, FormattedText with,
                                     std::uint32_t caret) {
  const FormattedText* text = paragraph_text(active_outline(editor).document, element);
  if (!text) return std::unexpected(eqd::edit_error(EditError::InvalidRange));
  FormattedText changed = *text;
  auto replaced = onestore::replace_text_range(changed, {{start, end}, std::move(with)});
  if (!replaced) return std::unexpected(eqd::edit_error(replaced.error()));
  if (onestore::is_equation_text(changed)) eqd::give_runs_language(changed);
  return edit_link(editor, context, element, std::move(changed), OutlineSelection{element, caret, element, caret, 0, 0});
}

// --- 3. Inserting an equation ---

namespace equations_detail {

// The piece [start, end) of one paragraph as an equation of its linear text, caret after it.
EditorStatus equation_over(PageEditor& editor, const LayoutContext& context, std::uint64_t element,
                           std::uint32_t start, std::uint32_t end) {
  const FormattedText* text = paragraph_text(active_outline(editor).document, element);
  if (!text) return std::unexpected(edit_error(EditError::InvalidRange));
  auto plain = range_text(*text, start, end);
  if (!plain) return std::unexpected(edit_error(plain.error()));
  std::ranges::replace(*plain, '\n', ' ');
  auto format = char_format_at(*text, start);
  if (!format) return std::unexpected(edit_error(format.error()));
  FormattedText equation = onestore::equation_text(onestore::parse_linear_equation(*plain, false),
                                                   format->value_or(Format{}));
  auto length = onestore::utf16_units(equation.text);
  if (!length) return std::unexpected(edit_error(length.error()));
  return replace_paragraph_range(editor, context, element, start, end, std::move(equation), start + *length);
}

}  // namespace equations_detail

EditorStatus insert_equation(PageEditor& editor, const LayoutContext& context) {
  const EditableOutline& outline = active_outline(editor);
  const TextRange range = ordered_selection(outline.selection);
  if (range.start == range.end) {
    if (const FormattedText* text = paragraph_text(outline.document, range.start.element)) {
      auto equation = equation_at(*text, range.start.offset);
      if (!equation) return std::unexpected(eqd::edit_error(equation.error()));
      if (*equation) return equation_to_professional(editor, context);
    }
    auto format = typing_format_at(editor, range.start.element, range.start.offset);
    if (!format) return std::unexpected(format.error());
    editor.typing_format = TypingFormat{outline.identity, range.start.element, range.start.offset,
                                        equation_typing_format(*format)};
    return {};
  }
  const std::uint64_t mark = editor.undo.size();
  EditorStatus status;
  for (std::uint64_t element = range.start.element; element <= range.end.element && status; ++element) {
    const FormattedText* text = paragraph_text(active_outline(editor).document, element);
    if (!text) {
      status = std::unexpected(eqd::edit_error(EditError::InvalidRange));
      break;
    }
    const std::uint32_t start = element == range.start.element ? range.start.offset : 0;
    const std::uint32_t end = element == range.end.element ? range.end.offset : leaf_length(*text);
    if (start >= end) continue;
    status = eqd::equation_over(editor, context, element, start, end);
  }
  (void)group_journal_since(editor, mark, false);  // nothing pushed when the first piece failed
  return status;
}

// --- 4. The two forms ---

std::expected<EquationChange, EditorError> convert_equation(PageEditor& editor, const LayoutContext& context,
                                                            std::uint64_t element, std::uint32_t start,
                                                            std::uint32_t end, EquationForm form) {
  const FormattedText* text = paragraph_text(active_outline(editor).document, element);
  if (!text) return std::unexpected(eqd::edit_error(EditError::InvalidRange));
  auto piece = onestore::text_range_bytes(*text, start, end);
  if (!piece) return std::unexpected(eqd::edit_error(piece.error()));
  auto nodes = eqd::equation_nodes(*piece);
  if (!nodes) return std::unexpected(nodes.error());
  const Format& base = piece->spans.front().format;
  std::optional<FormattedText> written;
  if (form == EquationForm::Linear) {
    written = onestore::linear_equation_runs(*nodes, base);
  } else if (auto linear = onestore::write_linear_equation(*nodes)) {
    written = onestore::equation_text(onestore::parse_linear_equation(*linear, false), base);
  }
  if (!written) return std::unexpected(eqd::edit_error(EditError::UnsupportedContent));
  if (*written == *piece) return EquationChange::NothingToDo;
  auto length = onestore::utf16_units(written->text);
  if (!length) return std::unexpected(eqd::edit_error(length.error()));
  auto replaced =
      replace_paragraph_range(editor, context, element, start, end, std::move(*written), start + *length);
  if (!replaced) return std::unexpected(replaced.error());
  return EquationChange::Converted;
}

std::expected<EquationChange, EditorError> set_equation_form(PageEditor& editor, const LayoutContext& context,
                                                             EquationForm form) {
  const TextPosition start = selection_start(editor);
  const FormattedText* text = paragraph_text(active_outline(editor).document, start.element);
  if (!text) return EquationChange::NothingToDo;
  auto equation = equation_at(*text, start.offset);
  if (!equation) return std::unexpected(eqd::edit_error(equation.error()));
  if (!*equation) return EquationChange::NothingToDo;
  return convert_equation(editor, context, start.element, (*equation)->start, (*equation)->end, form);
}

EditorStatus equation_to_professional(PageEditor& editor, const LayoutContext& context) {
  auto changed = set_equation_form(editor, context, EquationForm::Professional);
  if (!changed) return std::unexpected(changed.error());
  return {};
}

}  // namespace canvas
