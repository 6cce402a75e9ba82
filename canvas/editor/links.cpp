// Hyperlinks in the text of the active outline.
//
// Index:
//   1. Reading links out of a paragraph's runs
//   2. Lookups: the link at a position, the target of a link command, range texts
//   3. Commands: select, remove, skip the address, apply
//   4. Addresses recognised in text, and the link under a point
#include "canvas/editor/links.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <utility>

#include "canvas/document/spans.hpp"
#include "canvas/editor/caret.hpp"
#include "canvas/editor/deletion.hpp"
#include "canvas/editor/edits.hpp"
#include "canvas/editor/equations.hpp"
#include "canvas/editor/format/ranges.hpp"
#include "canvas/editor/format/state.hpp"
#include "canvas/editor/page_changes.hpp"
#include "canvas/layout/text_layout.hpp"
#include "onestore/onestore.hpp"
#include "ui/text/lines.hpp"

namespace canvas {

namespace links_detail {

constexpr std::string_view kFieldStart = "\xEF\xB7\x9F";  // U+FDDF
constexpr std::string_view kFieldWord = "HYPERLINK";

EditorError edit_error(EditError error) { return editor_error::Edit{error}; }

bool is_on(const std::optional<bool>& flag) { return flag == true; }

bool is_field(const FormattedText& text, std::size_t i) {
  const Format& f = text.spans[i].format;
  return is_on(f.hidden) && is_on(f.hyperlink) && onestore::span_text(text, i).starts_with(kFieldStart);
}
bool is_label(const Format& f) { return is_on(f.hyperlink) && is_on(f.hyperlink_label) && !is_on(f.hidden); }

// The address a field text quotes: after U+FDDF, HYPERLINK and spaces, between double quotation marks
// (to the first space when unquoted).
std::string field_address(std::string_view field) {
  field.remove_prefix(kFieldStart.size());
  if (field.starts_with(kFieldWord)) field.remove_prefix(kFieldWord.size());
  while (field.starts_with(' ')) field.remove_prefix(1);
  if (field.starts_with('"')) {
    field.remove_prefix(1);
    return std::string(field.substr(0, field.find('"')));
  }
  return std::string(field.substr(0, field.find(' ')));
}

std::uint32_t span_start(const TextLink& link) { return link.field_range ? link.field_range->first : link.label_start; }

// One character of a paragraph: its UTF-16 start and end and the format of its run.
struct Character {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  bool word = false;  // neither white space nor hidden, link or math text
};

std::vector<Character> characters(const FormattedText& text) {
  std::vector<Character> out;
  std::uint32_t offset = 0;
  std::size_t run = 0;
  for (std::size_t at = 0; at < text.text.size();) {
    const auto c = onestore::utf8_character(text.text, at);
    while (run + 1 < text.spans.size() && text.spans[run].end <= at) ++run;
    const Format& f = text.spans[run].format;
    const bool word = !ui::is_white_space(std::string_view(text.text).substr(at, c.bytes)) && !is_on(f.hidden) &&
                      !is_on(f.hyperlink) && !is_on(f.math);
    out.push_back({offset, offset + c.units, word});
    offset += c.units;
    at += c.bytes;
  }
  return out;
}

// The word around a caret: back from the caret over word characters, then forward over them.
onestore::Utf16Range word_around(const FormattedText& text, std::uint32_t caret) {
  const std::vector<Character> chars = characters(text);
  auto at = std::ranges::find_if(chars, [&](const Character& c) { return c.start >= caret; });
  auto first = at;
  while (first != chars.begin() && std::prev(first)->word) --first;
  auto last = at;
  while (last != chars.end() && last->word) ++last;
  const std::uint32_t start = first == chars.end() ? caret : first->start;
  const std::uint32_t end = last == chars.end() ? (chars.empty() ? caret : chars.back().end) : last->start;
  return {std::min(start, caret), std::max(end, caret)};
}

std::string trimmed(std::string_view text) {
  const auto space_at = [&](std::size_t at) {
    const auto c = onestore::utf8_character(text, at);
    return std::pair{ui::is_white_space(text.substr(at, c.bytes)), c.bytes};
  };
  std::size_t start = 0;
  while (start < text.size()) {
    const auto [space, bytes] = space_at(start);
    if (!space) break;
    start += bytes;
  }
  std::size_t end = start;
  for (std::size_t at = start; at < text.size();) {
    const auto [space, bytes] = space_at(at);
    at += bytes;
    if (!space) end = at;
  }
  return std::string(text.substr(start, end - start));
}

// Control characters (U+0000 to U+001F, U+007F to U+009F) become spaces.
std::string without_controls(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const auto c = onestore::utf8_character(text, at);
    const bool control = c.code_point < 0x20 || (c.code_point >= 0x7F && c.code_point <= 0x9F);
    if (control) {
      out += ' ';
    } else {
      out.append(text.substr(at, c.bytes));
    }
    at += c.bytes;
  }
  return out;
}

// The hidden field that gives a link its address, and its format: `base` made a hidden link label.
std::string field_text(std::string_view address) {
  return std::string(kFieldStart) + std::string(kFieldWord) + " \"" + link_field_address(address) + "\"";
}
Format field_format(Format base) {
  base.hidden = true;
  base.hyperlink = true;
  base.hyperlink_label = true;
  return base;
}

}  // namespace links_detail

