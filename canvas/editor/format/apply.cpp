// The formatting commands.
//
// Index:
//   1. Small parts: times, tags, definitions, styles
//   2. Character commands on one format
//   3. The commands over the selection's copy
//   4. The whole page
//   5. Tagged objects and check boxes
#include "canvas/editor/format/apply.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <type_traits>
#include <chrono>
#include <set>

#include "canvas/document/edits.hpp"
#include "canvas/document/spans.hpp"
#include "canvas/editor/caret.hpp"
#include "canvas/editor/deletion.hpp"
#include "canvas/editor/edits.hpp"
#include "canvas/editor/format/galleries.hpp"
#include "canvas/editor/format/ranges.hpp"
#include "canvas/editor/format/runs.hpp"
#include "canvas/editor/geometry.hpp"
#include "canvas/editor/insert.hpp"
#include "canvas/editor/object_edits.hpp"
#include "canvas/editor/pictures.hpp"
#include "onestore/onestore.hpp"

namespace canvas {

namespace format_apply_detail {

using onestore::Format;

EditorError edit_error(EditError error) { return editor_error::Edit{error}; }

// --- 1. Small parts ---

constexpr std::array<std::uint16_t, 8> kCheckBoxSingles{28, 30, 32, 48, 50, 52, 69, 71};

bool checkbox_shape(std::uint16_t shape) {
  if (shape >= 1 && shape <= 12) return true;
  if (shape >= 89 && shape <= 99) return true;
  return shape == 73 || std::ranges::find(kCheckBoxSingles, shape) != kCheckBoxSingles.end();
}

const onestore::kind::TagDefinition* tag_definition(const std::optional<ExGuid>& id, const Definitions& definitions) {
  if (!id) return nullptr;
  const auto found = definitions.find(*id);
  if (found == definitions.end()) return nullptr;
  return std::get_if<onestore::kind::TagDefinition>(&found->second.kind);
}

bool names_definition(const onestore::Tag& tag, const onestore::kind::TagDefinition& definition,
                      const Definitions& definitions) {
  const auto* kind = tag_definition(tag.definition, definitions);
  return kind && *kind == definition;
}

std::expected<ExGuid, EditorError> fresh_identity() {
  auto fresh = onestore::new_ex_guid();
  if (!fresh) return std::unexpected(edit_error(fresh.error()));
  return *fresh;
}

// The first tag definition equal to `definition`, whatever its format, else a new one.
std::expected<ExGuid, EditorError> find_or_add_tag_definition(Definitions& definitions,
                                                              const onestore::kind::TagDefinition& definition) {
  for (const auto& [id, entry] : definitions) {
    const auto* kind = std::get_if<onestore::kind::TagDefinition>(&entry.kind);
    if (kind && *kind == definition) return id;
  }
  auto fresh = fresh_identity();
  if (!fresh) return fresh;
  definitions.emplace(*fresh, onestore::Definition{definition, Format{}});
  return *fresh;
}

std::expected<std::map<ExGuid, Format>, EditorError> style_formats(const PageEditor& editor,
                                                                  std::span<const PageParagraph* const> paragraphs) {
  auto formats = paragraph_style_formats(paragraphs, editor.definitions);
  if (!formats) return std::unexpected(edit_error(formats.error()));
  return std::map<ExGuid, Format>(std::make_move_iterator(formats->begin()), std::make_move_iterator(formats->end()));
}

template <typename Map>
const auto& entry_of(const Map& map, const ExGuid& id) {
  const auto found = map.find(id);
  if (found == map.end()) onestore::end_on_broken("no entry found for key", "every selected paragraph is in the maps");
  return found->second;
}

onestore::TextObject& text_of(PageParagraph& paragraph) {
  onestore::TextObject* text = text_object(paragraph);
  if (!text) onestore::end_on_broken("selected paragraph kind", "a selected paragraph of the copy is a text leaf");
  return *text;
}

// The selected paragraphs of the copy, changeable: the copy is ours.
std::vector<PageParagraph*> selected_in(const ResolvedRange& range, std::vector<PageParagraph>& copy) {
  std::vector<PageParagraph*> out;
  for (const PageParagraph* paragraph : paragraphs_in_range(range, copy)) out.push_back(const_cast<PageParagraph*>(paragraph));
  return out;
}

std::vector<const PageParagraph*> as_const(std::span<PageParagraph* const> paragraphs) {
  return {paragraphs.begin(), paragraphs.end()};
}

// --- 2. Character commands ---

// --- 3. The commands over the selection's copy ---

struct Work {
  PageEditor& editor;
  const LayoutContext& context;
  ResolvedRange range;
  OutlineSelection selection;
  Container container;
  std::uint64_t first = 0;
  std::uint64_t end = 0;
  std::vector<PageParagraph> copy;
  std::vector<PageParagraph*> selected;
  std::map<ExGuid, std::pair<std::uint64_t, std::uint64_t>> bytes;
};

EditorStatus finish(Work& work) {
  const EditableOutline& outline = active_outline(work.editor);
  auto list = container_paragraphs(outline.document, work.container);
  if (!list) return std::unexpected(edit_error(list.error()));
  const auto present = list->paragraphs;
  if (work.end <= present.size() && work.end - work.first == work.copy.size() &&
      std::equal(work.copy.begin(), work.copy.end(), present.begin() + static_cast<std::ptrdiff_t>(work.first))) {
    return {};
  }
  DocumentSplice splice{std::move(work.copy), work.container, work.first, work.end, {}};
  return perform_edit(work.editor, work.context, std::move(splice), work.selection);
}

EditorStatus character_command(Work& work, const FormatCommand& command, bool title) {
  PageEditor& editor = work.editor;
  std::optional<Format> typing;
  if (work.range.empty) {
    auto at = typing_format_at(editor, work.range.start.element, work.range.start.offset);
    if (!at) return std::unexpected(at.error());
    typing = std::move(*at);
  }
  bool on = false;
  if (const auto* toggle = std::get_if<format_command::Toggle>(&command)) {
    std::vector<const Format*> formats;
    if (typing) {
      formats.push_back(&*typing);
    } else {
      formats = run_formats_in_range(work.range, as_const(work.selected));
    }
    on = std::ranges::any_of(formats, [&](const Format* f) { return !toggle_is_on(*f, toggle->toggle); });
  }
  auto styles = style_formats(editor, as_const(work.selected));
  if (!styles) return std::unexpected(styles.error());
  if (typing) {
    const Format& style = work.selected.empty() ? Format{} : entry_of(*styles, work.selected.front()->id);
    apply_character_command(command, on, style, *typing);
    editor.typing_format =
        TypingFormat{active_outline(editor).identity, work.range.start.element, work.range.start.offset, std::move(*typing)};
    return {};
  }
  const auto* paste = std::get_if<format_command::PasteFormat>(&command);
  for (PageParagraph* paragraph : work.selected) {
    onestore::TextObject& text = text_of(*paragraph);
    const auto& [from, to] = entry_of(work.bytes, paragraph->id);
    text.text = change_range_format(text.text, from, to, command, on, entry_of(*styles, paragraph->id));
    if (paste && paste->format.alignment && !title) {
      text.text = copy_range_alignment(text.text, 0, text.text.text.size(), paste->format);
    }
  }
  return finish(work);
}

EditorStatus style_command(Work& work, const onestore::Definition& definition) {
  auto styles = style_formats(work.editor, as_const(work.selected));
  if (!styles) return std::unexpected(styles.error());
  auto id = find_or_add_definition(work.editor.definitions, definition);
  if (!id) return std::unexpected(edit_error(id.error()));
  const Format& style = work.editor.definitions.at(*id).format;
  for (PageParagraph* paragraph : work.selected) {
    paragraph->style = *id;
    onestore::TextObject& text = text_of(*paragraph);
    text.text = restyle_range(text.text, 0, text.text.text.size(), entry_of(*styles, paragraph->id), style);
  }
  return finish(work);
}

bool paragraph_has_choice(const PageParagraph& paragraph, const FormatCommand& command, const ListChoice& choice,
                          const Definitions& definitions) {
  if (std::holds_alternative<format_command::Bullets>(command)) {
    return paragraph_list_matches(paragraph, definitions, ListKind::Bulleted);
  }
  if (std::holds_alternative<format_command::Numbering>(command)) {
    return paragraph_list_matches(paragraph, definitions, ListKind::Numbered);
  }
  if (paragraph.lists.empty()) return false;
  const auto found = definitions.find(paragraph.lists.back());
  return found != definitions.end() && list_style_of(found->second.kind) == choice;
}

EditorStatus list_command(Work& work, const FormatCommand& command) {
  PageEditor& editor = work.editor;
  ListChoice choice;
  bool removing = false;
  if (std::holds_alternative<format_command::Bullets>(command)) {
    choice = ListChoice{ListChoiceKind::Bullet, format_gallery::kDefaultBullet};
    removing = lists_already_match(as_const(work.selected), command, editor.definitions);
  } else if (std::holds_alternative<format_command::Numbering>(command)) {
    choice = ListChoice{ListChoiceKind::Numbering, 0};
    removing = lists_already_match(as_const(work.selected), command, editor.definitions);
  } else {
    choice = std::get<format_command::ListStyle>(command).choice;
    removing = choice.kind == ListChoiceKind::None;
  }
  if (!removing && !work.selected.empty() && work.selected.front()->lists.empty()) {
    // A list's first paragraph goes under the plain paragraph before it.
    const EditableOutline& outline = active_outline(editor);
    auto list = container_paragraphs(outline.document, work.container);
    if (!list) return std::unexpected(edit_error(list.error()));
    const auto present = list->paragraphs;
    if (work.first < present.size() && present[work.first].id == work.selected.front()->id) {
      const auto before = previous_sibling(present, work.first, {});
      if (before && present[*before].lists.empty()) {
        auto splice = change_indentation(present, work.container, work.first, work.end, true);
        if (splice) {
          work.copy = std::move(splice->paragraphs);
          work.first = splice->start;
          work.end = splice->end;
          work.selected = selected_in(work.range, work.copy);
        }
      }
    }
  }
  std::map<ExGuid, ExGuid> given;
  for (auto& [paragraph, definition] : list_definitions_in_range(
           as_const(work.selected), choice, removing,
           [&](const PageParagraph& p) { return paragraph_has_choice(p, command, choice, editor.definitions); })) {
    auto id = fresh_identity();
    if (!id) return std::unexpected(id.error());
    editor.definitions.emplace(*id, std::move(definition));
    given.emplace(paragraph, *id);
  }
  for (PageParagraph* paragraph : work.selected) {
    if (removing) {
      paragraph->lists.clear();
    } else if (const auto found = given.find(paragraph->id); found != given.end()) {
      paragraph->lists = {found->second};
    }
  }
  return finish(work);
}

EditorStatus align_command(Work& work, std::uint8_t alignment) {
  auto styles = style_formats(work.editor, as_const(work.selected));
  if (!styles) return std::unexpected(styles.error());
  for (PageParagraph* paragraph : work.selected) {
    std::optional<std::uint8_t> value = alignment;
    if (alignment == 0 && !entry_of(*styles, paragraph->id).alignment) value.reset();
    onestore::TextObject& text = text_of(*paragraph);
    text.text = set_range_alignment(text.text, 0, text.text.text.size(), value);
  }
  return finish(work);
}

// The tag lists of a text paragraph: its own, then its text's.
std::vector<onestore::Tag*> paragraph_tags(PageParagraph& paragraph) {
  std::vector<onestore::Tag*> out;
  for (onestore::Tag& tag : paragraph.tags) out.push_back(&tag);
  for (onestore::Tag& tag : text_of(paragraph).tags) out.push_back(&tag);
  return out;
}

// One tag list as a tag command leaves it.
void retag(std::vector<onestore::Tag>& tags, bool adding, const onestore::kind::TagDefinition& definition,
           const Definitions& definitions) {
  std::erase_if(tags, [&](const onestore::Tag& tag) {
    if (!adding) return names_definition(tag, definition, definitions);
    const auto* kind = tag_definition(tag.definition, definitions);
    return kind && kind->action_type == definition.action_type;
  });
}

EditorStatus tag_command(Work& work, const TagCommand& command) {
  PageEditor& editor = work.editor;
  const onestore::kind::TagDefinition definition = tag_definition_of(command);
  auto id = find_or_add_tag_definition(editor.definitions, definition);
  if (!id) return std::unexpected(id.error());
  const bool adding = range_lacks_definition(as_const(work.selected), onestore::Kind{definition}, editor.definitions);
  const std::optional<std::uint32_t> now = current_time32();
  for (PageParagraph* paragraph : work.selected) {
    if (adding && paragraph_has_tag(*paragraph, definition, editor.definitions)) continue;
    onestore::TextObject& text = text_of(*paragraph);
    retag(paragraph->tags, adding, definition, editor.definitions);
    retag(text.tags, adding, definition, editor.definitions);
    if (adding) text.tags.insert(text.tags.begin(), new_tag_record(*id, command.shape, now));
  }
  return finish(work);
}

EditorStatus selection_command(PageEditor& editor, const LayoutContext& context, FormatCommand command) {
  if (std::holds_alternative<format_command::Indent>(command)) return change_indent(editor, context, false);
  if (std::holds_alternative<format_command::Outdent>(command)) return change_indent(editor, context, true);
  const EditableOutline& outline = active_outline(editor);
  if (outline.title && !is_character_command(command)) return {};
  auto range = resolve_selection_range(outline.document, outline.selection);
  if (!range) return std::unexpected(edit_error(range.error()));
  auto list = container_paragraphs(outline.document, range->container);
  if (!list) return std::unexpected(edit_error(list.error()));
  if (range->last_end > list->paragraphs.size()) {
    onestore::end_on_broken("slice bounds", "the resolved range lies within its container's list");
  }
  Work work{editor, context, *range, outline.selection, range->container, range->first, range->last_end,
            std::vector<PageParagraph>(list->paragraphs.begin() + static_cast<std::ptrdiff_t>(range->first),
                                       list->paragraphs.begin() + static_cast<std::ptrdiff_t>(range->last_end)),
            {}, {}};
  work.selected = selected_in(work.range, work.copy);
  work.bytes = selected_byte_ranges(work.range, as_const(work.selected));
  const bool title = outline.title;

  if (is_character_command(command)) return character_command(work, command, title);
  return std::visit(
      [&]<typename C>(const C& c) -> EditorStatus {
        if constexpr (std::is_same_v<C, format_command::Style>) {
          return style_command(work, c.definition);
        } else if constexpr (std::is_same_v<C, format_command::Bullets> || std::is_same_v<C, format_command::Numbering> ||
                             std::is_same_v<C, format_command::ListStyle>) {
          return list_command(work, command);
        } else if constexpr (std::is_same_v<C, format_command::Align>) {
          return align_command(work, c.alignment);
        } else if constexpr (std::is_same_v<C, format_command::Tag>) {
          return tag_command(work, c.tag);
        } else if constexpr (std::is_same_v<C, format_command::RemoveTags>) {
          for (PageParagraph* paragraph : work.selected) {
            paragraph->tags.clear();
            text_of(*paragraph).tags.clear();
          }
          return finish(work);
        } else if constexpr (std::is_same_v<C, format_command::ToggleCheckBoxes>) {
          std::vector<onestore::Tag*> tags;
          for (PageParagraph* paragraph : work.selected) std::ranges::copy(paragraph_tags(*paragraph), std::back_inserter(tags));
          toggle_checkbox_tags(editor.definitions, tags);
          return finish(work);
        } else {
          return {};
        }
      },
      command);
}

// --- 4. The whole page ---

bool outline_has_state(const SelectionFormat& state, const FormatCommand& command) {
  if (const auto* toggle = std::get_if<format_command::Toggle>(&command)) {
    return std::ranges::find(state.toggles, toggle->toggle) != state.toggles.end();
  }
  if (std::holds_alternative<format_command::Bullets>(command)) return state.bulleted;
  if (std::holds_alternative<format_command::Numbering>(command)) return state.numbered;
  if (const auto* tag = std::get_if<format_command::Tag>(&command)) {
    const TagChoice choice{tag->tag.label, tag->tag.color, tag->tag.highlight, tag->tag.shape, tag->tag.action_type};
    return tag_choice_listed(choice, state.tags);
  }
  return false;
}

EditorStatus page_wide(PageEditor& editor, const LayoutContext& context, const FormatCommand& command) {
  const std::uint64_t mark = editor.undo.size();
  editor.page_wide_selection.reset();
  std::vector<std::pair<ExGuid, bool>> noted;
  for (const EditableOutline& outline : editor.outlines) {
    if (outline.title) continue;
    auto state = formatting_at(editor, outline, whole_outline_selection(outline));
    if (!state) return std::unexpected(state.error());
    noted.emplace_back(outline.identity, outline_has_state(*state, command));
  }
  const bool everywhere = std::ranges::all_of(noted, [](const auto& n) { return n.second; });
  EditorStatus status;
  for (const auto& [identity, has] : noted) {
    if (has && !everywhere) continue;
    if (!focus_outline(editor, identity)) {
      status = std::unexpected(edit_error(EditError::InvalidRange));
      break;
    }
    if (!select_whole_outline(editor)) {
      status = std::unexpected(edit_error(EditError::InvalidRange));
      break;
    }
    status = selection_command(editor, context, command);
    if (!status) break;
  }
  const bool selected = select_page_body(editor);
  if (status && !selected) status = std::unexpected(edit_error(EditError::InvalidRange));
  group_journal_since(editor, mark, true);
  return status;
}

// --- 5. Tagged objects ---

std::vector<onestore::Tag>* object_tags_of(onestore::PageParagraph& paragraph) {
  if (auto* image = std::get_if<onestore::Image>(&paragraph.content)) return &image->tags;
  if (auto* file = std::get_if<onestore::Attachment>(&paragraph.content)) return &file->tags;
  return nullptr;
}

const std::vector<onestore::Tag>* free_object_tags(const PageEditor& editor, const ExGuid& object) {
  for (const CanvasObject& o : editor.objects) {
    if (const auto* picture = std::get_if<canvas_object::Picture>(&o); picture && picture->image.id == object) {
      return &picture->image.tags;
    }
    if (const auto* file = std::get_if<canvas_object::File>(&o); file && file->attachment.id == object) {
      return &file->attachment.tags;
    }
  }
  return nullptr;
}

std::vector<onestore::Tag*> pointers(std::vector<onestore::Tag>& tags) {
  std::vector<onestore::Tag*> out;
  for (onestore::Tag& tag : tags) out.push_back(&tag);
  return out;
}

// The object's tags as the command leaves them.
std::expected<std::vector<onestore::Tag>, EditorError> retagged(PageEditor& editor, std::vector<onestore::Tag> tags,
                                                                const FormatCommand& command) {
  if (std::holds_alternative<format_command::RemoveTags>(command)) return std::vector<onestore::Tag>{};
  if (std::holds_alternative<format_command::ToggleCheckBoxes>(command)) {
    toggle_checkbox_tags(editor.definitions, pointers(tags));
    return tags;
  }
  const TagCommand& tag = std::get<format_command::Tag>(command).tag;
  const onestore::kind::TagDefinition definition = tag_definition_of(tag);
  auto id = find_or_add_tag_definition(editor.definitions, definition);
  if (!id) return std::unexpected(id.error());
  const bool has = std::ranges::any_of(
      tags, [&](const onestore::Tag& t) { return names_definition(t, definition, editor.definitions); });
  retag(tags, !has, definition, editor.definitions);
  if (!has) tags.insert(tags.begin(), new_tag_record(*id, tag.shape, current_time32()));
  return tags;
}

}  // namespace format_apply_detail

namespace fad = format_apply_detail;

// --- Parts ---

std::optional<std::uint32_t> current_time32() {
  using namespace std::chrono;
  constexpr std::int64_t kEpoch1980 = 315'532'800;  // 1980-01-01 in Unix seconds
  const std::int64_t unix_seconds = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
  const std::int64_t since = unix_seconds - kEpoch1980;
  if (since < 0 || since > static_cast<std::int64_t>(UINT32_MAX)) return std::nullopt;
  return static_cast<std::uint32_t>(since);
}

onestore::kind::TagDefinition tag_definition_of(const TagCommand& tag) {
  return onestore::kind::TagDefinition{tag.label, tag.action_type, tag.shape, tag.color, tag.highlight};
}

onestore::Tag new_tag_record(const ExGuid& definition, std::uint16_t shape, std::optional<std::uint32_t> now) {
  onestore::Tag tag;
  tag.definition = definition;
  tag.created = now;
  if (fad::checkbox_shape(shape)) {
    tag.completed = 0;
    tag.status = 0;
  } else {
    tag.completed = now;
    tag.status = 1;
  }
  return tag;
}

std::map<ExGuid, std::pair<std::uint64_t, std::uint64_t>> selected_byte_ranges(
    const ResolvedRange& range, std::span<const PageParagraph* const> paragraphs) {
  std::map<ExGuid, std::pair<std::uint64_t, std::uint64_t>> out;
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    const std::uint64_t from = i == 0 ? range.start_byte : 0;
    const std::uint64_t to = i + 1 == paragraphs.size() ? range.end_byte : leaf_text(*paragraphs[i]).text.size();
    out.emplace(paragraphs[i]->id, std::pair{from, to});
  }
  return out;
}

