// The canvas's input method, context click and page commands.
#include "canvas/interaction/page_commands.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "canvas/editor/edits.hpp"
#include "canvas/editor/equations.hpp"
#include "canvas/editor/format/apply.hpp"
#include "canvas/editor/insert.hpp"
#include "canvas/editor/object_edits.hpp"
#include "canvas/editor/pointer.hpp"
#include "canvas/editor/queries.hpp"
#include "canvas/editor/reload.hpp"
#include "canvas/editor/typing.hpp"
#include "canvas/gpu/page/picture/picture_readiness.hpp"
#include "canvas/interaction/hit_test.hpp"
#include "canvas/interaction/view.hpp"
#include "onestore/onestore.hpp"

namespace canvas {

namespace page_commands_detail {

bool text_focused(const PageCanvas& canvas) { return std::holds_alternative<object_focus::Text>(canvas.focus); }

// The view's answer after an edit, or the edit's failure.
CanvasOutcome revealed(const EditorStatus& status, PageCanvas& canvas) {
  if (!status) return CanvasOutcome::failed(status.error());
  return reveal_selection(canvas);
}

TextPosition later_end(const OutlineSelection& s) {
  return std::max(TextPosition{s.anchor_element, s.anchor_offset}, TextPosition{s.focus_element, s.focus_offset});
}

OutlineSelection caret_at(TextPosition at) {
  OutlineSelection caret;
  caret.anchor_element = caret.focus_element = at.element;
  caret.anchor_offset = caret.focus_offset = at.offset;
  return caret;
}

context_target::Text text_target(const PageCanvas& canvas) {
  const EditableOutline& outline = active_outline(canvas.editor);
  const TextPosition start = selection_start(canvas.editor);
  context_target::Text target;
  target.link = caret_link(canvas.editor, start.element, start.offset);
  target.finding = spelling_finding_at_selection(canvas);
  if (const std::optional<ElementRef> element = find_element(outline.document, start.element)) {
    target.paragraph = element->paragraph->id;
  }
  target.in_equation = selection_in_equation(canvas.editor);
  target.has_selection = !outline.selection.collapsed();
  return target;
}

ContextClick context_click_text(PageCanvas& canvas, const page_hit::Text& hit) {
  const EditableOutline& before = active_outline(canvas.editor);
  const OutlineSelection remembered = before.selection;
  const ExGuid was_active = before.identity;
  if (!focus_outline(canvas.editor, hit.outline)) return {CanvasOutcome::failed(EditError::InvalidRange), {}};
  auto position = hit_test_point(canvas.editor, ClickMode::Caret, hit.point.x, hit.point.y);
  if (!position) return {CanvasOutcome::failed(position.error()), {}};
  const TextPosition at{position->focus_element, position->focus_offset};
  const TextPosition first = std::min(TextPosition{remembered.anchor_element, remembered.anchor_offset},
                                      TextPosition{remembered.focus_element, remembered.focus_offset});
  const bool inside = hit.outline == was_active && first <= at && at <= later_end(remembered);
  if (!inside && !set_selection(canvas.editor, caret_at(at))) {
    return {CanvasOutcome::failed(EditError::InvalidRange), {}};
  }
  context_target::Text target = text_target(canvas);
  return {clamp_scroll(canvas), std::move(target)};
}

const canvas_object::File* file_object(const PageEditor& editor, const ExGuid& identity) {
  for (const CanvasObject& object : editor.objects) {
    const auto* file = std::get_if<canvas_object::File>(&object);
    if (file && file->attachment.id == identity) return file;
  }
  return nullptr;
}

bool drawing_on_page(const PageEditor& editor, const ExGuid& identity) {
  return std::ranges::any_of(editor.objects, [&](const CanvasObject& object) {
    const auto* drawing = std::get_if<canvas_object::Drawing>(&object);
    return drawing && drawing->ink.id == identity;
  });
}

// The view state a newer page may no longer fit.
void reset_after_reload(PageCanvas& canvas) {
  abandon_gesture(canvas.pointer_mode);
  canvas.space_armed = false;
  // The newer editor has no pre-edit of the old focus to finish.
  canvas.focus = object_focus::Text{};
  if (canvas.stroke) {
    if (std::holds_alternative<tool_stroke::MoveDrawings>(*canvas.stroke)) {
      canvas.stroke.reset();
      canvas.editor.drawing_drag.reset();
    } else if (auto* erase = std::get_if<tool_stroke::Erase>(&*canvas.stroke)) {
      // Its next erasure is a new undo step: the journal it would join may have been pruned.
      erase->erased = false;
    }
  }
  std::erase_if(canvas.selected_drawings,
                [&](const ExGuid& drawing) { return !drawing_on_page(canvas.editor, drawing); });
}

}  // namespace page_commands_detail

namespace pcd = page_commands_detail;

// ---- the input method -------------------------------------------------------------------------------

std::expected<std::uint32_t, CanvasFailure> preedit_utf16_offset(std::string_view text, std::uint64_t offset) {
  if (offset == 0) return 0u;
  if (offset > text.size() || !character_boundary(text, offset)) {
    return std::unexpected(CanvasMessage{kPreeditSplitsUtf8});
  }
  std::uint64_t units = 0;
  for (std::uint64_t at = 0; at < offset;) {
    const onestore::Utf8Character c = onestore::utf8_character(text, at);
    units += c.code_point >= 0x10000 ? 2 : 1;
    at += c.bytes;
  }
  if (units > std::numeric_limits<std::uint32_t>::max()) return std::unexpected(EditError::TextTooLong);
  return static_cast<std::uint32_t>(units);
}

CanvasOutcome ime_preedit(PageCanvas& canvas, std::string text, std::optional<PreeditCursor> cursor) {
  if (!pcd::text_focused(canvas)) return CanvasOutcome::unchanged();
  if (text.empty()) {
    if (!canvas.editor.provisional) return CanvasOutcome::unchanged();
    auto reverted = revert_provisional_edit(canvas.editor, canvas.layout);
    if (!reverted) return CanvasOutcome::failed(reverted.error());
    return reveal_selection(canvas);
  }
  const std::uint64_t length = text.size();
  auto start = preedit_utf16_offset(text, cursor ? cursor->start : length);
  if (!start) return CanvasOutcome::failed(start.error());
  auto end = preedit_utf16_offset(text, cursor ? cursor->end : length);
  if (!end) return CanvasOutcome::failed(end.error());
  return pcd::revealed(show_preedit(canvas.editor, canvas.layout, std::move(text), *start, *end), canvas);
}

// ---- the context click ------------------------------------------------------------------------------

ContextClick context_click(PageCanvas& canvas) {
  const std::optional<PageHit> hit = hit_test_at(canvas, pointer_page_point(canvas));
  if (!hit) return {CanvasOutcome::unchanged(), {}};
  if (const auto* text = std::get_if<page_hit::Text>(&*hit); text && pcd::text_focused(canvas)) {
    return pcd::context_click_text(canvas, *text);
  }
  if (const auto* file = std::get_if<page_hit::File>(&*hit)) {
    const canvas_object::File* object = pcd::file_object(canvas.editor, file->object);
    if (!object) return {CanvasOutcome::unchanged(), {}};
    context_target::File target{*object};
    set_focus(canvas, object_focus::File{file->object});
    return {clamp_scroll(canvas), std::move(target)};
  }
  return {CanvasOutcome::unchanged(), {}};
}

// ---- spelling findings and the page -----------------------------------------------------------------

CanvasOutcome replace_finding(PageCanvas& canvas, const FindingTarget& finding, std::string_view replacement) {
  const std::vector<const EditableOutline*> outlines = editor_outlines(canvas.editor);
  const auto found = std::ranges::find_if(
      outlines, [&](const EditableOutline* outline) { return outline->identity == finding.outline; });
  if (found == outlines.end()) return CanvasOutcome::unchanged();
  const TextRange& range = finding.range;
  if (range.start.element != range.end.element) return CanvasOutcome::unchanged();
  const FormattedText* text = paragraph_text((*found)->document, range.start.element);
  if (!text) return CanvasOutcome::unchanged();
  const auto start = onestore::byte_offset(text->text, range.start.offset);
  const auto end = onestore::byte_offset(text->text, range.end.offset);
  if (!start || !end || *start > *end) return CanvasOutcome::unchanged();
  if (std::string_view(text->text).substr(*start, *end - *start) != finding.word) return CanvasOutcome::unchanged();

  if (!focus_outline(canvas.editor, finding.outline)) return CanvasOutcome::failed(EditError::InvalidRange);
  OutlineSelection selection;
  selection.anchor_element = range.start.element;
  selection.anchor_offset = range.start.offset;
  selection.focus_element = range.end.element;
  selection.focus_offset = range.end.offset;
  if (!set_selection(canvas.editor, selection)) return CanvasOutcome::failed(EditError::InvalidRange);
  return pcd::revealed(replace_selection_text(canvas.editor, canvas.layout, replacement), canvas);
}

CanvasOutcome reload_page(PageCanvas& canvas, onestore::Page newer) {
  auto merged = merge_stored_page(canvas.editor, std::move(newer), canvas.layout);
  if (!merged) return CanvasOutcome::failed(merged.error());
  if (*merged == PageMergeOutcome::Unchanged) return CanvasOutcome::unchanged();
  if (canvas.pictures) {
    auto refreshed = refresh_page_pictures(canvas.pictures->set, canvas.editor, canvas.layout);
    if (!refreshed) return CanvasOutcome::failed(refreshed.error());
  }
  pcd::reset_after_reload(canvas);
  clamp_offsets(canvas);
  return CanvasOutcome::unchanged(kViewMoved);
}

// ---- formatting, links and pasting ------------------------------------------------------------------

CanvasOutcome format_selection(PageCanvas& canvas, FormatCommand command) {
  std::optional<ExGuid> object;
  if (const auto* picture = std::get_if<object_focus::Picture>(&canvas.focus)) object = picture->identity;
  if (const auto* file = std::get_if<object_focus::File>(&canvas.focus)) object = file->identity;
  if (object) {
    auto taken = tag_focused_object(canvas.editor, canvas.layout, *object, std::move(command));
    if (!taken) return CanvasOutcome::failed(taken.error());
    return *taken ? reveal_selection(canvas) : CanvasOutcome::unchanged();
  }
  if (!pcd::text_focused(canvas) || canvas.editor.provisional) return CanvasOutcome::unchanged();
  return pcd::revealed(apply_format(canvas.editor, canvas.layout, std::move(command)), canvas);
}

CanvasOutcome link_command(PageCanvas& canvas, bool select) {
  const TextPosition start = selection_start(canvas.editor);
  if (!link_at_position(canvas.editor, start.element, start.offset)) return CanvasOutcome::unchanged();
  if (select) {
    auto selected = select_link(canvas.editor);
    if (!selected) return CanvasOutcome::failed(selected.error());
    return reveal_selection(canvas);
  }
  return pcd::revealed(remove_link(canvas.editor, canvas.layout), canvas);
}

CanvasOutcome apply_link_dialog(PageCanvas& canvas, std::string_view address, std::string_view label) {
  if (!pcd::text_focused(canvas)) return CanvasOutcome::unchanged();
  return pcd::revealed(apply_link(canvas.editor, canvas.layout, label, address), canvas);
}

CanvasOutcome paste_text(PageCanvas& canvas, std::string_view text, std::uint32_t language) {
  if (!pcd::text_focused(canvas)) return CanvasOutcome::unchanged();
  return pcd::revealed(paste_text(canvas.editor, canvas.layout, text, language), canvas);
}

CanvasOutcome set_page_setup(PageCanvas& canvas, std::optional<std::uint32_t> color,
                             std::optional<onestore::RuleLines> rule_lines,
                             std::optional<std::vector<onestore::Image>> template_pictures) {
  if (!set_page_background(canvas.editor, color, std::move(rule_lines), std::move(template_pictures))) {
    return CanvasOutcome::unchanged();
  }
  if (canvas.pictures) {
    auto found = find_missing_object_data(canvas.pictures->set, canvas.editor, canvas.layout);
    if (!found) return CanvasOutcome::failed(found.error());
  }
  return clamp_scroll(canvas);
}

const EditableOutline& active_outline(const PageCanvas& canvas) { return active_outline(canvas.editor); }

}  // namespace canvas
