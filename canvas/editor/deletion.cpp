// Backspace, Delete and the paragraph structure keys.
//
// Index
//   1. Lookups: laid-out paragraphs and the neighbours of an element
//   2. Deleting text: ranges, clusters, words and the ladder at a paragraph's edge
//   3. Objects and the whole page
//   4. Indentation and list levels
//   5. Moving paragraphs
#include "canvas/editor/deletion.hpp"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "canvas/document/edits.hpp"
#include "canvas/editor/caret.hpp"
#include "canvas/editor/edits.hpp"
#include "canvas/editor/geometry.hpp"
#include "canvas/editor/object_edits.hpp"
#include "canvas/editor/open.hpp"
#include "canvas/editor/page_changes.hpp"
#include "canvas/editor/pointer.hpp"
#include "canvas/editor/typing.hpp"
#include "canvas/outline/queries.hpp"
#include "onestore/onestore.hpp"
#include "ui/text/selection.hpp"

namespace canvas {

namespace deletion_detail {

EditorError edit_error(EditError error) { return editor_error::Edit{error}; }

// ============================================================================================
// 1. Lookups
// ============================================================================================

// The laid-out paragraph of a text leaf: the one at the element's own place first, then any by identity.
const ParagraphLayout* laid_out(const EditableOutline& outline, std::uint64_t element) {
  const auto found = find_element(outline.document, element);
  if (!found) return nullptr;
  const auto& paragraphs = outline.layout.paragraphs;
  if (element < paragraphs.size() && paragraphs[element].id == found->paragraph->id) return &paragraphs[element];
  for (const ParagraphLayout& paragraph : paragraphs) {
    if (paragraph.id == found->paragraph->id) return &paragraph;
  }
  return nullptr;
}

std::uint64_t leaf_count(const OutlineDocument& document) { return document.leaf_starts.back(); }

// The next text leaf after `element` that is laid out (hidden paragraphs are not).
std::optional<std::uint64_t> next_laid_out(const EditableOutline& outline, std::uint64_t element) {
  for (std::uint64_t next = element + 1; next < leaf_count(outline.document); ++next) {
    if (laid_out(outline, next)) return next;
  }
  return std::nullopt;
}

OutlineSelection collapsed_at(TextPosition at, std::uint8_t affinity) {
  return {at.element, at.offset, at.element, at.offset, affinity, affinity};
}

// ============================================================================================
// 2. Deleting text
// ============================================================================================

// The cluster of the text layout before (backward) or at the caret, as a stored UTF-16 range.
struct ClusterRange {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
};
std::expected<std::optional<ClusterRange>, EditError> cluster_beside(const ParagraphLayout& paragraph,
                                                                     std::uint32_t offset, bool backward) {
  const auto shown = onestore::stored_offset(paragraph.text, offset);
  if (!shown) return std::unexpected(shown.error());
  const TextLayout& text = paragraph.text_layout;
  const auto byte = layout_offset(text, *shown);
  if (!byte) return std::unexpected(byte.error());
  if (!text.layout) return std::optional<ClusterRange>{};
  const ui::ShapedText& shaped = text.layout->shaped();
  const std::uint32_t at = static_cast<std::uint32_t>(*byte);
  const auto cluster = backward ? ui::cluster_range_before(shaped, at) : ui::cluster_range_at(shaped, at);
  if (!cluster) return std::optional<ClusterRange>{};
  const auto start = model_offset(text, cluster->start);
  if (!start) return std::unexpected(start.error());
  const auto end = model_offset(text, cluster->end);
  if (!end) return std::unexpected(end.error());
  const auto stored_start = onestore::display_offset(paragraph.text, *start, true);
  if (!stored_start) return std::unexpected(stored_start.error());
  const auto stored_end = onestore::display_offset(paragraph.text, *end, false);
  if (!stored_end) return std::unexpected(stored_end.error());
  return std::optional<ClusterRange>{ClusterRange{*stored_start, *stored_end}};
}

// Joins leaf `second` into leaf `first` with the caret at the join.
EditorStatus join_leaves(PageEditor& editor, const LayoutContext& context, std::uint64_t first, std::uint64_t second) {
  const EditableOutline& outline = active_outline(editor);
  const auto found = find_element(outline.document, first);
  if (!found) return std::unexpected(edit_error(EditError::InvalidRange));
  const auto joined = find_element(outline.document, second);
  if (!joined) return std::unexpected(edit_error(EditError::InvalidRange));
  const auto style = joining_style_format(editor, *found->paragraph, *joined->paragraph);
  if (!style) return std::unexpected(edit_error(style.error()));
  const std::uint32_t join_at = leaf_length(leaf_text(*found->paragraph));
  auto splice = join_paragraphs(outline.document, first, second, *style);
  if (!splice) return std::unexpected(edit_error(splice.error()));
  if (!*splice) return {};
  return perform_edit(editor, context, std::move(**splice), collapsed_at({first, join_at}, 1));
}

// The paragraph at the element with its list references removed.
EditorStatus remove_bullet(PageEditor& editor, const LayoutContext& context, const ElementRef& element) {
  PageParagraph copy = *element.paragraph;
  copy.lists.clear();
  DocumentSplice splice;
  splice.paragraphs.push_back(std::move(copy));
  splice.container = element.container;
  splice.start = element.position;
  splice.end = element.position + 1;
  return perform_edit(editor, context, std::move(splice), active_outline(editor).selection);
}

}  // namespace deletion_detail

TextRange ordered_selection(const OutlineSelection& selection) {
  TextPosition anchor{selection.anchor_element, selection.anchor_offset};
  TextPosition focus{selection.focus_element, selection.focus_offset};
  if (focus < anchor) std::swap(anchor, focus);
  return {anchor, focus};
}

std::expected<onestore::Format, EditError> style_format(const PageEditor& editor, const std::optional<ExGuid>& style) {
  if (!style) return onestore::Format{};
  const auto found = editor.definitions.find(*style);
  if (found == editor.definitions.end() || !std::holds_alternative<onestore::kind::Style>(found->second.kind)) {
    return std::unexpected(EditError::InvalidStructure);
  }
  return found->second.format;
}

std::expected<onestore::Format, EditError> joining_style_format(const PageEditor& editor, const PageParagraph& first,
                                                               const PageParagraph& rest) {
  if (first.style == rest.style) return onestore::Format{};
  return style_format(editor, first.style);
}

std::expected<DocumentSplice, EditError> replace_in_outline(const PageEditor& editor, const OutlineDocument& document,
                                                           const TextRange& range, std::vector<FormattedText> texts) {
  onestore::Format start_style;
  if (range.start.element != range.end.element) {
    const auto start = find_element(document, range.start.element);
    const auto end = find_element(document, range.end.element);
    if (!start || !end) return std::unexpected(EditError::InvalidRange);
    auto style = joining_style_format(editor, *start->paragraph, *end->paragraph);
    if (!style) return std::unexpected(style.error());
    start_style = std::move(*style);
  }
  return replace_in_document(document, range, std::move(texts), start_style);
}

void new_paragraphs_as_stored(const PageEditor& editor, std::uint64_t element, DocumentSplice& splice) {
  const EditableOutline& outline = active_outline(editor);
  if (splice.paragraphs.size() < 2) return;
  const std::optional<ElementRef> left = find_element(outline.document, element);
  if (!left) return;
  const std::vector<ExGuid> held = onestore::paragraph_object_ids(outline.document.paragraphs);
  for (std::size_t i = 1; i < splice.paragraphs.size(); ++i) {
    PageParagraph& added = splice.paragraphs[i];
    onestore::TextObject* text = text_object(added);
    if (!text || std::ranges::find(held, added.id) != held.end()) continue;
    if (i == 1) {
      // A text the lowering cannot measure fails it anyway.
      const auto split = onestore::lowered_as_split(*left->paragraph, splice.paragraphs[0], added, outline.title);
      if (!split || *split) continue;
    }
    if (added.style) {
      text->text = onestore::resolved_languages(text->text);
    } else {
      added = onestore::normalize_inserted_paragraph(added);
    }
  }
}

EditorStatus delete_range(PageEditor& editor, const LayoutContext& context, const TextRange& range) {
  using deletion_detail::edit_error;
  if (!(range.start < range.end)) return {};
  const OutlineDocument& document = active_outline(editor).document;
  const FormattedText* text = paragraph_text(document, range.start.element);
  if (!text) return std::unexpected(edit_error(EditError::InvalidRange));
  const auto run = onestore::run_at(*text, range.start.offset);
  if (!run) return std::unexpected(edit_error(run.error()));
  std::vector<FormattedText> empty;
  empty.push_back(onestore::rich_text_with_format(std::string(), (*run)->format));
  auto splice = replace_in_outline(editor, document, range, std::move(empty));
  if (!splice) return std::unexpected(edit_error(splice.error()));
  return perform_edit(editor, context, std::move(*splice), deletion_detail::collapsed_at(range.start, 1));
}

EditorStatus delete_range_in_run(PageEditor& editor, const LayoutContext& context, const TextRange& range) {
  const Keystroke keystroke = begin_keystroke(editor);
  EditorStatus status = delete_range(editor, context, range);
  end_keystroke(editor, keystroke, status.has_value());
  return status;
}

EditorStatus delete_character(PageEditor& editor, const LayoutContext& context, bool backward) {
  using deletion_detail::edit_error;
  if (whole_selection_mode(editor) == WholeSelectionMode::Page) {
    const std::uint64_t mark = editor.undo.size();
    EditorStatus status = clear_page_body(editor, context, false);
    (void)group_journal_since(editor, mark, true);  // undoing selects the page body again
    return status;
  }
  if (auto widened = widen_selection_over_equations(editor); !widened) {
    return std::unexpected(edit_error(widened.error()));
  }
  const EditableOutline& outline = active_outline(editor);
  if (!outline.selection.collapsed()) return delete_range(editor, context, ordered_selection(outline.selection));

  const std::uint64_t element = outline.selection.focus_element;
  const std::uint32_t offset = outline.selection.focus_offset;
  const ParagraphLayout* paragraph = deletion_detail::laid_out(outline, element);
  if (!paragraph) return std::unexpected(edit_error(EditError::InvalidRange));
  const auto cluster = deletion_detail::cluster_beside(*paragraph, offset, backward);
  if (!cluster) return std::unexpected(edit_error(cluster.error()));
  if (*cluster) {
    const TextRange range{{element, (*cluster)->start}, {element, (*cluster)->end}};
    return backward ? delete_range_in_run(editor, context, range) : delete_range(editor, context, range);
  }

  // At the paragraph's edge.
  if (!backward) {
    const auto next = deletion_detail::next_laid_out(outline, element);
    if (!next) return {};
    return deletion_detail::join_leaves(editor, context, element, *next);
  }
  const auto found = find_element(outline.document, element);
  if (!found) return std::unexpected(edit_error(EditError::InvalidRange));
  if (!found->paragraph->lists.empty()) return deletion_detail::remove_bullet(editor, context, *found);
  if (found->paragraph->level > 1) return change_indent(editor, context, true);
  const auto previous = previous_paragraph_end(outline.document, outline.layout, 0, element);
  if (!previous) return {};
  return deletion_detail::join_leaves(editor, context, previous->first, element);
}

EditorStatus delete_by_motion(PageEditor& editor, const LayoutContext& context, CaretMotion motion) {
  if (whole_selection_mode(editor) == WholeSelectionMode::Page) return delete_character(editor, context, false);
  finish_provisional_edit(editor);
  const OutlineSelection saved = active_outline(editor).selection;
  const std::optional<TypingRun> run = editor.typing_run;
  const std::optional<float> goal_x = editor.goal_x;
  auto restore = [&] {
    active_outline(editor).selection = saved;
    editor.typing_run = run;
    editor.goal_x = goal_x;
  };
  TextRange range = ordered_selection(saved);
  if (saved.collapsed()) {
    if (auto moved = move_caret(editor, context, motion, true); !moved) {
      restore();
      return moved;
    }
    range = ordered_selection(active_outline(editor).selection);
    restore();
  }
  const TextPosition caret{saved.focus_element, saved.focus_offset};
  // A word deleted backwards inside the caret's paragraph joins the typing run, as Backspace does.
  if (saved.collapsed() && range.end == caret && range.start.element == caret.element) {
    return delete_range_in_run(editor, context, range);
  }
  return delete_range(editor, context, range);
}

// ============================================================================================
// 3. Objects and the whole page
// ============================================================================================

std::expected<bool, EditorError> delete_focused_object(PageEditor& editor, const LayoutContext& context,
                                                       const ExGuid& object) {
  if (locate_object_element(editor.outlines, object)) return replace_object_element(editor, context, object, std::nullopt);

  auto index_of = [&](auto matches) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < editor.objects.size(); ++i) {
      if (matches(editor.objects[i])) return i;
    }
    return std::nullopt;
  };
  const auto file = index_of([&](const CanvasObject& candidate) {
    const auto* held = std::get_if<canvas_object::File>(&candidate);
    return held && held->attachment.id == object;
  });
  const auto picture = file ? std::nullopt : index_of([&](const CanvasObject& candidate) {
    const auto* held = std::get_if<canvas_object::Picture>(&candidate);
    return held && held->image.id == object && !held->image.background;
  });
  if (!file && !picture) return false;
  finish_provisional_edit(editor);
  if (file) {
    editor.undo.push_back(
        {journal::Attachment{*file, std::make_unique<CanvasObject>(remove_attachment_object(editor, *file))}});
  } else {
    editor.undo.push_back(
        {journal::Picture{*picture, std::make_unique<onestore::Image>(remove_picture_object(editor, *picture))}});
  }
  editor.redo.clear();
  return true;
}

