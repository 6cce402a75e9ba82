// Equations in the text of the active outline.
//
// Index:
//   1. Lookups: the equation at an offset, the format of a character
//   2. Replacing a range of one paragraph
//   3. Inserting an equation
//   4. The two forms
//   5. Typing, Enter and the objects around a position
#include "canvas/editor/equations.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "canvas/document/spans.hpp"
#include "canvas/editor/deletion.hpp"
#include "canvas/editor/edits.hpp"
#include "canvas/editor/format/math_markers.hpp"
#include "canvas/editor/format/state.hpp"
#include "canvas/editor/links.hpp"
#include "canvas/editor/typing.hpp"
#include "onestore/onestore.hpp"

namespace canvas {

namespace equations_detail {

EditorError edit_error(EditError error) { return editor_error::Edit{error}; }

bool is_math(const onestore::Span& span) { return span.format.math.value_or(false); }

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
    auto start = format_at_selection_start(editor, outline.selection);
    if (!start) return std::unexpected(start.error());
    editor.typing_format = TypingFormat{outline.identity, range.start.element, range.start.offset,
                                        equation_typing_format(start->format)};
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

// --- 5. Typing, Enter and the objects around a position ---

namespace equations_detail {

constexpr char32_t kPlaceholderSymbol = 0x2B1A;
constexpr std::uint32_t kBoxKind = 11;
constexpr std::uint32_t kArrayKind = 15;
constexpr std::uint32_t kUsEnglish = 1033;

// The characters of a text with their UTF-16 starts and byte starts; one entry past the end closes both.
struct Characters {
  std::vector<char32_t> points;
  std::vector<std::uint32_t> units;  // size + 1
  std::vector<std::size_t> bytes;    // size + 1
};
Characters characters_of(std::string_view text) {
  Characters out;
  std::uint32_t unit = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto c = onestore::utf8_character(text, at);
    out.points.push_back(c.code_point);
    out.units.push_back(unit);
    out.bytes.push_back(at);
    unit += c.units;
    at += c.bytes;
  }
  out.units.push_back(unit);
  out.bytes.push_back(at);
  return out;
}

bool is_placeholder(const std::optional<onestore::MathObject>& object) {
  return object && object->kind == kBoxKind && object->symbols == std::vector<char32_t>{kPlaceholderSymbol};
}

// The format of the run holding byte `at`.
const Format& run_format(const FormattedText& text, std::size_t at) {
  for (const onestore::Span& span : text.spans) {
    if (span.end > at) return span.format;
  }
  return text.spans.back().format;
}

// One marker character in `format`, carrying the equation array Enter makes.
TextPiece math_marker_run(Format format, char32_t marker) {
  format.math_object = onestore::MathObject{kArrayKind, std::nullopt, std::uint8_t{1}, {0x2588}};
  const std::string_view text = marker == kMathObjectStart      ? "\xEF\xB7\x90"
                                : marker == kMathArgumentEnd ? "\xEF\xB7\xAE"
                                                             : "\xEF\xB7\xAF";
  return {text, std::move(format)};
}

// The pieces of `text` between two character indexes, each run keeping its format.
void append_slice(const FormattedText& text, const Characters& chars, std::size_t from, std::size_t to,
                  std::vector<TextPiece>& out) {
  if (from >= to) return;
  const std::size_t begin = chars.bytes[from];
  const std::size_t end = chars.bytes[to];
  std::size_t run_start = 0;
  for (const onestore::Span& span : text.spans) {
    const std::size_t a = std::max(begin, run_start);
    const std::size_t b = std::min<std::size_t>(end, span.end);
    if (a < b) out.push_back({std::string_view(text.text).substr(a, b - a), span.format});
    run_start = span.end;
  }
}

std::size_t non_space_count(std::span<const char32_t> points) {
  return static_cast<std::size_t>(std::ranges::count_if(points, [](char32_t c) { return c != U' '; }));
}

}  // namespace equations_detail

Format format_after_equation(const FormattedText& text) {
  const auto plain = std::ranges::find_if(text.spans.rbegin(), text.spans.rend(),
                                          [](const onestore::Span& span) { return span.format.math != true; });
  Format out = plain == text.spans.rend() ? text.spans.front().format : plain->format;
  out.math_object.reset();
  out.embedded_object.reset();
  if (out.math == true) out.math = false;
  if (out.font == "Cambria Math") {
    out.font = "Calibri";
    if (out.italic) out.italic = false;
    out.language = eqd::kUsEnglish;
  }
  return out;
}

std::vector<EnclosingMathObject> enclosing_math_objects(const FormattedText& equation, std::uint32_t offset) {
  const eqd::Characters chars = eqd::characters_of(equation.text);
  std::vector<EnclosingMathObject> records;
  std::vector<std::size_t> open;  // indexes into records
  for (std::size_t i = 0; i < chars.points.size() && chars.units[i] < offset; ++i) {
    const char32_t c = chars.points[i];
    if (c == kMathObjectStart) {
      const Format& f = eqd::run_format(equation, chars.bytes[i]);
      open.push_back(records.size());
      records.push_back({chars.units[i], chars.units[i], 0, eqd::is_placeholder(f.math_object)});
    } else if (c == kMathArgumentEnd && !open.empty()) {
      ++records[open.back()].argument;
    } else if (c == kMathObjectEnd && !open.empty()) {
      records[open.back()].end = chars.units[i + 1];
      open.pop_back();
    }
  }
  std::vector<EnclosingMathObject> out;
  for (const std::size_t at : open) out.push_back(records[at]);
  return out;
}

std::expected<EquationChange, EditorError> build_up_equation(PageEditor& editor, const LayoutContext& context,
                                                             std::uint64_t element, std::uint32_t start,
                                                             std::uint32_t end, bool keep_caret,
                                                             std::uint32_t after_caret) {
  const FormattedText* text = paragraph_text(active_outline(editor).document, element);
  if (!text) return std::unexpected(eqd::edit_error(EditError::InvalidRange));
  auto piece = onestore::text_range_bytes(*text, start, end);
  if (!piece) return std::unexpected(eqd::edit_error(piece.error()));
  auto nodes = onestore::equation_objects(*piece);
  if (!nodes) return EquationChange::NothingToDo;
  const auto linear = onestore::write_linear_equation(*nodes);
  if (!linear) return EquationChange::NothingToDo;
  FormattedText rendered =
      onestore::equation_text(onestore::parse_linear_equation(*linear, keep_caret), piece->spans.front().format);
  if (rendered == *piece) return EquationChange::NothingToDo;
  const eqd::Characters chars = eqd::characters_of(rendered.text);
  const std::size_t count = chars.points.size();
  std::size_t caret = count;
  if (keep_caret) {
    caret = count - std::min<std::size_t>(count, after_caret);
    // Just after an empty argument's end, the caret goes into the argument.
    if (caret != count && caret != 1 && caret >= 2 && chars.points[caret - 1] == kMathObjectEnd &&
        (chars.points[caret - 2] == kMathObjectStart || chars.points[caret - 2] == kMathArgumentEnd)) {
      --caret;
    }
  }
  const std::uint32_t at = start + chars.units[caret];
  auto replaced = replace_paragraph_range(editor, context, element, start, end, std::move(rendered), at);
  if (!replaced) return std::unexpected(replaced.error());
  return EquationChange::Converted;
}

std::expected<EquationChange, EditorError> equation_to_linear(PageEditor& editor, const LayoutContext& context) {
  return set_equation_form(editor, context, EquationForm::Linear);
}

EditorStatus insert_typed_text(PageEditor& editor, const LayoutContext& context, std::string_view text) {
  const TextPosition at = selection_start(editor);
  if (auto inserted = insert_text_at_selection(editor, context, text); !inserted) return inserted;
  // Only a space or a tab ends what is typed: a link first, else the equation is built up.
  if (text != " " && text != "\t") return {};
  auto linked = link_after_typing(editor, context, at.element, at.offset);
  if (!linked) return std::unexpected(linked.error());
  if (*linked) return {};
  const FormattedText* after = paragraph_text(active_outline(editor).document, at.element);
  if (!after) return {};
  auto typed = char_format_at(*after, at.offset);
  if (!typed || !*typed || (*typed)->math != true) return {};
  auto equation = equation_at(*after, at.offset);
  if (!equation || !*equation) return {};
  auto units = onestore::utf16_units(text);
  if (!units) return std::unexpected(eqd::edit_error(units.error()));
  const eqd::Characters chars = eqd::characters_of(after->text);
  std::uint32_t closing = 0;
  for (std::size_t i = 0; i < chars.points.size(); ++i) {
    if (chars.units[i] < at.offset + *units || chars.units[i] >= (*equation)->end) continue;
    if (chars.points[i] != kMathObjectEnd) return {};
    ++closing;
  }
  auto built = build_up_equation(editor, context, at.element, (*equation)->start, (*equation)->end, true, closing);
  if (!built) return std::unexpected(built.error());
  return {};
}

std::expected<bool, EditorError> equation_line_break(PageEditor& editor, const LayoutContext& context) {
  const TextPosition caret = selection_start(editor);
  const FormattedText* text = paragraph_text(active_outline(editor).document, caret.element);
  if (!text) return false;
  auto found = equation_at(*text, caret.offset);
  if (!found) return std::unexpected(eqd::edit_error(found.error()));
  if (!*found) return false;
  const auto [start, end] = **found;
  auto piece = onestore::text_range_bytes(*text, start, end);
  if (!piece) return std::unexpected(eqd::edit_error(piece.error()));
  const FormattedText& equation = *piece;
  const eqd::Characters chars = eqd::characters_of(equation.text);
  const std::size_t count = chars.points.size();
  const auto s_at = std::ranges::find(chars.units, caret.offset - start);
  const std::size_t s = static_cast<std::size_t>(s_at - chars.units.begin());
  if (s == 0 || s >= count || std::ranges::find(chars.points, kMathObjectStart) == chars.points.end()) return false;

  std::int32_t depth = 0;
  MathCodePoints before(std::span(chars.points).first(s));
  const std::optional<std::size_t> a = previous_math_boundary(before, depth);
  if (!a) {
    // At the top level: a line break inside the equation's line, in the text's plain format.
    FormattedText line_break = onestore::rich_text_with_format("\r", format_after_equation(*text));
    auto replaced = replace_paragraph_range(editor, context, caret.element, caret.offset, caret.offset,
                                            std::move(line_break), caret.offset + 1);
    if (!replaced) return std::unexpected(replaced.error());
    return true;
  }
  depth = 0;
  MathCodePoints after(std::span(chars.points).subspan(s));
  const std::optional<std::size_t> argument_end = next_math_boundary(after, depth);
  depth = 0;
  MathCodePoints up_to(std::span(chars.points).first(*a + 1));
  const std::optional<std::size_t> object_start = previous_math_start(up_to, depth);
  if (!argument_end || !object_start) return std::unexpected(eqd::edit_error(EditError::InvalidStructure));
  const std::size_t e = s + *argument_end;

  const Format f = eqd::run_format(equation, chars.bytes[s - 1]);
  const std::optional<onestore::MathObject>& enclosing = eqd::run_format(equation, chars.bytes[*object_start]).math_object;
  const bool array = enclosing && enclosing->kind == eqd::kArrayKind;
  std::vector<TextPiece> pieces;
  eqd::append_slice(equation, chars, 0, *a + 1, pieces);
  if (!array) pieces.push_back(eqd::math_marker_run(f, kMathObjectStart));
  eqd::append_slice(equation, chars, *a + 1, s, pieces);
  pieces.push_back(eqd::math_marker_run(f, kMathArgumentEnd));
  eqd::append_slice(equation, chars, s, e, pieces);
  if (!array) pieces.push_back(eqd::math_marker_run(f, kMathObjectEnd));
  eqd::append_slice(equation, chars, e, count, pieces);
  const FormattedText joined = onestore::formatted_text_from_pieces(pieces);
  auto nodes = onestore::equation_objects(joined);
  if (!nodes) return false;
  FormattedText rendered = onestore::equation_text(*nodes, equation.spans.front().format);

  // The caret goes to the start of the new row: as many characters other than spaces before it as in
  // the joined text up to the new separator.
  const eqd::Characters joined_chars = eqd::characters_of(joined.text);
  const std::size_t wanted =
      eqd::non_space_count(std::span(joined_chars.points).first(std::min(joined_chars.points.size(), s + (array ? 1 : 2))));
  const eqd::Characters rendered_chars = eqd::characters_of(rendered.text);
  std::size_t walked = 0;
  std::size_t seen = 0;
  while (walked < rendered_chars.points.size() && seen < wanted) {
    if (rendered_chars.points[walked] != U' ') ++seen;
    ++walked;
  }
  const std::uint32_t new_caret = start + rendered_chars.units[walked];
  auto replaced = replace_paragraph_range(editor, context, caret.element, start, end, std::move(rendered), new_caret);
  if (!replaced) return std::unexpected(replaced.error());
  return true;
}

}  // namespace canvas