namespace lkd = links_detail;

// --- 1. Reading links ---

EditResult<std::vector<TextLink>> paragraph_links(const FormattedText& text, std::uint64_t element) {
  std::vector<TextLink> out;
  std::uint64_t run_start = 0;
  const auto offset_of = [&](std::uint64_t byte) { return onestore::utf16_offset(text.text, byte); };
  for (std::size_t i = 0; i < text.spans.size();) {
    const bool field = lkd::is_field(text, i);
    if (!field && !lkd::is_label(text.spans[i].format)) {
      run_start = text.spans[i].end;
      ++i;
      continue;
    }
    TextLink link;
    link.element = element;
    std::uint64_t label_from = run_start;
    if (field) {
      link.address = lkd::field_address(onestore::span_text(text, i));
      auto from = offset_of(run_start);
      auto to = offset_of(text.spans[i].end);
      if (!from) return std::unexpected(from.error());
      if (!to) return std::unexpected(to.error());
      link.field_range = std::pair{*from, *to};
      label_from = text.spans[i].end;
      ++i;
    }
    std::uint64_t label_to = label_from;
    while (i < text.spans.size() && lkd::is_label(text.spans[i].format)) label_to = text.spans[i++].end;
    auto start = offset_of(label_from);
    auto end = offset_of(label_to);
    if (!start) return std::unexpected(start.error());
    if (!end) return std::unexpected(end.error());
    link.label_start = *start;
    link.label_end = *end;
    out.push_back(std::move(link));
    run_start = label_to;
  }
  return out;
}

// --- 2. Lookups ---

std::optional<TextLink> link_at_position(const PageEditor& editor, std::uint64_t element, std::uint32_t offset) {
  const FormattedText* text = paragraph_text(active_outline(editor).document, element);
  if (!text) return std::nullopt;
  auto links = paragraph_links(*text, element);
  if (!links) return std::nullopt;
  for (TextLink& link : *links) {
    if (lkd::span_start(link) <= offset && offset <= link.label_end) return std::move(link);
  }
  return std::nullopt;
}

std::optional<TextLink> link_under_caret(const PageEditor& editor) {
  const OutlineSelection& selection = active_outline(editor).selection;
  auto link = link_at_position(editor, selection.focus_element, selection.focus_offset);
  // At the label's first position the caret stands after the hidden field, where Enter splits in front of
  // the whole link; only a caret strictly inside the label follows it.
  if (!link || link->label_start >= selection.focus_offset || selection.focus_offset >= link->label_end) {
    return std::nullopt;
  }
  return link;
}

EditResult<std::string> range_text(const FormattedText& text, std::uint32_t start, std::uint32_t end) {
  auto range = onestore::text_range_bytes(text, start, end);
  if (!range) return std::unexpected(range.error());
  return std::move(range->text);
}

EditResult<std::string> visible_range_text(const FormattedText& text, std::uint32_t start, std::uint32_t end) {
  auto range = onestore::text_range_bytes(text, start, end);
  if (!range) return std::unexpected(range.error());
  std::string visible;
  std::uint64_t from = 0;
  for (const onestore::Span& span : range->spans) {
    if (!span.format.hidden.value_or(false)) visible.append(range->text, from, span.end - from);
    from = span.end;
  }
  return visible;
}