EditorStatus clear_page_body(PageEditor& editor, const LayoutContext& context, bool keep_last) {
  finish_provisional_edit(editor);
  editor.page_wide_selection.reset();
  std::vector<std::size_t> listed;
  for (std::size_t i = 0; i < editor.outlines.size(); ++i) {
    if (!editor.outlines[i].title) listed.push_back(i);
  }
  std::optional<std::size_t> kept;
  if (keep_last && !listed.empty()) {
    kept = listed.back();
    listed.pop_back();
  }

  // The outline that takes the page body's place, made before anything is removed so that a failure
  // changes nothing.
  std::optional<EditableOutline> fresh;
  if (!kept) {
    float x = 0, y = 0;
    if (!listed.empty()) {
      x = editor.outlines[listed.front()].x.value_or(0.0f);
      y = editor.outlines[listed.front()].y.value_or(0.0f);
    }
    std::vector<FormattedText> empty;
    empty.push_back(onestore::rich_text_with_format(std::string(), onestore::Format{}));
    auto document = document_from_texts(std::move(empty));
    if (!document) return std::unexpected(deletion_detail::edit_error(document.error()));
    auto made = make_new_outline(context, std::move(*document), x, y, 468.0f);
    if (!made) return std::unexpected(made.error());
    fresh = std::move(*made);
  }
  const std::uint64_t left = editor.outlines.size() - listed.size();
  auto next_active = [&]() -> NextActive {
    if (kept) return next_active::Listed{editor.outlines[*kept].identity};
    return next_active::New{left, std::make_unique<onestore::Outline>(outline_snapshot(*fresh)), fresh->selection};
  };
  for (auto at = listed.rbegin(); at != listed.rend(); ++at) {
    NextActive next = next_active();
    auto removed = std::make_unique<EditableOutline>(std::move(editor.outlines[*at]));
    editor.outlines.erase(editor.outlines.begin() + static_cast<std::ptrdiff_t>(*at));
    if (kept) --*kept;  // every removed outline stood before the kept one
    std::vector<onestore::PageOp> ops;
    ops.push_back(onestore::page_op::Delete{removed->identity});
    record_page_ops(editor, std::move(ops));
    editor.undo.push_back({journal::InsertOutline{*at, std::move(removed), std::move(next)}});
  }
  editor.goal_x.reset();
  if (kept) {
    editor.active = active_outline_kind::Listed{*kept};
    if (!select_whole_outline(editor)) return std::unexpected(deletion_detail::edit_error(EditError::InvalidRange));
    return {};
  }
  editor.active = active_outline_kind::New{editor.outlines.size(), std::make_unique<EditableOutline>(std::move(*fresh))};
  return {};
}

