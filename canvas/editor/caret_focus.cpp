// The keyboard's smaller operations: the caret at a point, the caret beside a focused object, whole
// outline and whole page selections, focus cycling and the outline beside the caret.
#include "canvas/editor/caret.hpp"
#include "canvas/editor/edits.hpp"
#include "canvas/editor/geometry.hpp"
#include "canvas/editor/pointer.hpp"

namespace canvas {

namespace caret_focus_detail {

EditorError refused(EditError error = EditError::InvalidRange) { return editor_error::Edit{error}; }

OutlineSelection collapsed_selection(std::uint64_t element, std::uint32_t offset, std::uint8_t affinity) {
  return {element, offset, element, offset, affinity, affinity};
}

// The object's identity when it is a picture or an attachment placed on the page.
std::optional<ExGuid> free_object_identity(const CanvasObject& object) {
  if (const auto* picture = std::get_if<canvas_object::Picture>(&object)) return picture->image.id;
  if (const auto* file = std::get_if<canvas_object::File>(&object)) return file->attachment.id;
  return std::nullopt;
}

// The outline an outline reference names when it is one of the editable outlines.
std::optional<ExGuid> editable_outline_named(const PageEditor& editor, const CanvasObject& object) {
  const auto* reference = std::get_if<canvas_object::OutlineRef>(&object);
  if (!reference) return std::nullopt;
  for (const EditableOutline& outline : editor.outlines) {
    if (outline.identity == reference->outline) return outline.identity;
  }
  return std::nullopt;
}

// Where the caret goes beside an element of an outline that is not a text leaf: the end of the text leaf
// before it or the start of the one after it; none when there is none.
std::optional<OutlineSelection> beside_element(const EditableOutline& outline, const PageParagraph* target,
                                               bool forward) {
  ElementWalk walk = outline_elements(outline.document);
  std::uint64_t element = 0;
  std::optional<OutlineSelection> before;
  bool passed = false;
  while (auto found = walk.next()) {
    const PageParagraph& paragraph = *found->paragraph;
    if (&paragraph == target) {
      if (!forward) return before;
      passed = true;
      continue;
    }
    if (!text_object(paragraph)) continue;
    if (passed) return collapsed_selection(element, 0, 0);
    before = collapsed_selection(element++, leaf_length(leaf_text(paragraph)), 0);
  }
  return std::nullopt;
}

}  // namespace caret_focus_detail

EditorStatus place_caret_at(PageEditor& editor, float x, float y) {
  namespace d = caret_focus_detail;
  const auto hit = hit_test_point(editor, ClickMode::Caret, x, y);
  if (!hit) return std::unexpected(d::refused(hit.error()));
  if (!set_selection(editor, *hit)) return std::unexpected(d::refused());
  return {};
}

std::expected<bool, EditorError> caret_beside_object(PageEditor& editor, const LayoutContext& context,
                                                     const ExGuid& object, bool forward) {
  namespace d = caret_focus_detail;
  if (const auto located = locate_object_element(editor.outlines, object)) {
    const EditableOutline* outline = nullptr;
    for (const EditableOutline& candidate : editor.outlines) {
      if (candidate.identity == located->outline) {
        outline = &candidate;
        break;
      }
    }
    const auto caret = d::beside_element(*outline, located->element.paragraph, forward);
    if (!caret) return false;
    if (!focus_outline(editor, located->outline)) return std::unexpected(d::refused());
    if (!set_selection(editor, *caret)) return std::unexpected(d::refused());
    return true;
  }
  const auto& objects = editor.objects;
  std::optional<std::size_t> at;
  for (std::size_t i = 0; i < objects.size() && !at; ++i) {
    if (d::free_object_identity(objects[i]) == object) at = i;
  }
  if (!at) return false;
  std::optional<ExGuid> target;
  if (forward) {
    for (std::size_t i = *at + 1; i < objects.size() && !target; ++i) {
      target = d::editable_outline_named(editor, objects[i]);
    }
  } else {
    for (std::size_t i = *at; i-- > 0 && !target;) {
      target = d::editable_outline_named(editor, objects[i]);
    }
  }
  if (!target) return false;
  if (!focus_outline(editor, *target)) return std::unexpected(d::refused());
  auto moved = move_caret(editor, context, forward ? CaretMotion::OutlineStart : CaretMotion::OutlineEnd, false);
  if (!moved) return std::unexpected(moved.error());
  return true;
}

// ---- whole-outline selections -------------------------------------------------------------------------

OutlineSelection whole_outline_selection(const EditableOutline& outline) {
  OutlineSelection selection;
  const std::uint64_t n = outline.layout.paragraphs.size();
  if (n == 0) return selection;
  selection.focus_element = flat_index_of_layout(outline, n - 1);
  selection.focus_offset = leaf_length(*paragraph_text(outline.document, selection.focus_element));
  return selection;
}

bool select_whole_outline(PageEditor& editor) {
  return set_selection(editor, whole_outline_selection(active_outline(editor)));
}

namespace caret_focus_detail {
// Focuses the outline, selects it whole and records the select-all in that mode.
bool select_recorded(PageEditor& editor, const ExGuid& outline, WholeSelectionMode mode) {
  if (!focus_outline(editor, outline)) return false;
  const OutlineSelection whole = whole_outline_selection(active_outline(editor));
  if (!set_selection(editor, whole)) return false;
  editor.page_wide_selection = PageWideSelection{mode, outline, whole};
  return true;
}
}  // namespace caret_focus_detail

bool select_outline(PageEditor& editor, const ExGuid& outline) {
  return caret_focus_detail::select_recorded(editor, outline, WholeSelectionMode::Outline);
}

bool select_page_body(PageEditor& editor) {
  for (std::size_t i = editor.outlines.size(); i-- > 0;) {
    if (editor.outlines[i].title) continue;
    const ExGuid identity = editor.outlines[i].identity;
    return caret_focus_detail::select_recorded(editor, identity, WholeSelectionMode::Page);
  }
  return true;
}

// ---- focus cycling ------------------------------------------------------------------------------------

std::uint64_t placeholder_count(std::span<const CanvasObject> objects) {
  std::uint64_t count = 0;
  for (const CanvasObject& object : objects) {
    if (std::holds_alternative<canvas_object::Placeholder>(object)) ++count;
  }
  return count;
}

std::uint64_t focusable_object_count(const PageEditor& editor) { return placeholder_count(editor.objects); }

std::optional<std::uint64_t> focus_cycle_index(const PageEditor& editor, std::optional<std::uint64_t> focused_object) {
  if (focused_object) return editor.outlines.size() + *focused_object;
  const ExGuid& active = active_outline(editor).identity;
  for (std::uint64_t i = 0; i < editor.outlines.size(); ++i) {
    if (editor.outlines[i].identity == active) return i;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> next_focus_position(std::optional<std::uint64_t> current, std::uint64_t total,
                                                 bool forward) {
  if (total == 0) return std::nullopt;
  if (!current) return forward ? 0 : total - 1;
  return forward ? (*current + 1) % total : (*current + total - 1) % total;
}

// ---- the caret and the outlines beside it -------------------------------------------------------------

std::expected<PageRect, EditError> focus_caret_rect(const PageEditor& editor) {
  const OutlineSelection& selection = active_outline(editor).selection;
  return caret_rect(editor, selection.focus_element, selection.focus_offset, selection.focus_affinity == 1, 1.0f);
}

std::optional<OutlineBeside> nearest_outline_beside(std::span<const EditableOutline> outlines, const ExGuid& active,
                                                    float x, float y, bool leftwards) {
  std::optional<OutlineBeside> best;
  for (const EditableOutline& outline : outlines) {
    if (outline.identity == active) continue;
    const PageRect box = outline_bounds(outline);
    const float distance = leftwards ? x - box.x1 : box.x0 - x;
    if (!(distance > 0) || !(box.y0 <= y && y < box.y1)) continue;
    if (!best || distance < best->distance) best = OutlineBeside{distance, outline.identity, outline.x, outline.y};
  }
  return best;
}

}  // namespace canvas