bool lists_already_match(std::span<const PageParagraph* const> paragraphs, const FormatCommand& command,
                         const Definitions& definitions) {
  if (std::holds_alternative<format_command::Bullets>(command)) {
    return paragraphs_in_list_kind(paragraphs, definitions, ListKind::Bulleted);
  }
  if (std::holds_alternative<format_command::Numbering>(command)) {
    return paragraphs_in_list_kind(paragraphs, definitions, ListKind::Numbered);
  }
  return false;
}

bool is_checkbox_tag(const onestore::Tag& tag, const Definitions& definitions) {
  const auto* kind = fad::tag_definition(tag.definition, definitions);
  return kind && kind->shape && fad::checkbox_shape(*kind->shape);
}

void toggle_checkbox_tags(const Definitions& definitions, std::span<onestore::Tag* const> tags) {
  std::vector<onestore::Tag*> boxes;
  for (onestore::Tag* tag : tags) {
    if (is_checkbox_tag(*tag, definitions)) boxes.push_back(tag);
  }
  const bool some_open = std::ranges::any_of(boxes, [](const onestore::Tag* t) { return (t->status & 1) == 0; });
  const std::optional<std::uint32_t> now = some_open ? current_time32() : std::nullopt;
  for (onestore::Tag* tag : boxes) {
    const bool done = (tag->status & 1) != 0;
    if (some_open && !done) {
      tag->status |= 1;
      tag->completed = now;
    } else if (!some_open && done) {
      tag->status &= static_cast<std::uint16_t>(~1u);
      tag->completed = 0;
    }
  }
}