// ============================================================================================
// 4. Indentation and list levels
// ============================================================================================

namespace deletion_detail {

const std::string kNumberMark = "\xEF\xBF\xBD";

// Sequence types of a numbering, one per level: arabic numerals, lower-case letters, lower-case roman.
constexpr std::uint8_t kNumberCycle[] = {0, 4, 2};

struct Bullet {
  const char* font;
  const char* text;
  std::uint16_t code;
};
// The disc, the circle and the square.
constexpr Bullet kBulletCycle[] = {{"Calibri", "\xE2\x80\xA2", 1}, {"Courier New", "\xE2\x97\x8B", 4},
                                   {"Arial", "\xE2\x96\xAA", 7}};

std::size_t cycled(std::size_t at, std::size_t count, bool deeper) {
  return deeper ? (at + 1) % count : (at + count - 1) % count;
}

}  // namespace deletion_detail

std::optional<onestore::Definition> relevel_list_definition(const onestore::Definition& list, bool deeper) {
  const auto* kind = std::get_if<onestore::kind::List>(&list.kind);
  if (!kind || !kind->format) return std::nullopt;
  onestore::Definition out = list;
  auto& relevelled = std::get<onestore::kind::List>(out.kind);
  const std::string& format = *kind->format;
  if (const std::size_t mark = format.find(deletion_detail::kNumberMark);
      mark != std::string::npos && mark + 3 < format.size()) {
    const auto type = static_cast<std::uint8_t>(format[mark + 3]);
    const auto* cycle = std::ranges::find(deletion_detail::kNumberCycle, type);
    if (cycle == std::end(deletion_detail::kNumberCycle)) return std::nullopt;
    const std::size_t next =
        deletion_detail::cycled(static_cast<std::size_t>(cycle - std::begin(deletion_detail::kNumberCycle)),
                                std::size(deletion_detail::kNumberCycle), deeper);
    (*relevelled.format)[mark + 3] = static_cast<char>(deletion_detail::kNumberCycle[next]);
    return out;
  }
  const auto* bullet = std::ranges::find_if(deletion_detail::kBulletCycle,
                                            [&](const deletion_detail::Bullet& b) { return format == b.text; });
  if (bullet == std::end(deletion_detail::kBulletCycle)) return std::nullopt;
  const auto& next = deletion_detail::kBulletCycle[deletion_detail::cycled(
      static_cast<std::size_t>(bullet - std::begin(deletion_detail::kBulletCycle)),
      std::size(deletion_detail::kBulletCycle), deeper)];
  relevelled.format = next.text;
  relevelled.font = next.font;
  relevelled.bullet = next.code;
  return out;
}

