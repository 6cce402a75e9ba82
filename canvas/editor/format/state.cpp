// The formatting state of the selection and the typing format at a caret.
//
// Index:
//   1. Resolving a selection: ordered ends, the container, the spanned and selected paragraphs
//   2. Gathered formats and their common values
//   3. Lists: the bullet and numbering galleries
//   4. Note tags
//   5. The typing format
//   6. The state
#include "canvas/editor/format/state.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "canvas/editor/deletion.hpp"
#include "onestore/onestore.hpp"

namespace canvas {

namespace format_state_detail {

constexpr std::string_view kFieldStart = "\xEF\xB7\x9F";  // U+FDDF, opens a hyperlink's address field

EditorError edit_error(EditError error) { return editor_error::Edit{error}; }

bool is_on(const std::optional<bool>& flag) { return flag == true; }

// --- 1. Resolving a selection ---

struct ResolvedEnd {
  ElementRef element;
  const FormattedText* text = nullptr;
};

EditResult<ResolvedEnd> resolve_end(const OutlineDocument& document, std::uint64_t element) {
  const auto found = find_element(document, element);
  if (!found) return std::unexpected(EditError::InvalidRange);
  return ResolvedEnd{*found, &leaf_text(*found->paragraph)};
}

// The top-level position that stands for an end: its own, or that of the table holding its cell.
EditResult<std::uint64_t> top_level_position(const OutlineDocument& document, const ElementRef& element) {
  if (const auto* cell = std::get_if<container::Cell>(&element.container)) {
    return table_holding_cell(document, cell->id);
  }
  return element.position;
}

// --- 3. Lists ---

// --- 4. Note tags ---

std::optional<TagChoice> tag_choice_for(const onestore::Tag& tag, const Definitions& definitions) {
  if (!tag.definition) return std::nullopt;
  const auto found = definitions.find(*tag.definition);
  if (found == definitions.end()) return std::nullopt;
  const auto* definition = std::get_if<onestore::kind::TagDefinition>(&found->second.kind);
  if (!definition) return std::nullopt;
  return TagChoice{definition->label.value_or(std::string()), definition->color, definition->highlight,
                   definition->shape.value_or(0), definition->action_type.value_or(0)};
}

bool tags_name_definition(std::span<const onestore::Tag> tags, const onestore::Kind& kind,
                          const Definitions& definitions) {
  return std::ranges::any_of(tags, [&](const onestore::Tag& tag) {
    if (!tag.definition) return false;
    const auto found = definitions.find(*tag.definition);
    return found != definitions.end() && found->second.kind == kind;
  });
}

// Some tag of the paragraph (its own, then its text's) names a definition of that kind.
bool tags_reference_definition(const PageParagraph& paragraph, const onestore::Kind& kind,
                               const Definitions& definitions) {
  if (tags_name_definition(paragraph.tags, kind, definitions)) return true;
  const auto* text = text_object(paragraph);
  return text && tags_name_definition(text->tags, kind, definitions);
}

// --- 5. The typing format ---

// Whether a link carrying its own address field ends its label at byte `at`: the field run (hidden, a
// hyperlink, starting with U+FDDF) followed by one or more visible hyperlink runs.
bool addressed_link_ends_at(const FormattedText& text, std::uint64_t at) {
  const auto& spans = text.spans;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const Format& field = spans[i].format;
    if (!is_on(field.hidden) || !is_on(field.hyperlink)) continue;
    if (!onestore::span_text(text, i).starts_with(kFieldStart)) continue;
    std::size_t last = i;
    while (last + 1 < spans.size() && is_on(spans[last + 1].format.hyperlink) && !is_on(spans[last + 1].format.hidden)) {
      ++last;
    }
    if (last != i && spans[last].end == at) return true;
  }
  return false;
}

void clear_link_flags_where_set(Format& format) {
  if (format.hidden) format.hidden = false;
  if (format.hyperlink) format.hyperlink = false;
  format.hyperlink_label.reset();
}

// --- 6. The state ---

std::span<const PageParagraph> spanned_paragraphs(std::span<const PageParagraph> list, const ResolvedRange& range) {
  if (range.first > range.last_end || range.last_end > list.size()) {
    onestore::end_on_broken("slice bounds", "the resolved range lies within its container's list");
  }
  return list.subspan(range.first, range.last_end - range.first);
}

}  // namespace format_state_detail

