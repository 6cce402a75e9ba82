// Inserting objects, breaks and pasted text.
//
// Index:
//   1. Shared steps: a crossing selection deleted first, the split format, the two halves
//   2. Objects as paragraphs, free objects, recordings and pictures for known paragraphs
//   3. Pasted text and fragments
//   4. The paragraph break and named styles
#include "canvas/editor/insert.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>

#include "canvas/document/edits.hpp"
#include "canvas/document/walk.hpp"
#include "canvas/editor/format/runs.hpp"
#include "canvas/editor/caret.hpp"
#include "canvas/editor/deletion.hpp"
#include "canvas/editor/edits.hpp"
#include "canvas/editor/format/state.hpp"
#include "canvas/editor/geometry.hpp"
#include "canvas/editor/journal.hpp"
#include "canvas/editor/object_edits.hpp"
#include "canvas/editor/pointer.hpp"
#include "canvas/outline/queries.hpp"
#include "canvas/outline/symbols.hpp"
#include "canvas/outline/update.hpp"
#include "onestore/onestore.hpp"

namespace canvas {

// ---- 1. Shared steps -----------------------------------------------------------------------------------

namespace insert_detail {

constexpr float kGridStep = 18.0f;
constexpr float kNewOutlineWidth = 468.0f;

[[noreturn]] void broken(const char* invariant) {
  std::fprintf(stderr, "%s\n", invariant);
  std::abort();
}

EditorError edit_error(EditError error) { return editor_error::Edit{error}; }

bool flag(const std::optional<bool>& value) { return value.value_or(false); }

std::expected<bool, EditorError> selection_crosses(const PageEditor& editor) {
  const EditableOutline& outline = active_outline(editor);
  auto crosses = range_crosses_structure(outline.document, ordered_selection(outline.selection));
  if (!crosses) return std::unexpected(edit_error(crosses.error()));
  return *crosses;
}

// A selection that leaves its container or passes a table is deleted first; `again` then runs on the
// collapsed selection, and both undo as one step (the group is formed whatever the outcome).
template <class Again>
EditorStatus deleted_first(PageEditor& editor, const LayoutContext& context, Again again) {
  const std::uint64_t mark = editor.undo.size();
  EditorStatus status = delete_character(editor, context, true);
  if (status) status = again();
  (void)group_journal_since(editor, mark, false);  // nothing recorded is not a failure
  return status;
}

// Link and hidden flags do not carry into new text; flags left unset stay unset.
Format without_link_flags(Format format) {
  if (flag(format.hidden)) format.hidden = false;
  if (flag(format.hyperlink)) format.hyperlink = false;
  return format;
}

FormattedText& half_text(PageParagraph& paragraph) {
  onestore::TextObject* text = text_object(paragraph);
  if (!text) broken("a split's first half is a text paragraph");
  return text->text;
}

// The range replaced by two empty paragraphs in the format: the first keeps the text before, the second
// gets the text after.
std::expected<DocumentSplice, EditorError> two_halves(const PageEditor& editor, const OutlineDocument& document,
                                                      const TextRange& range, const Format& format) {
  std::vector<FormattedText> texts;
  texts.push_back(onestore::rich_text_with_format(std::string(), format));
  texts.push_back(onestore::rich_text_with_format(std::string(), format));
  auto splice = replace_in_outline(editor, document, range, std::move(texts));
  if (!splice) return std::unexpected(edit_error(splice.error()));
  if (splice->paragraphs.size() < 2) broken("a split holds both halves");
  (void)half_text(splice->paragraphs[0]);
  (void)half_text(splice->paragraphs[1]);
  return std::move(*splice);
}

// The paragraph tags and the text's tags go from the first half to the second.
void move_tags_down(PageParagraph& first, PageParagraph& second) {
  second.tags = std::move(first.tags);
  first.tags.clear();
  text_object(second)->tags = std::move(text_object(first)->tags);
  text_object(first)->tags.clear();
}

OutlineSelection caret_at(std::uint64_t element) { return OutlineSelection{element, 0, element, 0, 1, 1}; }

// A paragraph holding `content` in the place of `source`: its parent, level, format and media, a fresh
// identity, no lists or tags, and no style: only text paragraphs take one.
std::expected<PageParagraph, EditorError> object_paragraph(const PageParagraph& source,
                                                           onestore::ParagraphContent content) {
  auto identity = onestore::new_ex_guid();
  if (!identity) return std::unexpected(edit_error(identity.error()));
  PageParagraph out;
  out.id = *identity;
  out.parent = source.parent;
  out.level = source.level;
  out.format = source.format;
  out.media = source.media;
  out.content = std::move(content);
  return out;
}

onestore::ParagraphContent content_of(std::variant<onestore::Image, onestore::Attachment> object) {
  return std::visit([](auto&& value) -> onestore::ParagraphContent { return std::move(value); }, std::move(object));
}

// A paragraph found among the editable outlines.
struct FoundParagraph {
  ExGuid outline;
  Container container;
  std::uint64_t position = 0;
  PageParagraph paragraph;
};

std::optional<FoundParagraph> find_paragraph(const EditableOutline& outline, const ExGuid& paragraph) {
  ElementWalk walk = outline_elements(outline.document);
  while (auto element = walk.next()) {
    if (element->paragraph->id == paragraph) {
      return FoundParagraph{outline.identity, element->container, element->position, *element->paragraph};
    }
  }
  return std::nullopt;
}

// Inserts the paragraph directly before position `position` of the container of the active outline,
// keeping the outline's selection.
EditorStatus insert_before(PageEditor& editor, const LayoutContext& context, const FoundParagraph& at,
                           PageParagraph paragraph) {
  std::vector<PageParagraph> paragraphs;
  paragraphs.push_back(std::move(paragraph));
  const OutlineSelection selection = active_outline(editor).selection;
  return perform_edit(editor, context, DocumentSplice{std::move(paragraphs), at.container, at.position, at.position, {}},
                      selection);
}

}  // namespace insert_detail

// ---- 2. Objects --------------------------------------------------------------------------------------------

EditorStatus insert_object_paragraph(PageEditor& editor, const LayoutContext& context,
                                     std::variant<onestore::Image, onestore::Attachment> object) {
  using namespace insert_detail;
  auto crosses = selection_crosses(editor);
  if (!crosses) return std::unexpected(crosses.error());
  if (*crosses) {
    return deleted_first(editor, context, [&] { return insert_object_paragraph(editor, context, std::move(object)); });
  }
  const EditableOutline& outline = active_outline(editor);
  auto start = format_at_selection_start(editor, outline.selection);
  if (!start) return std::unexpected(start.error());
  auto splice = two_halves(editor, outline.document, ordered_selection(outline.selection),
                           without_link_flags(std::move(start->format)));
  if (!splice) return std::unexpected(splice.error());
  std::vector<PageParagraph>& paragraphs = splice->paragraphs;
  auto made = object_paragraph(paragraphs[0], content_of(std::move(object)));
  if (!made) return std::unexpected(made.error());
  if (!half_text(paragraphs[0]).text.empty()) {
    paragraphs.insert(paragraphs.begin() + 1, std::move(*made));
    return perform_edit(editor, context, std::move(*splice), caret_at(start->position.element + 1));
  }
  // Nothing before the object: no empty paragraph stays above it, and its tags stay with the text.
  move_tags_down(paragraphs[0], paragraphs[1]);
  paragraphs[0] = std::move(*made);
  return perform_edit(editor, context, std::move(*splice), caret_at(start->position.element));
}

namespace insert_detail {

// The grid line G + 18k at or past `y` by `lines_below` lines: G + (floor((y - G) / 18) + lines_below) * 18.
float grid_line_below(const PageEditor& editor, float y, float lines_below) {
  const float origin = editor.margin_origin.second;
  return origin + (std::floor((y - origin) / kGridStep) + lines_below) * kGridStep;
}

float picture_height(const onestore::Image& picture) {
  if (picture.layout.max_height) return *picture.layout.max_height;
  if (picture.size) return picture.size->second;
  return 0.0f;
}

// The new, empty outline's place becomes a free picture's; the caret waits in a new outline on the first
// grid line below the picture.
EditorStatus free_picture(PageEditor& editor, const LayoutContext& context, onestore::Image picture) {
  const EditableOutline& fresh = active_outline(editor);
  const float x = fresh.x.value_or(0.0f);
  const float y = fresh.y.value_or(0.0f);
  picture.layout.x = x;
  picture.layout.y = y;
  picture.layout.width_set_by_user = false;
  const float below = grid_line_below(editor, y + picture_height(picture), 1.0f);
  finish_provisional_edit(editor);
  const std::uint64_t index = editor.objects.size();
  insert_picture_object(editor, index, std::move(picture));
  push_journal_entry(editor.undo, JournalEntry{journal::Picture{index, nullptr}});
  editor.redo.clear();
  return start_outline_at(editor, context, x, below, kNewOutlineWidth);
}

// The bottom of the page's body content: the body outlines and the free pictures, files and drawings.
std::optional<float> content_bottom(const PageEditor& editor) {
  std::optional<float> bottom;
  const auto extend = [&](float value) { bottom = bottom ? std::fmax(*bottom, value) : value; };
  for (const EditableOutline& outline : editor.outlines) {
    if (!outline.title) extend(outline_bounds(outline).y1);
  }
  for (const CanvasObject& object : editor.objects) {
    const bool free = std::holds_alternative<canvas_object::Picture>(object) ||
                      std::holds_alternative<canvas_object::File>(object) ||
                      std::holds_alternative<canvas_object::Drawing>(object);
    if (!free) continue;
    if (const auto bounds = free_object_bounds(object)) extend(bounds->y1);
  }
  return bottom;
}

// From the page title, a picture goes into the body outline standing one grid line below the title (at
// its end), else into a new outline below all content.
EditorStatus picture_below_title(PageEditor& editor, const LayoutContext& context, onestore::Image picture) {
  const std::optional<draw::Point> target = body_start_below_title(editor);
  if (!target) return std::unexpected(edit_error(EditError::InvalidRange));
  for (const EditableOutline& outline : editor.outlines) {
    if (outline.title || outline.x.value_or(0.0f) != target->x || outline.y.value_or(0.0f) != target->y) continue;
    if (!focus_outline(editor, outline.identity)) return std::unexpected(edit_error(EditError::InvalidRange));
    if (auto moved = move_caret(editor, context, CaretMotion::OutlineEnd, false); !moved) return moved;
    return insert_object_paragraph(editor, context, std::move(picture));
  }
  const std::optional<float> bottom = content_bottom(editor);
  const float y = bottom ? grid_line_below(editor, *bottom, 2.0f) : target->y;
  if (auto started = start_outline_at(editor, context, target->x, y, kNewOutlineWidth); !started) return started;
  return free_picture(editor, context, std::move(picture));
}

}  // namespace insert_detail

EditorStatus insert_picture(PageEditor& editor, const LayoutContext& context, onestore::Image picture) {
  using namespace insert_detail;
  const bool fresh = std::holds_alternative<active_outline_kind::New>(editor.active);
  if (active_outline(editor).title) return picture_below_title(editor, context, std::move(picture));
  if (fresh) return free_picture(editor, context, std::move(picture));
  return insert_object_paragraph(editor, context, std::move(picture));
}

EditorStatus insert_attachment(PageEditor& editor, const LayoutContext& context, onestore::Attachment attachment) {
  using namespace insert_detail;
  if (!std::holds_alternative<active_outline_kind::New>(editor.active)) {
    // A file in a paragraph stands where its paragraph does: a page position given for the free case
    // would make the store refuse the page.
    attachment.layout.x.reset();
    attachment.layout.y.reset();
    return insert_object_paragraph(editor, context, std::move(attachment));
  }
  const EditableOutline& fresh = active_outline(editor);
  attachment.layout.x = fresh.x.value_or(0.0f);
  attachment.layout.y = fresh.y.value_or(0.0f);
  auto drawable = lay_out_page_attachment(context, editor.definitions, attachment);
  if (!drawable) return std::unexpected(editor_error::Layout{drawable.error()});
  canvas_object::File file{std::move(attachment), std::move(*drawable)};
  const std::optional<PageRect> cell = free_object_bounds(CanvasObject{file});
  file.attachment.layout.max_width = kAttachmentCellWidth;
  file.attachment.layout.max_height = cell ? cell->y1 - cell->y0 : 0.0f;
  finish_provisional_edit(editor);
  const std::uint64_t index = editor.objects.size();
  insert_attachment_object(editor, index, CanvasObject{std::move(file)});
  push_journal_entry(editor.undo, JournalEntry{journal::Attachment{index, nullptr}});
  editor.redo.clear();
  return {};
}

EditorStatus insert_recording(PageEditor& editor, const LayoutContext& context, onestore::Attachment recording) {
  using namespace insert_detail;
  const std::optional<RecordingState> state = std::move(editor.recording);
  editor.recording.reset();
  if (!state) return std::unexpected(edit_error(EditError::InvalidRange));
  if (!recording.recording || recording.recording->id != state->recording) {
    return std::unexpected(edit_error(EditError::InvalidStructure));
  }
  std::optional<FoundParagraph> anchor;
  for (const EditableOutline& outline : editor.outlines) {
    if ((anchor = find_paragraph(outline, state->anchor))) break;
  }
  if (!anchor) return insert_attachment(editor, context, std::move(recording));
  recording.layout = onestore::Layout{};
  auto made = object_paragraph(anchor->paragraph, std::move(recording));
  if (!made) return std::unexpected(made.error());
  // The store takes a recording link only with a moment in the recording: the object plays from its start.
  made->media = onestore::MediaIndex{{state->recording}, 0};
  if (!focus_outline(editor, anchor->outline)) return std::unexpected(edit_error(EditError::InvalidRange));
  return insert_before(editor, context, *anchor, std::move(*made));
}

std::expected<bool, EditorError> insert_picture_before(PageEditor& editor, const LayoutContext& context,
                                                       const ExGuid& outline, const ExGuid& paragraph,
                                                       onestore::Image picture) {
  using namespace insert_detail;
  std::optional<FoundParagraph> found;
  for (const EditableOutline& candidate : editor.outlines) {
    if (candidate.identity != outline) continue;
    found = find_paragraph(candidate, paragraph);
    break;
  }
  if (!found) return false;
  auto made = object_paragraph(found->paragraph, std::move(picture));
  if (!made) return std::unexpected(made.error());
  std::optional<std::pair<ExGuid, OutlineSelection>> remembered;
  if (const auto* listed = std::get_if<active_outline_kind::Listed>(&editor.active)) {
    const EditableOutline& active = editor.outlines.at(listed->index);
    remembered.emplace(active.identity, active.selection);
  }
  if (!focus_outline(editor, outline)) return std::unexpected(edit_error(EditError::InvalidRange));
  if (auto inserted = insert_before(editor, context, *found, std::move(*made)); !inserted) {
    return std::unexpected(inserted.error());
  }
  if (remembered) {
    if (!focus_outline(editor, remembered->first) || !set_selection(editor, remembered->second)) {
      return std::unexpected(edit_error(EditError::InvalidRange));
    }
  }
  return true;
}

// ---- 3. Pasted text and fragments ------------------------------------------------------------------------

namespace insert_detail {

// The text's lines: split at line feeds, a carriage return ending a line dropped, no empty line after a
// final line feed; the control characters left in a line, tabs among them, become spaces.
std::vector<std::string> pasted_lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t feed = text.find('\n');
    std::string_view line = text.substr(0, feed);
    if (line.ends_with('\r')) line.remove_suffix(1);
    replace_control_characters(line, lines.emplace_back());
    if (feed == std::string_view::npos) break;
    text.remove_prefix(feed + 1);
  }
  if (lines.empty()) lines.emplace_back();
  return lines;
}