namespace deletion_detail {

// The selected sibling positions of one container: first..end (exclusive).
struct SelectedBlock {
  Container container;
  std::uint64_t first = 0;
  std::uint64_t last = 0;  // the last selected position
  std::span<const PageParagraph> list;
};
// None in the title, and when the selection's ends lie in different containers: the structure keys
// change nothing there. With `drop_trailing`, an end at offset 0 of a later element leaves that element
// out.
std::expected<std::optional<SelectedBlock>, EditorError> selected_block(const EditableOutline& outline,
                                                                        bool drop_trailing) {
  if (outline.title) return std::optional<SelectedBlock>{};
  const OutlineDocument& document = outline.document;
  const TextRange range = ordered_selection(outline.selection);
  const auto first = find_element(document, range.start.element);
  const auto last = find_element(document, range.end.element);
  if (!first || !last) return std::unexpected(edit_error(EditError::InvalidRange));
  if (!(first->container == last->container)) return std::optional<SelectedBlock>{};
  auto list = container_paragraphs(document, first->container);
  if (!list) return std::unexpected(edit_error(list.error()));
  std::uint64_t end_position = last->position;
  if (drop_trailing && range.end.offset == 0 && range.end.element > range.start.element &&
      last->position > first->position) {
    --end_position;
  }
  return std::optional<SelectedBlock>{SelectedBlock{first->container, first->position, end_position, list->paragraphs}};
}

}  // namespace deletion_detail