namespace fsd = format_state_detail;

// --- 1. Resolving a selection ---

std::expected<ResolvedRange, EditError> resolve_selection_range(const OutlineDocument& document,
                                                               const OutlineSelection& selection) {
  const TextPosition anchor{selection.anchor_element, selection.anchor_offset};
  const TextPosition focus{selection.focus_element, selection.focus_offset};
  TextPosition start = focus < anchor ? focus : anchor;
  TextPosition end = focus < anchor ? anchor : focus;
  if (end.offset == 0 && end.element > start.element) {
    auto before = fsd::resolve_end(document, end.element - 1);
    if (!before) return std::unexpected(before.error());
    auto length = onestore::utf16_units(before->text->text);
    if (!length) return std::unexpected(length.error());
    end = TextPosition{end.element - 1, *length};
  }
  auto first = fsd::resolve_end(document, start.element);
  if (!first) return std::unexpected(first.error());
  auto last = fsd::resolve_end(document, end.element);
  if (!last) return std::unexpected(last.error());

  ResolvedRange range;
  range.start = start;
  range.end = end;
  const auto* first_cell = std::get_if<container::Cell>(&first->element.container);
  const auto* last_cell = std::get_if<container::Cell>(&last->element.container);
  if (first_cell && last_cell && first_cell->id == last_cell->id) {
    range.container = first->element.container;
    range.first = first->element.position;
    range.last_end = last->element.position + 1;
  } else {
    auto from = fsd::top_level_position(document, first->element);
    if (!from) return std::unexpected(EditError::InvalidRange);
    auto to = fsd::top_level_position(document, last->element);
    if (!to) return std::unexpected(EditError::InvalidRange);
    range.container = container::Top{};
    range.first = *from;
    range.last_end = *to + 1;
  }
  range.first_paragraph = first->element.paragraph->id;
  range.last_paragraph = last->element.paragraph->id;
  auto start_byte = onestore::byte_offset(first->text->text, start.offset);
  if (!start_byte) return std::unexpected(start_byte.error());
  auto end_byte = onestore::byte_offset(last->text->text, end.offset);
  if (!end_byte) return std::unexpected(end_byte.error());
  range.start_byte = *start_byte;
  range.end_byte = *end_byte;
  range.empty = start == end;
  return range;
}

std::vector<const PageParagraph*> paragraphs_in_range(const ResolvedRange& range,
                                                      std::span<const PageParagraph> spanned) {
  std::vector<const PageParagraph*> out;
  auto walk = paragraph_elements(spanned);
  bool inside = false;
  while (const auto element = next_element(walk)) {
    const PageParagraph& paragraph = *element->paragraph;
    if (!inside && paragraph.id != range.first_paragraph) continue;
    inside = true;
    if (text_object(paragraph)) out.push_back(&paragraph);
    if (paragraph.id == range.last_paragraph) break;
  }
  return out;
}

// --- 2. Gathered formats ---

std::vector<const Format*> run_formats_in_range(const ResolvedRange& range,
                                                std::span<const PageParagraph* const> paragraphs) {
  std::vector<const Format*> out;
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    const FormattedText& text = leaf_text(*paragraphs[i]);
    const std::uint64_t from = i == 0 ? range.start_byte : 0;
    const std::uint64_t to = i + 1 == paragraphs.size() ? range.end_byte : text.text.size();
    std::uint64_t run_start = 0;
    for (const onestore::Span& span : text.spans) {
      if (run_start < to && span.end > from && !fsd::is_on(span.format.hidden)) out.push_back(&span.format);
      run_start = span.end;
    }
  }
  if (!out.empty()) return out;
  for (const PageParagraph* paragraph : paragraphs) {
    const FormattedText& text = leaf_text(*paragraph);
    if (text.spans.empty()) onestore::end_on_broken("formatted text invariant", "a text has at least one run");
    if (text.text.empty()) out.push_back(&text.spans.front().format);
  }
  return out;
}