EditResult<std::optional<LinkCommandTarget>> link_target(const PageEditor& editor) {
  const EditableOutline& outline = active_outline(editor);
  const TextRange range = ordered_selection(outline.selection);
  if (range.start.element != range.end.element) return std::nullopt;
  const std::uint64_t element = range.start.element;
  const FormattedText* text = paragraph_text(outline.document, element);
  if (!text) return std::unexpected(EditError::InvalidRange);
  LinkCommandTarget target{element, range.start.offset, range.end.offset, {}, std::nullopt};
  if (range.start == range.end) {
    if (auto link = link_at_position(editor, element, range.start.offset)) {
      target.start = lkd::span_start(*link);
      target.end = link->label_end;
      target.address = std::move(link->address);
    } else {
      const onestore::Utf16Range word = lkd::word_around(*text, range.start.offset);
      target.start = word.start;
      target.end = word.end;
    }
  } else {
    auto links = paragraph_links(*text, element);
    if (!links) return std::unexpected(links.error());
    for (TextLink& link : *links) {
      const std::uint32_t from = lkd::span_start(link);
      if (from >= range.end.offset || link.label_end <= range.start.offset) continue;
      target.start = std::min(target.start, from);
      target.end = std::max(target.end, link.label_end);
      if (!target.address) target.address = std::move(link.address);
    }
  }
  auto plain = range_text(*text, target.start, target.end);
  if (!plain) return std::unexpected(plain.error());
  target.text = std::move(*plain);
  return target;
}

// --- 3. Commands ---

namespace links_detail {

std::optional<TextLink> link_at_start(const PageEditor& editor) {
  const TextPosition start = selection_start(editor);
  return link_at_position(editor, start.element, start.offset);
}

}  // namespace links_detail

EditorStatus edit_link(PageEditor& editor, const LayoutContext& context, std::uint64_t element, FormattedText text,
                       const OutlineSelection& selection) {
  const EditableOutline& outline = active_outline(editor);
  const auto found = find_element(outline.document, element);
  if (!found) return std::unexpected(lkd::edit_error(EditError::InvalidRange));
  PageParagraph copy = *found->paragraph;
  onestore::TextObject* object = text_object(copy);
  if (!object) return std::unexpected(lkd::edit_error(EditError::InvalidRange));
  object->text = std::move(text);
  DocumentSplice splice;
  splice.paragraphs.push_back(std::move(copy));
  splice.container = found->container;
  splice.start = found->position;
  splice.end = found->position + 1;
  return perform_edit(editor, context, std::move(splice), selection);
}

EditResult<LinkSelected> select_link(PageEditor& editor) {
  const auto link = lkd::link_at_start(editor);
  if (!link) return LinkSelected::NothingFound;
  if (!set_selection(editor, {link->element, link->label_start, link->element, link->label_end, 0, 0})) {
    return std::unexpected(EditError::InvalidRange);
  }
  return LinkSelected::Selected;
}

EditorStatus remove_link(PageEditor& editor, const LayoutContext& context) {
  const auto link = lkd::link_at_start(editor);
  if (!link) return {};
  const FormattedText* text = paragraph_text(active_outline(editor).document, link->element);
  if (!text) return std::unexpected(lkd::edit_error(EditError::InvalidRange));
  const auto label_start = onestore::byte_offset(text->text, link->label_start);
  if (!label_start) return std::unexpected(lkd::edit_error(label_start.error()));
  const auto label_end = onestore::byte_offset(text->text, link->label_end);
  if (!label_end) return std::unexpected(lkd::edit_error(label_end.error()));
  FormattedText changed = unlink_range(*text, *label_start, *label_end);
  std::uint32_t start = link->label_start;
  std::uint32_t end = link->label_end;
  if (const auto& field = link->field_range) {
    auto removed = onestore::replace_text_range(changed, {{field->first, field->second}, onestore::rich_text_with_format("", Format{})});
    if (!removed) return std::unexpected(lkd::edit_error(removed.error()));
    const std::uint32_t length = field->second > field->first ? field->second - field->first : 0;
    start -= length;
    end -= length;
  }
  return edit_link(editor, context, link->element, std::move(changed),
                   {link->element, start, link->element, end, 0, 0});
}