EditorStatus change_indent(PageEditor& editor, const LayoutContext& context, bool outdent) {
  using deletion_detail::edit_error;
  const EditableOutline& outline = active_outline(editor);
  const auto block = deletion_detail::selected_block(outline, true);
  if (!block) return std::unexpected(block.error());
  if (!*block) return {};
  const auto& [container, first, last, list] = **block;
  auto splice = change_indentation(list, container, first, last + 1, !outdent);
  if (!splice) return {};

  std::map<ExGuid, std::uint32_t> levels;
  for (std::uint64_t i = splice->start; i < splice->end; ++i) levels[list[i].id] = list[i].level;
  for (PageParagraph& paragraph : splice->paragraphs) {
    const auto before = levels.find(paragraph.id);
    if (before == levels.end() || before->second == paragraph.level) continue;
    for (ExGuid& reference : paragraph.lists) {
      const auto definition = editor.definitions.find(reference);
      if (definition == editor.definitions.end()) continue;
      auto relevelled = relevel_list_definition(definition->second, paragraph.level > before->second);
      if (!relevelled) continue;
      auto fresh = onestore::new_ex_guid();
      if (!fresh) return std::unexpected(edit_error(fresh.error()));
      editor.definitions.insert_or_assign(*fresh, std::move(*relevelled));
      reference = *fresh;
    }
  }
  const OutlineSelection selection = outline.selection;
  return perform_edit(editor, context, std::move(*splice), selection);
}