// --- Applying ---

EditorStatus apply_format(PageEditor& editor, const LayoutContext& context, FormatCommand command) {
  if (whole_selection_mode(editor) == WholeSelectionMode::Page) return fad::page_wide(editor, context, command);
  return fad::selection_command(editor, context, std::move(command));
}

std::expected<bool, EditorError> tag_focused_object(PageEditor& editor, const LayoutContext& context,
                                                    const ExGuid& object, FormatCommand command) {
  if (!std::holds_alternative<format_command::Tag>(command) &&
      !std::holds_alternative<format_command::RemoveTags>(command) &&
      !std::holds_alternative<format_command::ToggleCheckBoxes>(command)) {
    return false;
  }
  if (const auto located = locate_object_element(editor.outlines, object)) {
    PageParagraph copy = *located->element.paragraph;
    std::vector<onestore::Tag>* tags = fad::object_tags_of(copy);
    if (!tags) return false;
    auto changed = fad::retagged(editor, *tags, command);
    if (!changed) return std::unexpected(changed.error());
    *tags = std::move(*changed);
    finish_provisional_edit(editor);
    return replace_object_element(editor, context, object, std::move(copy));
  }
  const std::vector<onestore::Tag>* tags = fad::free_object_tags(editor, object);
  if (!tags) return false;
  auto changed = fad::retagged(editor, *tags, command);
  if (!changed) return std::unexpected(changed.error());
  finish_provisional_edit(editor);
  set_object_tags(editor, object, std::move(*changed));
  return true;
}