EditorStatus paste_lines(PageEditor& editor, const LayoutContext& context, const std::vector<std::string>& lines,
                         std::uint32_t language) {
  auto start = format_at_selection_start(editor, active_outline(editor).selection);
  if (!start) return std::unexpected(start.error());
  Format& format = start->format;
  format.language = language;
  std::vector<FormattedText> texts = formatted_texts_from(lines, format);
  if (lines.size() == 1) return replace_selection_paragraphs(editor, context, std::move(texts));

  auto crosses = selection_crosses(editor);
  if (!crosses) return std::unexpected(crosses.error());
  if (*crosses) return deleted_first(editor, context, [&] { return paste_lines(editor, context, lines, language); });
  auto last_length = onestore::utf16_units(lines.back());
  if (!last_length) return std::unexpected(edit_error(last_length.error()));
  const EditableOutline& outline = active_outline(editor);
  const TextRange range = ordered_selection(outline.selection);
  const ExGuid* kept_end = nullptr;
  if (const auto end = find_element(outline.document, range.end.element)) kept_end = &end->paragraph->id;
  auto splice = replace_in_outline(editor, outline.document, range, std::move(texts));
  if (!splice) return std::unexpected(edit_error(splice.error()));
  // The pasted lines after the first are paragraphs of their own, without the style or list they were cut
  // from.
  for (std::size_t i = 1; i < lines.size() && i < splice->paragraphs.size(); ++i) {
    PageParagraph& pasted = splice->paragraphs[i];
    if (kept_end && pasted.id == *kept_end) continue;
    pasted.style.reset();
    pasted.lists.clear();
  }
  new_paragraphs_as_stored(editor, range.start.element, *splice);
  const std::uint64_t last = range.start.element + (lines.size() - 1);
  return perform_edit(editor, context, std::move(*splice),
                      OutlineSelection{last, *last_length, last, *last_length, 1, 1});
}

}  // namespace insert_detail