// ============================================================================================
// 5. Moving paragraphs
// ============================================================================================

EditorStatus move_paragraphs(PageEditor& editor, const LayoutContext& context, bool up) {
  using deletion_detail::edit_error;
  const EditableOutline& outline = active_outline(editor);
  const auto block = deletion_detail::selected_block(outline, false);
  if (!block) return std::unexpected(block.error());
  if (!*block) return {};
  const auto& [container, first, last, list] = **block;

  // The moved block: whole sibling subtrees from the first selected paragraph through the last one's.
  const std::optional<ExGuid> parent = list[first].parent;
  std::uint64_t block_end = subtree_end(list, last);
  for (std::uint64_t root = first; root < block_end; root = subtree_end(list, root)) {
    if (list[root].parent != parent) return {};
    block_end = std::max(block_end, subtree_end(list, root));
  }

  std::uint64_t low = 0, high = 0;  // the two blocks together
  std::uint64_t passed = 0;         // text leaves of the block passed over
  if (up) {
    const auto previous = previous_sibling(list, first, {});
    if (!previous) return {};
    low = *previous;
    high = block_end;
    passed = count_leaves(list.subspan(low, first - low));
  } else {
    if (block_end >= list.size() || list[block_end].parent != parent) return {};
    low = first;
    high = subtree_end(list, block_end);
    passed = count_leaves(list.subspan(block_end, high - block_end));
  }
  const std::uint64_t pivot = up ? first : block_end;
  DocumentSplice splice;
  splice.container = container;
  splice.start = low;
  splice.end = high;
  splice.paragraphs.assign(list.begin() + static_cast<std::ptrdiff_t>(pivot), list.begin() + static_cast<std::ptrdiff_t>(high));
  splice.paragraphs.insert(splice.paragraphs.end(), list.begin() + static_cast<std::ptrdiff_t>(low),
                           list.begin() + static_cast<std::ptrdiff_t>(pivot));

  OutlineSelection selection = outline.selection;
  if (up) {
    selection.anchor_element -= passed;
    selection.focus_element -= passed;
  } else {
    selection.anchor_element += passed;
    selection.focus_element += passed;
  }
  return perform_edit(editor, context, std::move(splice), selection);
}

}  // namespace canvas