bool toggle_is_on(const Format& format, FormatToggle toggle) {
  switch (toggle) {
    case FormatToggle::Bold: return fsd::is_on(format.bold);
    case FormatToggle::Italic: return fsd::is_on(format.italic);
    case FormatToggle::Underline: return fsd::is_on(format.underline);
    case FormatToggle::Strikethrough: return fsd::is_on(format.strike);
    case FormatToggle::Subscript: return fsd::is_on(format.subscript);
    case FormatToggle::Superscript: return fsd::is_on(format.superscript);
  }
  return false;
}

std::vector<FormatToggle> active_toggles(std::span<const Format* const> formats, std::span<const FormatToggle> wanted) {
  std::vector<FormatToggle> out;
  for (const FormatToggle toggle : wanted) {
    if (std::ranges::all_of(formats, [&](const Format* format) { return toggle_is_on(*format, toggle); })) {
      out.push_back(toggle);
    }
  }
  return out;
}

std::optional<std::string> common_font(std::span<const Format* const> formats) {
  if (formats.empty()) return std::nullopt;
  const std::string font = formats.front()->font.value_or("Arial");
  if (any_other_font(formats, font)) return std::nullopt;
  return font;
}

std::uint8_t common_alignment(std::span<const PageParagraph* const> paragraphs) {
  std::optional<std::uint8_t> shared;
  for (const PageParagraph* paragraph : paragraphs) {
    const FormattedText& text = leaf_text(*paragraph);
    const std::optional<std::uint8_t> own = text.spans.empty() ? std::nullopt : text.spans.front().format.alignment;
    const std::uint8_t alignment = own == 1 || own == 2 ? *own : 0;
    if (shared && *shared != alignment) return 255;
    shared = alignment;
  }
  return shared.value_or(255);
}

std::optional<std::string> common_paragraph_style(std::span<const PageParagraph* const> paragraphs,
                                                  const Definitions& definitions) {
  if (paragraphs.empty() || !paragraphs.front()->style) return std::nullopt;
  const auto found = definitions.find(*paragraphs.front()->style);
  if (found == definitions.end()) return std::nullopt;
  const auto* style = std::get_if<onestore::kind::Style>(&found->second.kind);
  if (!style || !style->name) return std::nullopt;
  if (any_other_paragraph_style(paragraphs.subspan(1), definitions, *style->name)) return std::nullopt;
  return *style->name;
}

// --- 3. Lists ---

bool paragraphs_in_list_kind(std::span<const PageParagraph* const> paragraphs, const Definitions& definitions,
                             ListKind wanted) {
  return std::ranges::all_of(paragraphs, [&](const PageParagraph* paragraph) {
    return paragraph_list_matches(*paragraph, definitions, wanted);
  });
}

ListChoice common_list_choice(std::span<const PageParagraph* const> paragraphs, const Definitions& definitions) {
  std::optional<ListChoice> shared;
  for (const PageParagraph* paragraph : paragraphs) {
    if (paragraph->lists.empty()) return ListChoice{};
    const auto found = definitions.find(paragraph->lists.back());
    if (found == definitions.end()) return ListChoice{};
    const ListChoice choice = list_style_of(found->second.kind);
    if (choice.kind == ListChoiceKind::None) return ListChoice{};
    if (shared && !(*shared == choice)) return ListChoice{};
    shared = choice;
  }
  return shared.value_or(ListChoice{});
}

// --- 4. Note tags ---

onestore::kind::TagDefinition tag_definition_of(const TagChoice& choice) {
  return onestore::kind::TagDefinition{choice.label, choice.action_type, choice.shape, choice.color, choice.highlight};
}