EditorStatus paste_text(PageEditor& editor, const LayoutContext& context, std::string_view text,
                        std::uint32_t language) {
  using namespace insert_detail;
  if (whole_selection_mode(editor) == WholeSelectionMode::Page) {
    const std::uint64_t mark = editor.undo.size();
    EditorStatus status = clear_page_body(editor, context, true);
    if (status) status = paste_text(editor, context, text, language);
    (void)group_journal_since(editor, mark, true);  // undoing selects the page body again
    return status;
  }
  if (auto widened = widen_selection_over_equations(editor); !widened) {
    return std::unexpected(edit_error(widened.error()));
  }
  return paste_lines(editor, context, pasted_lines(text), language);
}

std::expected<std::vector<std::pair<ExGuid, ExGuid>>, EditorError> paste_fragments(PageEditor& editor,
                                                                                 const LayoutContext& context,
                                                                                 std::vector<Fragment> fragments,
                                                                                 std::uint32_t language) {
  using namespace insert_detail;
  const std::uint64_t mark = editor.undo.size();
  std::vector<std::pair<ExGuid, ExGuid>> breaks;
  EditorStatus status;
  for (Fragment& fragment : fragments) {
    status = std::visit(
        onestore::overloaded{
            [&](fragment::Text& text) { return paste_text(editor, context, text.text, language); },
            [&](fragment::Picture& picture) -> EditorStatus {
              auto image = new_picture(std::move(picture.bytes), picture.width, picture.height);
              if (!image) return std::unexpected(edit_error(image.error()));
              return insert_picture(editor, context, std::move(*image));
            },
            [&](fragment::Break&) -> EditorStatus {
              if (auto split = split_paragraph(editor, context); !split) return split;
              const EditableOutline& outline = active_outline(editor);
              const auto focus = find_element(outline.document, outline.selection.focus_element);
              if (!focus) return std::unexpected(edit_error(EditError::InvalidRange));
              breaks.emplace_back(outline.identity, focus->paragraph->id);
              return {};
            },
        },
        fragment);
    if (!status) break;
  }
  (void)group_journal_since(editor, mark, false);  // one undo step, whatever was done before a failure
  if (!status) return std::unexpected(status.error());
  return breaks;
}

