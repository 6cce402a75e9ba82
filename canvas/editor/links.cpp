// Hyperlinks in the text of the active outline.
//
// Index:
//   1. Reading links out of a paragraph's runs
//   2. Lookups: the link at a position, the target of a link command, range texts
//   3. Commands: select, remove, skip the address, apply
#include "canvas/editor/links.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

#include "canvas/document/spans.hpp"
#include "canvas/editor/deletion.hpp"
#include "canvas/editor/edits.hpp"
#include "canvas/editor/equations.hpp"
#include "canvas/editor/format/state.hpp"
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
  if (!link || lkd::span_start(*link) >= selection.focus_offset || selection.focus_offset >= link->label_end) {
    return std::nullopt;
  }
  return link;
}

EditResult<std::string> range_text(const FormattedText& text, std::uint32_t start, std::uint32_t end) {
  auto range = onestore::text_range_bytes(text, start, end);
  if (!range) return std::unexpected(range.error());
  return std::move(range->text);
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
  auto label = onestore::text_range_bytes(*text, link->label_start, link->label_end);
  if (!label) return std::unexpected(lkd::edit_error(label.error()));
  for (onestore::Span& span : label->spans) {
    if (span.format.hidden) span.format.hidden = false;
    if (span.format.hyperlink) span.format.hyperlink = false;
    span.format.hyperlink_label.reset();
  }
  FormattedText changed = *text;
  auto plain = onestore::replace_text_range(changed, {{link->label_start, link->label_end}, std::move(*label)});
  if (!plain) return std::unexpected(lkd::edit_error(plain.error()));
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

void skip_link_address(PageEditor& editor) {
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
  Format field = *base;
  field.hidden = true;
  field.hyperlink = true;
  field.hyperlink_label = true;
  Format shown_format = *base;
  shown_format.hidden = false;
  shown_format.hyperlink = true;
  shown_format.hyperlink_label = true;
  const std::string field_text = std::string(lkd::kFieldStart) + std::string(lkd::kFieldWord) + " \"" +
                                 link_field_address(trimmed) + "\"";
  const std::array<TextPiece, 2> spans{TextPiece{field_text, field}, TextPiece{shown, shown_format}};
  FormattedText link = text_from_spans(spans);
  auto length = onestore::utf16_units(link.text);
  if (!length) return std::unexpected(lkd::edit_error(length.error()));
  FormattedText changed = *text;
  auto replaced = onestore::replace_text_range(changed, {{start, end}, std::move(link)});
  if (!replaced) return std::unexpected(lkd::edit_error(replaced.error()));
  const std::uint32_t caret = start + *length;
  return edit_link(editor, context, element, std::move(changed), {element, caret, element, caret, 0, 0});
}

}  // namespace canvas