bool paragraph_has_tag(const PageParagraph& paragraph, const onestore::kind::TagDefinition& definition,
                       const Definitions& definitions) {
  return fsd::tags_reference_definition(paragraph, onestore::Kind{definition}, definitions);
}

bool paragraphs_carry_note_tag(std::span<const PageParagraph* const> paragraphs, const NoteTag& tag,
                               std::uint16_t action_type, const Definitions& definitions) {
  const onestore::Kind kind{onestore::kind::TagDefinition{tag.label, action_type, tag.shape, tag.color, tag.highlight}};
  return std::ranges::all_of(paragraphs, [&](const PageParagraph* paragraph) {
    return fsd::tags_reference_definition(*paragraph, kind, definitions);
  });
}

bool range_lacks_definition(std::span<const PageParagraph* const> paragraphs, const onestore::Kind& kind,
                            const Definitions& definitions) {
  return std::ranges::any_of(paragraphs, [&](const PageParagraph* paragraph) {
    return !fsd::tags_reference_definition(*paragraph, kind, definitions);
  });
}

std::expected<std::vector<std::pair<ExGuid, Format>>, EditError> paragraph_style_formats(
    std::span<const PageParagraph* const> paragraphs, const Definitions& definitions) {
  std::vector<std::pair<ExGuid, Format>> out;
  for (const PageParagraph* paragraph : paragraphs) {
    Format style;
    if (paragraph->style) {
      const auto found = definitions.find(*paragraph->style);
      if (found == definitions.end() || !std::holds_alternative<onestore::kind::Style>(found->second.kind)) {
        return std::unexpected(EditError::InvalidStructure);
      }
      style = found->second.format;
    }
    out.emplace_back(paragraph->id, std::move(style));
  }
  return out;
}

bool all_paragraphs_have_tag(const TagChoice& choice, std::span<const PageParagraph* const> paragraphs,
                             const Definitions& definitions) {
  const auto definition = tag_definition_of(choice);
  return std::ranges::all_of(paragraphs, [&](const PageParagraph* paragraph) {
    return paragraph_has_tag(*paragraph, definition, definitions);
  });
}

std::vector<TagChoice> common_tags(const Definitions& definitions, const PageParagraph& first,
                                   std::span<const PageParagraph* const> paragraphs) {
  std::vector<TagChoice> out;
  const auto consider = [&](std::span<const onestore::Tag> tags) {
    for (const onestore::Tag& tag : tags) {
      auto choice = fsd::tag_choice_for(tag, definitions);
      if (choice && all_paragraphs_have_tag(*choice, paragraphs, definitions)) out.push_back(std::move(*choice));
    }
  };
  consider(first.tags);
  if (const auto* text = text_object(first)) consider(text->tags);
  std::ranges::stable_sort(out, {}, &TagChoice::action_type);
  return out;
}

bool tag_choice_listed(const TagChoice& choice, std::span<const TagChoice> choices) {
  return std::ranges::find(choices, choice) != choices.end();
}

// --- 5. The typing format ---

Format equation_typing_format(const Format& format) {
  Format out = format;
  out.font = "Cambria Math";
  out.italic = true;
  out.hidden = false;
  out.hyperlink = false;
  out.hyperlink_label.reset();
  out.math = true;
  out.embedded_object = true;
  out.language = 0x1007F;
  out.math_object = onestore::MathObject{};
  return out;
}

std::expected<Format, EditorError> typing_format_in(const PageEditor& editor, const EditableOutline& outline,
                                                    std::uint64_t element, std::uint32_t offset) {
  if (const auto& recorded = editor.typing_format; recorded && recorded->outline == outline.identity &&
                                                   recorded->element == element && recorded->offset == offset) {
    return recorded->format;
  }
  const auto found = find_element(outline.document, element);
  if (!found) return std::unexpected(fsd::edit_error(EditError::InvalidRange));
  const FormattedText& text = leaf_text(*found->paragraph);
  auto run = onestore::run_at(text, offset);
  if (!run) return std::unexpected(fsd::edit_error(run.error()));
  Format format = (*run)->format;
  if (fsd::is_on(format.hidden) && fsd::is_on(format.hyperlink)) {
    format.hidden = false;
    format.hyperlink = false;
    format.hyperlink_label.reset();
  } else {
    auto at = onestore::byte_offset(text.text, offset);
    if (!at) return std::unexpected(fsd::edit_error(at.error()));
    if (fsd::addressed_link_ends_at(text, *at)) fsd::clear_link_flags_where_set(format);
  }
  if (fsd::is_on(format.math)) format = equation_typing_format(format);
  return format;
}