// ---- 4. The paragraph break and named styles ----------------------------------------------------------

namespace insert_detail {

// The format Enter continues with: the typing format at the selection's start, or in equation text the
// last format of the paragraph that is not math.
std::expected<Format, EditorError> break_format(const PageEditor& editor) {
  auto start = format_at_selection_start(editor, active_outline(editor).selection);
  if (!start) return std::unexpected(start.error());
  if (flag(start->format.math)) {
    const FormattedText* text = paragraph_text(active_outline(editor).document, start->position.element);
    if (!text) return std::unexpected(edit_error(EditError::InvalidRange));
    for (auto run = text->spans.rbegin(); run != text->spans.rend(); ++run) {
      if (!flag(run->format.math)) return without_link_flags(run->format);
    }
  }
  return without_link_flags(std::move(start->format));
}

// The paragraph just after the split one's subtree when it has the same parent and level.
std::optional<PageParagraph> next_sibling(const OutlineDocument& document, std::uint64_t element) {
  const auto found = find_element(document, element);
  if (!found) return std::nullopt;
  auto list = container_paragraphs(document, found->container);
  if (!list) return std::nullopt;
  const std::uint64_t after = subtree_end(list->paragraphs, found->position);
  if (after >= list->paragraphs.size()) return std::nullopt;
  const PageParagraph& next = list->paragraphs[after];
  if (next.parent != found->paragraph->parent || next.level != found->paragraph->level) return std::nullopt;
  return next;
}

// The following style its own style names, when it differs from the style's own name.
std::optional<std::string> following_style(const PageEditor& editor, const std::optional<ExGuid>& style) {
  if (!style) return std::nullopt;
  const auto found = editor.definitions.find(*style);
  if (found == editor.definitions.end()) return std::nullopt;
  const auto* kind = std::get_if<onestore::kind::Style>(&found->second.kind);
  if (!kind) return std::nullopt;
  return next_style_if_different(kind->next, kind->name);
}

}  // namespace insert_detail