void settle_caret_at_link(PageEditor& editor) {
  const OutlineSelection& selection = active_outline(editor).selection;
  if (!selection.collapsed()) return;
  const auto link = link_at_position(editor, selection.focus_element, selection.focus_offset);
  if (!link || !link->field_range || link->field_range->second != selection.focus_offset) return;
  const std::uint32_t start = link->field_range->first;
  (void)set_selection(editor, {link->element, start, link->element, start, 0, 0});  // refused: the caret stays
}

EditorStatus apply_link(PageEditor& editor, const LayoutContext& context, std::string_view label,
                        std::string_view address) {
  const std::string trimmed = lkd::trimmed(address);
  if (trimmed.empty()) return {};
  auto target = link_target(editor);
  if (!target) return std::unexpected(lkd::edit_error(target.error()));
  if (!*target) return {};
  const auto [element, start, end, plain, existing] = std::move(**target);
  const FormattedText* text = paragraph_text(active_outline(editor).document, element);
  if (!text) return std::unexpected(lkd::edit_error(EditError::InvalidRange));
  const std::string shown = lkd::without_controls(label.empty() ? std::string_view(trimmed) : label);

  std::optional<Format> base;
  if (start < end) {
    auto at = char_format_at(*text, start);
    if (!at) return std::unexpected(lkd::edit_error(at.error()));
    base = std::move(*at);
  }
  if (!base) {
    auto typing = typing_format_at(editor, element, start);
    if (!typing) return std::unexpected(typing.error());
    base = std::move(*typing);
  }
  Format shown_format = link_label_format(*base);
  const std::string field = lkd::field_text(trimmed);
  const std::array<TextPiece, 2> spans{TextPiece{field, lkd::field_format(*base)}, TextPiece{shown, shown_format}};
  FormattedText link = text_from_spans(spans);
  auto length = onestore::utf16_units(link.text);
  if (!length) return std::unexpected(lkd::edit_error(length.error()));
  FormattedText changed = *text;
  auto replaced = onestore::replace_text_range(changed, {{start, end}, std::move(link)});
  if (!replaced) return std::unexpected(lkd::edit_error(replaced.error()));
  const std::uint32_t caret = start + *length;
  return edit_link(editor, context, element, std::move(changed), {element, caret, element, caret, 0, 0});
}

// --- 4. Addresses recognised in text, and the link under a point ---

std::optional<TextLink> caret_link(const PageEditor& editor, std::uint64_t element, std::uint32_t offset) {
  const FormattedText* text = paragraph_text(active_outline(editor).document, element);
  if (!text) return std::nullopt;
  auto links = paragraph_links(*text, element);
  if (!links) return std::nullopt;
  for (TextLink& link : *links) {
    if (link.label_end == offset || (link.label_start <= offset && offset < link.label_end)) return std::move(link);
  }
  return std::nullopt;
}

namespace links_detail {

// In this order: on a tie of offsets the shorter prefix wins, otherwise the earliest in the token.
constexpr std::array<std::string_view, 8> kAddressPrefixes = {"http://", "https://", "ftp://",   "file://",
                                                              "mailto:", "news:",    "onenote:", "www."};
constexpr std::string_view kServerPrefix = "\\\\";

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Punctuation that ends a sentence around an address rather than belonging to it.
bool trailing_punctuation(char c) { return std::string_view("!\"',.:;?").find(c) != std::string_view::npos; }

// A closing bracket belongs to the address only while the address opens as many of its kind.
bool unmatched_closing(std::string_view address, char closing) {
  const char opening = closing == ')' ? '(' : closing == ']' ? '[' : '{';
  return std::ranges::count(address, closing) > std::ranges::count(address, opening);
}

bool worth_examining(std::string_view token) {
  if (token.find_first_of(":\\") != std::string_view::npos) return true;
  if (token.size() < 4) return false;
  for (std::size_t i = 0; i + 4 <= token.size(); ++i) {
    if (ascii_lower(token[i]) == 'w' && ascii_lower(token[i + 1]) == 'w' && ascii_lower(token[i + 2]) == 'w' &&
        token[i + 3] == '.')
      return true;
  }
  return false;
}

}  // namespace links_detail