std::expected<Format, EditorError> typing_format_at(const PageEditor& editor, std::uint64_t element,
                                                    std::uint32_t offset) {
  return typing_format_in(editor, active_outline(editor), element, offset);
}

// --- 6. The state ---

std::expected<SelectionFormat, EditorError> formatting_at(const PageEditor& editor, const EditableOutline& outline,
                                                          const OutlineSelection& selection) {
  auto range = resolve_selection_range(outline.document, selection);
  if (!range) return std::unexpected(fsd::edit_error(range.error()));
  auto list = container_paragraphs(outline.document, range->container);
  if (!list) return std::unexpected(fsd::edit_error(list.error()));
  const auto paragraphs = paragraphs_in_range(*range, fsd::spanned_paragraphs(list->paragraphs, *range));

  std::optional<Format> caret_format;
  std::vector<const Format*> formats;
  if (range->empty) {
    auto typing = typing_format_in(editor, outline, range->start.element, range->start.offset);
    if (!typing) return std::unexpected(typing.error());
    caret_format = std::move(*typing);
    formats.push_back(&*caret_format);
  } else {
    formats = run_formats_in_range(*range, paragraphs);
  }

  SelectionFormat state;
  state.toggles = active_toggles(formats);
  state.font = common_font(formats);
  if (!formats.empty()) {
    state.size = formats.front()->font_size.value_or(11.0f);
    state.size_uniform = std::ranges::all_of(
        formats, [&](const Format* format) { return format->font_size.value_or(11.0f) == state.size; });
  }
  state.alignment = common_alignment(paragraphs);
  state.bulleted = paragraphs_in_list_kind(paragraphs, editor.definitions, ListKind::Bulleted);
  state.numbered = paragraphs_in_list_kind(paragraphs, editor.definitions, ListKind::Numbered);
  state.list = common_list_choice(paragraphs, editor.definitions);
  if (!paragraphs.empty()) state.tags = common_tags(editor.definitions, *paragraphs.front(), paragraphs);
  state.style = common_paragraph_style(paragraphs, editor.definitions);
  return state;
}

std::expected<SelectionFormat, EditorError> selection_format(const PageEditor& editor) {
  const EditableOutline& outline = active_outline(editor);
  return formatting_at(editor, outline, outline.selection);
}

std::expected<StartFormat, EditorError> format_at_selection_start(const PageEditor& editor,
                                                                  const OutlineSelection& selection) {
  const TextPosition start = ordered_selection(selection).start;
  auto format = typing_format_at(editor, start.element, start.offset);
  if (!format) return std::unexpected(format.error());
  return StartFormat{std::move(*format), start};
}

std::expected<Format, EditorError> command_format_state(const PageEditor& editor) {
  const EditableOutline& outline = active_outline(editor);
  auto range = resolve_selection_range(outline.document, outline.selection);
  if (!range) return std::unexpected(fsd::edit_error(range.error()));
  auto list = container_paragraphs(outline.document, range->container);
  if (!list) return std::unexpected(fsd::edit_error(list.error()));
  const auto paragraphs = paragraphs_in_range(*range, fsd::spanned_paragraphs(list->paragraphs, *range));
  const auto formats = run_formats_in_range(*range, paragraphs);
  if (range->empty || formats.empty()) return typing_format_at(editor, range->start.element, range->start.offset);
  return *formats.front();
}

}  // namespace canvas