std::optional<std::string> next_style_if_different(const std::optional<std::string>& next,
                                                   const std::optional<std::string>& own) {
  if (!next || next == own) return std::nullopt;
  return next;
}

EditorStatus split_paragraph(PageEditor& editor, const LayoutContext& context) {
  using namespace insert_detail;
  auto crosses = selection_crosses(editor);
  if (!crosses) return std::unexpected(crosses.error());
  if (*crosses) return deleted_first(editor, context, [&] { return split_paragraph(editor, context); });
  const TextRange range = ordered_selection(active_outline(editor).selection);
  auto format = break_format(editor);
  if (!format) return std::unexpected(format.error());
  auto splice = two_halves(editor, active_outline(editor).document, range, *format);
  if (!splice) return std::unexpected(splice.error());
  const std::optional<PageParagraph> sibling = next_sibling(active_outline(editor).document, range.start.element);
  PageParagraph& first = splice->paragraphs[0];
  PageParagraph& second = splice->paragraphs[1];
  if (range.start.offset == 0) move_tags_down(first, second);
  const bool first_empty = half_text(first).text.empty();
  const bool second_empty = half_text(second).text.empty();
  if (!first_empty && second_empty) {
    if (const std::optional<std::string> next = following_style(editor, first.style)) {
      auto style = find_or_add_named_style(editor, *next);
      if (!style) return std::unexpected(edit_error(style.error()));
      second.style = *style;
      auto style_base = style_format(editor, second.style);
      if (!style_base) return std::unexpected(edit_error(style_base.error()));
      half_text(second) = onestore::rich_text_with_format(std::string(), onestore::merge_format(*style_base, *format));
    }
    // The new empty paragraph reaches the store as an inserted one, whose paragraph attributes the store
    // keeps in its own form (a zero spacing unset); the editor shows that form too.
    half_text(second) = onestore::uniform_paragraph_attributes(half_text(second));
  }
  if (first_empty && second_empty) {
    // Enter in an empty last list item ends the list.
    first.lists.clear();
    if (!sibling || sibling->lists.empty()) second.lists.clear();
  }
  // Elsewhere the lowering decides whether a new second paragraph is split off the first or inserted (a
  // selection that ends in another paragraph keeps that one as the second). One it inserts the store
  // keeps in its inserted form (a language where a run has none, a zero spacing unset), and the editor
  // shows that form too; under a style only the languages stay, since the style operation after the
  // insertion gives the runs their spacing back. A text the lowering cannot measure fails it anyway.
  if (first_empty || !second_empty) {
    if (!find_element(active_outline(editor).document, range.start.element)) {
      return std::unexpected(edit_error(EditError::InvalidRange));
    }
    new_paragraphs_as_stored(editor, range.start.element, *splice);
  }
  return perform_edit(editor, context, std::move(*splice), caret_at(range.start.element + 1));
}