std::optional<std::pair<std::size_t, std::size_t>> recognize_link(std::string_view token) {
  std::string folded(token);
  std::ranges::transform(folded, folded.begin(), lkd::ascii_lower);
  std::optional<std::pair<std::size_t, std::size_t>> candidate;  // offset and prefix length
  for (const std::string_view prefix : lkd::kAddressPrefixes) {
    const std::size_t at = folded.find(prefix);
    if (at == std::string::npos) continue;
    if (!candidate || at < candidate->first || (at == candidate->first && prefix.size() < candidate->second))
      candidate = std::pair{at, prefix.size()};
  }
  if (!candidate) {
    const std::size_t at = folded.find(lkd::kServerPrefix);
    if (at == std::string::npos) return std::nullopt;
    candidate = std::pair{at, lkd::kServerPrefix.size()};
  }
  const auto [start, prefix_length] = *candidate;
  for (std::size_t at = 0; at < start;) {
    const auto c = onestore::utf8_character(token, at);
    if (is_letter_or_digit(c.code_point)) return std::nullopt;  // xhttp:// is a word
    at += c.bytes;
  }
  std::size_t end = token.size();
  while (end > start) {
    const char last = token[end - 1];
    const bool bracket = last == ')' || last == ']' || last == '}';
    if (lkd::trailing_punctuation(last) ||
        (bracket && lkd::unmatched_closing(token.substr(start, end - start), last))) {
      --end;
      continue;
    }
    break;
  }
  if (end <= start + prefix_length) return std::nullopt;
  return std::pair{start, end};
}

std::vector<std::pair<std::size_t, std::size_t>> detect_links(const FormattedText& text) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  const std::string_view all(text.text);
  std::size_t run_start = 0;
  for (const onestore::Span& span : text.spans) {
    const std::size_t run_end = std::min<std::size_t>(span.end, all.size());
    const Format& f = span.format;
    const bool plain = !lkd::is_on(f.hyperlink) && !lkd::is_on(f.hidden) && !lkd::is_on(f.math);
    // Tokens of this run alone: an address is never read across a run boundary.
    std::optional<std::size_t> token;
    for (std::size_t at = run_start; plain && at <= run_end;) {
      bool space = true;
      std::size_t bytes = 1;
      if (at < run_end) {
        const auto c = onestore::utf8_character(all, at);
        space = ui::is_white_space(all.substr(at, c.bytes));
        bytes = c.bytes;
      }
      if (!space && !token) token = at;
      if (space && token) {
        const std::string_view word = all.substr(*token, at - *token);
        if (lkd::worth_examining(word)) {
          if (const auto found = recognize_link(word)) out.emplace_back(*token + found->first, *token + found->second);
        }
        token.reset();
      }
      at += bytes;
    }
    run_start = run_end;
  }
  return out;
}

std::expected<bool, EditorError> link_after_typing(PageEditor& editor, const LayoutContext& context,
                                                   std::uint64_t element, std::uint32_t offset) {
  const EditableOutline& outline = active_outline(editor);
  const FormattedText* text = paragraph_text(outline.document, element);
  if (!text) return false;
  auto end = onestore::byte_offset(text->text, offset);
  if (!end) return std::unexpected(lkd::edit_error(end.error()));
  // The word that ends at the offset: back over characters that are not white space.
  std::size_t start = *end;
  while (start > 0) {
    std::size_t previous = start - 1;
    while (previous > 0 && (static_cast<unsigned char>(text->text[previous]) & 0xC0) == 0x80) --previous;
    if (ui::is_white_space(std::string_view(text->text).substr(previous, start - previous))) break;
    start = previous;
  }
  const auto found = recognize_link(std::string_view(text->text).substr(start, *end - start));
  if (!found) return false;
  const std::size_t from = start + found->first;
  const std::size_t to = start + found->second;
  auto range = onestore::text_range_bytes(*text, *onestore::utf16_offset(text->text, from),
                                          *onestore::utf16_offset(text->text, to));
  if (!range) return std::unexpected(lkd::edit_error(range.error()));
  for (const onestore::Span& span : range->spans) {
    const Format& f = span.format;
    if (lkd::is_on(f.hyperlink) || lkd::is_on(f.hidden) || lkd::is_on(f.math)) return false;
  }
  // The recognised text becomes the label, and a field quoting it goes in before it, so that following
  // the link opens what the user typed.
  const std::string field = lkd::field_text(range->text);
  const std::array<TextPiece, 1> field_piece{TextPiece{field, lkd::field_format(range->spans.front().format)}};
  const std::uint32_t link_start = *onestore::utf16_offset(text->text, from);
  auto field_units = onestore::utf16_units(field);
  if (!field_units) return std::unexpected(lkd::edit_error(field_units.error()));
  FormattedText changed = link_range(*text, from, to);
  auto replaced = onestore::replace_text_range(changed, {{link_start, link_start}, text_from_spans(field_piece)});
  if (!replaced) return std::unexpected(lkd::edit_error(replaced.error()));
  // The selection keeps its place in the text: positions from the link on move past the new field.
  OutlineSelection selection = outline.selection;
  const auto shifted = [&](std::uint64_t at_element, std::uint32_t& at) {
    if (at_element == element && at >= link_start) at += *field_units;
  };
  shifted(selection.anchor_element, selection.anchor_offset);
  shifted(selection.focus_element, selection.focus_offset);
  auto edited = edit_link(editor, context, element, std::move(changed), selection);
  if (!edited) return std::unexpected(edited.error());
  return true;
}