std::expected<bool, EditorError> toggle_paragraph_checkboxes(PageEditor& editor, const LayoutContext& context,
                                                             const ExGuid& outline, const ExGuid& paragraph) {
  if (!focus_outline(editor, outline)) return false;
  const EditableOutline& focused = active_outline(editor);
  auto walk = paragraph_elements(focused.document.paragraphs);
  std::optional<ElementRef> found;
  while (const auto element = next_element(walk)) {
    if (element->paragraph->id == paragraph) {
      found = element;
      break;
    }
  }
  if (!found) return false;
  PageParagraph copy = *found->paragraph;
  std::vector<onestore::Tag*> tags;
  if (text_object(copy)) {
    tags = fad::paragraph_tags(copy);
  } else if (std::vector<onestore::Tag>* own = fad::object_tags_of(copy)) {
    tags = fad::pointers(*own);
  }
  toggle_checkbox_tags(editor.definitions, tags);
  DocumentSplice splice{{std::move(copy)}, found->container, found->position, found->position + 1, {}};
  const OutlineSelection selection = focused.selection;
  auto done = perform_edit(editor, context, std::move(splice), selection);
  if (!done) return std::unexpected(done.error());
  return true;
}

bool toggle_object_checkboxes(PageEditor& editor, const ExGuid& object) {
  std::optional<TagAnchor> anchor;
  for (const CanvasObject& o : editor.objects) {
    anchor = object_tag_anchor(o);
    if (anchor && anchor->object == object) break;
    anchor.reset();
  }
  if (!anchor) return false;
  std::vector<onestore::Tag> tags = anchor->tags;
  toggle_checkbox_tags(editor.definitions, fad::pointers(tags));
  finish_provisional_edit(editor);
  if (tags != anchor->tags) set_object_tags(editor, object, std::move(tags));
  return true;
}

}  // namespace canvas