namespace insert_detail {

bool same_definition(const onestore::Definition& a, const onestore::Definition& b) {
  return a.kind == b.kind && a.format == b.format;
}

bool style_named(const onestore::Definition& definition, std::string_view name) {
  const auto* style = std::get_if<onestore::kind::Style>(&definition.kind);
  return style && style->name && *style->name == name;
}

}  // namespace insert_detail

std::expected<ExGuid, EditError> find_or_add_definition(Definitions& definitions, onestore::Definition definition) {
  for (const auto& [identity, existing] : definitions) {
    if (insert_detail::same_definition(existing, definition)) return identity;
  }
  auto identity = onestore::new_ex_guid();
  if (!identity) return std::unexpected(identity.error());
  definitions.emplace(*identity, std::move(definition));
  return *identity;
}

const Definitions::value_type* style_definition_named(const Definitions& definitions, std::string_view name,
                                                      const onestore::Definition* requested) {
  using namespace insert_detail;
  const Definitions::value_type* first_named = nullptr;
  for (const auto& entry : definitions) {
    if (!style_named(entry.second, name)) continue;
    if (requested && same_definition(entry.second, *requested)) return &entry;
    if (!first_named) first_named = &entry;
  }
  return first_named;
}

std::expected<std::optional<ExGuid>, EditError> find_or_add_named_style(PageEditor& editor, std::string_view name) {
  using namespace insert_detail;
  std::optional<onestore::Definition> known;
  if (const auto found = editor.paragraph_styles.find(std::string(name)); found != editor.paragraph_styles.end()) {
    known = found->second;
  }
  if (const auto* named = style_definition_named(editor.definitions, name, known ? &*known : nullptr)) {
    return named->first;
  }
  if (!known && name == "p") known = default_style_definition(editor.default_font);
  if (!known) return std::nullopt;
  auto identity = find_or_add_definition(editor.definitions, std::move(*known));
  if (!identity) return std::unexpected(identity.error());
  return *identity;
}

OutlineSelection active_selection(const PageEditor& editor) { return active_outline(editor).selection; }

}  // namespace canvas