std::optional<std::string> address_or_recognized(const FormattedText& text, std::uint32_t offset, std::size_t byte) {
  if (auto links = paragraph_links(text, 0)) {
    for (TextLink& link : *links) {
      if (lkd::span_start(link) <= offset && offset < link.label_end) return std::move(link.address);
    }
  }
  for (const auto& [start, end] : detect_links(text)) {
    if (start <= byte && byte < end) return text.text.substr(start, end - start);
  }
  return std::nullopt;
}

std::optional<std::string> link_address_at_point(const PageEditor& editor, const ExGuid& outline_id, float x,
                                                 float y) {
  const EditableOutline* outline = held_outline(editor, outline_id);
  if (!outline || !std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
  const float local_x = x - outline->x.value_or(0.0f);
  const float local_y = y - outline->y.value_or(0.0f);
  const auto index = paragraph_at_point(*outline, local_x, local_y);
  if (!index) return std::nullopt;
  const ParagraphLayout& paragraph = outline->layout.paragraphs[*index];
  const TextLayout& layout = paragraph.text_layout;
  if (layout.lines.empty() || !layout.text) return std::nullopt;
  const float dx = local_x - paragraph.x;
  const float dy = local_y - paragraph.y;
  const auto below = std::ranges::upper_bound(layout.lines, dy, {},
                                              [](const TextLine& line) { return line.top + line.height; });
  const TextLine& line = below == layout.lines.end() ? layout.lines.back() : *below;
  if (dy < line.top || dy >= line.top + line.height) return std::nullopt;
  double right = 0;
  for (const LayoutRect& r : range_rectangles(layout, line.start, line.end)) right = std::max(right, r.x1);
  if (dx > right) return std::nullopt;
  ui::TextPosition at = text_layout_hit(layout, dx, line.top + line.height / 2);
  const std::string& shown = *layout.text;
  if (dx < text_layout_caret(layout, at.offset, at.affinity == ui::Affinity::Upstream, 0.0f).x0) {
    if (at.offset == 0) return std::nullopt;
    std::uint32_t previous = at.offset - 1;
    while (previous > 0 && (static_cast<unsigned char>(shown[previous]) & 0xC0) == 0x80) --previous;
    at = {previous, ui::Affinity::Downstream};
  }
  if (at.offset >= shown.size()) return std::nullopt;
  const auto stored = stored_position(paragraph, {at.offset, ui::Affinity::Downstream});
  if (!stored) return std::nullopt;
  const FormattedText* text = paragraph_text(outline->document, flat_index_of_layout(*outline, *index));
  if (!text) return std::nullopt;
  const auto byte = onestore::byte_offset(text->text, stored->offset);
  if (!byte) return std::nullopt;
  return address_or_recognized(*text, stored->offset, *byte);
}

std::optional<FollowLinkRequest> follow_link_at_point(const PageEditor& editor, const ExGuid& outline, float x,
                                                      float y) {
  auto address = link_address_at_point(editor, outline, x, y);
  if (!address || address->empty()) return std::nullopt;
  return FollowLinkRequest{std::move(*address)};
}

std::optional<FollowLinkRequest> follow_link_under_caret(const PageEditor& editor) {
  auto link = link_under_caret(editor);
  if (!link || link->address.empty()) return std::nullopt;
  return FollowLinkRequest{std::move(link->address)};
}

}  // namespace canvas
