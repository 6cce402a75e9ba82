// Pointer editing: hit testing, extending an outline below its last line, leaving the title for the
// body, and the ends of drags (outline moves, object placement, outline widths), with the replacement of
// the selection by text and the select-all step.
//
// Index
//   1. Hit testing
//   2. Extending an outline below its last line
//   3. The body below the title
//   4. Moving outlines
//   5. Placing pictures and files
//   6. Outline widths
//   7. Lookups
//   8. Replacing and widening the selection
#include "canvas/editor/pointer.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "canvas/document/edits.hpp"
#include "canvas/document/queries.hpp"
#include "canvas/editor/caret.hpp"
#include "canvas/editor/caret_layout.hpp"
#include "canvas/editor/deletion.hpp"
#include "canvas/editor/edits.hpp"
#include "canvas/editor/equations.hpp"
#include "canvas/editor/geometry.hpp"
#include "canvas/editor/object_edits.hpp"
#include "canvas/editor/open.hpp"
#include "canvas/editor/page_changes.hpp"
#include "canvas/editor/queries.hpp"
#include "canvas/editor/widening.hpp"

namespace canvas {

namespace pointer_detail {

// A press this far below an outline's last line extends the outline.
constexpr float kBandBelow = 27.0f;
constexpr int kExtensionLimit = 256;
// The page grid: lines at 14.4 + 18k points.
constexpr double kGridOrigin = 14.4;
constexpr double kGridStep = 18.0;
constexpr float kNewOutlineWidth = 468.0f;

constexpr std::uint8_t kDownstream = 0;
constexpr std::uint8_t kUpstream = 1;

EditorError edit_error(EditError error) { return editor_error::Edit{error}; }

bool finite(float v) { return std::isfinite(v); }

TextRange ordered(const OutlineSelection& selection) {
  const TextPosition anchor{selection.anchor_element, selection.anchor_offset};
  const TextPosition focus{selection.focus_element, selection.focus_offset};
  return anchor <= focus ? TextRange{anchor, focus} : TextRange{focus, anchor};
}

OutlineSelection selection_of(const TextRange& range, std::uint8_t start_affinity, std::uint8_t end_affinity) {
  return {range.start.element, range.start.offset, range.end.element, range.end.offset, start_affinity, end_affinity};
}

// The list index of the editable outline with the identity.
std::optional<std::size_t> listed_index(const PageEditor& editor, const ExGuid& identity) {
  for (std::size_t i = 0; i < editor.outlines.size(); ++i) {
    if (editor.outlines[i].identity == identity) return i;
  }
  return std::nullopt;
}

// The owned outline of a working copy standing for list entry `index`, else none.
const EditableOutline* working_copy_of(const PageEditor& editor, std::size_t index) {
  const auto* copy = std::get_if<active_outline_kind::WorkingCopy>(&editor.active);
  return copy && copy->index == index ? copy->outline.get() : nullptr;
}

}  // namespace pointer_detail

ClickMode press_click_mode(draw::ClickCounter& counter, std::chrono::steady_clock::time_point now,
                           draw::Point page_point, float tolerance) {
  switch (draw::count_clicks(counter, now, page_point, tolerance)) {
    case 1: return ClickMode::Word;
    case 2: return ClickMode::Paragraph;
    default: return ClickMode::Caret;
  }
}

// ==== 1. Hit testing ====================================================================================

std::expected<OutlineSelection, EditError> hit_test_point(const PageEditor& editor, ClickMode mode, float x, float y) {
  using namespace pointer_detail;
  if (!finite(x) || !finite(y)) return std::unexpected(EditError::InvalidRange);
  const EditableOutline& outline = active_outline(editor);
  auto index = paragraph_at_point(outline, x, y);
  if (!index) return std::unexpected(index.error());
  const ParagraphLayout& paragraph = outline.layout.paragraphs[*index];
  const float local_x = x - paragraph.x;
  const ui::TextPosition at = text_layout_hit(paragraph.text_layout, local_x, y - paragraph.y);
  const LayoutSelection ends =
      select_by_clicks(paragraph.text_layout, at, static_cast<std::uint8_t>(mode), local_x);
  auto anchor = stored_position(paragraph, ends.anchor);
  if (!anchor) return std::unexpected(anchor.error());
  auto focus = stored_position(paragraph, ends.focus);
  if (!focus) return std::unexpected(focus.error());
  const std::uint64_t element = flat_index_of_layout(outline, *index);
  OutlineSelection out{element, anchor->offset, element, focus->offset, anchor->affinity, focus->affinity};
  if (mode == ClickMode::Paragraph) {
    // The selection takes the paragraph break with it.
    if (const auto next = next_paragraph_in_container(outline, *index)) {
      out.focus_element = *next;
      out.focus_offset = 0;
      out.focus_affinity = kDownstream;
    }
  }
  return out;
}

// ==== 2. Extending an outline below its last line =======================================================

namespace pointer_detail {

// Appends empty paragraphs to the active working copy until its layout reaches y, then puts the caret at
// the point.
EditorStatus extend_working_copy(PageEditor& editor, const LayoutContext& context, float x, float y) {
  for (int appended = 0; active_outline(editor).layout.height < y; ++appended) {
    if (appended == kExtensionLimit) return std::unexpected(edit_error(EditError::TextTooLong));
    const EditableOutline& copy = active_outline(editor);
    const float height = copy.layout.height;
    auto paragraph = paragraph_like(editor.definitions, copy.document.paragraphs.back(), editor.default_font);
    if (!paragraph) return std::unexpected(edit_error(paragraph.error()));
    const std::uint64_t element = copy.document.leaf_starts.back();
    const auto end = static_cast<std::uint64_t>(copy.document.paragraphs.size());
    DocumentSplice splice{{std::move(*paragraph)}, container::Top{}, end, end, {}};
    // Nothing is journaled: the next applied edit commits the copy and drops what stayed empty.
    auto inverse = apply_change(editor, context, std::move(splice), OutlineSelection{element, 0, element, 0, 0, 0},
                                false, std::vector<ObjectPosition>{});
    if (!inverse) return std::unexpected(inverse.error());
    if (!(active_outline(editor).layout.height > height)) {
      return std::unexpected(edit_error(EditError::InvalidStructure));
    }
  }
  auto selection = hit_test_point(editor, ClickMode::Caret, x, y);
  if (!selection) return std::unexpected(edit_error(selection.error()));
  if (!set_selection(editor, *selection)) return std::unexpected(edit_error(EditError::InvalidRange));
  return {};
}

}  // namespace pointer_detail

EditorStatus extend_outline_to_point(PageEditor& editor, const LayoutContext& context, const ExGuid& outline, float x,
                                     float y) {
  using namespace pointer_detail;
  if (!finite(x) || !finite(y)) return std::unexpected(edit_error(EditError::InvalidRange));
  finish_provisional_edit(editor);
  const auto index = listed_index(editor, outline);
  if (!index || editor.outlines[*index].title) return {};
  const EditableOutline* copy = working_copy_of(editor, *index);
  const EditableOutline& source = copy ? *copy : editor.outlines[*index];
  const OutlineLayout& layout = source.layout;
  if (!(x >= 0 && x <= layout.width && y > layout.height && y <= layout.height + kBandBelow)) return {};

  ActiveOutline saved = std::exchange(editor.active, active_outline_kind::Listed{0});
  const std::optional<float> saved_goal = editor.goal_x;
  // `source` may live in `saved`, which stays alive until the copy exists.
  editor.active = active_outline_kind::WorkingCopy{*index, std::make_unique<EditableOutline>(source)};
  if (auto extended = extend_working_copy(editor, context, x, y); !extended) {
    editor.active = std::move(saved);
    editor.goal_x = saved_goal;
    return extended;
  }
  return {};
}

// ==== 3. The body below the title =======================================================================

namespace pointer_detail {

// One grid line past the first grid line at or below the title's bottom, at the title's x.
draw::Point point_below_title(const PageEditor& editor, const EditableOutline& title) {
  const float top = title.y.value_or(0.0f);
  // fmax passes over a NaN operand.
  const float height = std::fmax(title.layout.height, title.max_height.value_or(0.0f));
  const float bottom = outline_bottom(editor, title.identity, top + height);
  const double line = std::ceil((static_cast<double>(bottom) - kGridOrigin) / kGridStep) + 1.0;
  return {title.x.value_or(0.0f), static_cast<float>(line * kGridStep + kGridOrigin)};
}

// Whether the point lies on the outline's box (edges included). The box is as wide as the laid-out text
// with some room beyond, within the stored width; a user-set width is exact.
bool box_holds(const EditableOutline& outline, draw::Point point) {
  const float left = outline.x.value_or(0.0f);
  const float top = outline.y.value_or(0.0f);
  const OutlineLayout& layout = outline.layout;
  float width = layout.width;
  if (!outline.width_set_by_user && std::isfinite(layout.content_width)) {
    const float room = std::fmin(std::fmax(layout.content_width + 36.0f, 72.0f), outline_layout_width(outline));
    width = std::fmax(layout.width, room);
  }
  return point.x >= left && point.x <= left + width && point.y >= top && point.y <= top + layout.height;
}

}  // namespace pointer_detail

EditorStatus focus_and_select(PageEditor& editor, const LayoutContext& context) {
  using namespace pointer_detail;
  const EditableOutline& title = active_outline(editor);
  if (!title.title) return {};
  const draw::Point target = point_below_title(editor, title);
  for (std::size_t i = editor.outlines.size(); i-- > 0;) {
    const EditableOutline& outline = editor.outlines[i];
    if (outline.title || !box_holds(outline, target)) continue;
    const ExGuid identity = outline.identity;
    const float left = outline.x.value_or(0.0f);
    const float top = outline.y.value_or(0.0f);
    if (!focus_outline(editor, identity)) return std::unexpected(edit_error(EditError::InvalidRange));
    auto selection = hit_test_point(editor, ClickMode::Caret, target.x - left, target.y - top);
    if (!selection) return std::unexpected(edit_error(selection.error()));
    if (!set_selection(editor, *selection)) return std::unexpected(edit_error(EditError::InvalidRange));
    return {};
  }
  return start_outline_at(editor, context, target.x, target.y, kNewOutlineWidth);
}

std::optional<draw::Point> body_start_below_title(const PageEditor& editor) {
  using namespace pointer_detail;
  for (std::size_t i = 0; i < editor.outlines.size(); ++i) {
    if (!editor.outlines[i].title) continue;
    const EditableOutline* copy = working_copy_of(editor, i);
    return point_below_title(editor, copy ? *copy : editor.outlines[i]);
  }
  if (const auto* fresh = std::get_if<active_outline_kind::New>(&editor.active); fresh && fresh->outline->title) {
    return point_below_title(editor, *fresh->outline);
  }
  return std::nullopt;
}

EditorStatus start_outline_at(PageEditor& editor, const LayoutContext& context, float x, float y, float width) {
  using namespace pointer_detail;
  Format format;
  if (const auto style = editor.paragraph_styles.find("p"); style != editor.paragraph_styles.end()) {
    format = style->second.format;
  } else {
    format.font = editor.default_font.face;
    format.font_size = editor.default_font.size;
  }
  auto paragraph = with_new_identity(onestore::rich_text_with_format(std::string(), std::move(format)), Format{});
  if (!paragraph) return std::unexpected(edit_error(paragraph.error()));
  std::vector<PageParagraph> paragraphs;
  paragraphs.push_back(std::move(*paragraph));
  auto document = build_outline_document(std::move(paragraphs));
  if (!document) return std::unexpected(edit_error(document.error()));
  auto outline = make_new_outline(context, std::move(*document), x, y, width);
  if (!outline) return std::unexpected(outline.error());
  finish_provisional_edit(editor);
  editor.active = active_outline_kind::New{editor.outlines.size(), std::make_unique<EditableOutline>(std::move(*outline))};
  editor.goal_x.reset();
  return {};
}

// ==== 4. Moving outlines ================================================================================

std::expected<void, EditError> move_outline(PageEditor& editor, const ExGuid& outline, float x, float y) {
  using namespace pointer_detail;
  if (!finite(x) || !finite(y)) return std::unexpected(EditError::InvalidRange);
  const EditableOutline* found = nullptr;
  if (active_outline(editor).identity == outline) {
    found = &active_outline(editor);
  } else if (const auto index = listed_index(editor, outline)) {
    found = &editor.outlines[*index];
  }
  if (!found) return std::unexpected(EditError::InvalidRange);
  if (found->title) return std::unexpected(EditError::UnsupportedContent);
  if (found->x.value_or(0.0f) == x && found->y.value_or(0.0f) == y) return {};

  finish_provisional_edit(editor);
  if (auto* fresh = std::get_if<active_outline_kind::New>(&editor.active); fresh && fresh->outline->identity == outline) {
    // Not on the page yet: nothing to record.
    fresh->outline->x = x;
    fresh->outline->y = y;
    editor.goal_x.reset();
    return {};
  }
  const auto index = listed_index(editor, outline);
  if (!index) return std::unexpected(EditError::InvalidRange);
  EditableOutline& moved = editor.outlines[*index];
  const ObjectPosition previous{moved.x, moved.y, moved.identity};
  // The moved outline becomes the active one as its list entry; a working copy of it is dropped first so
  // that the recorded move reads the entry.
  editor.active = active_outline_kind::Listed{*index};
  editor.undo.push_back(JournalEntry{journal::ObjectPosition{previous}});
  editor.redo.clear();
  moved.x = x;
  moved.y = y;
  record_page_ops(editor, position_page_changes(editor, previous));
  editor.goal_x.reset();
  return {};
}

EditorStatus move_all_outlines(PageEditor& editor, float dx, float dy) {
  using namespace pointer_detail;
  const std::uint64_t mark = editor.undo.size();
  // Every target is taken before the first move, which may drop a working copy the list points to.
  const std::vector<std::pair<ExGuid, draw::Point>> targets = outline_origins(editor_outlines(editor), {dx, dy});
  for (const auto& [identity, point] : targets) {
    if (auto moved = move_outline(editor, identity, point.x, point.y); !moved) {
      (void)group_journal_since(editor, mark, true);  // whether anything was moved before does not matter here
      return std::unexpected(edit_error(moved.error()));
    }
  }
  const bool selected = select_page_body(editor);
  (void)group_journal_since(editor, mark, true);  // nothing to group when every outline was already there
  if (!selected) return std::unexpected(edit_error(EditError::InvalidRange));
  return {};
}

// ==== 5. Placing pictures and files =====================================================================

namespace pointer_detail {

// A picture's size: its stored maximum, else its natural size when known.
std::pair<std::optional<float>, std::optional<float>> picture_size(const onestore::Image& image) {
  std::optional<float> width = image.layout.max_width;
  std::optional<float> height = image.layout.max_height;
  if (image.size) {
    if (!width) width = image.size->first;
    if (!height) height = image.size->second;
  }
  return {width, height};
}

bool positive_normal(const std::optional<float>& v) { return v && std::isnormal(*v) && *v > 0; }

bool same_size(const onestore::Image& image, float width, float height) {
  const auto [w, h] = picture_size(image);
  return positive_normal(w) && positive_normal(h) && *w == width && *h == height;
}

// The paragraph of an outline that embeds the picture or file.
const PageParagraph* object_paragraph(const PageEditor& editor, const ExGuid& object) {
  const auto located = locate_object_element(editor.outlines, object);
  return located ? located->element.paragraph : nullptr;
}

std::optional<std::size_t> object_index(const PageEditor& editor, const ExGuid& identity, bool picture) {
  for (std::size_t i = 0; i < editor.objects.size(); ++i) {
    if (picture) {
      const auto* found = std::get_if<canvas_object::Picture>(&editor.objects[i]);
      if (found && found->image.id == identity && !found->image.background) return i;
    } else {
      const auto* found = std::get_if<canvas_object::File>(&editor.objects[i]);
      if (found && found->attachment.id == identity) return i;
    }
  }
  return std::nullopt;
}

EditorStatus resize_embedded_picture(PageEditor& editor, const LayoutContext& context, const ExGuid& identity,
                                     const PageParagraph& paragraph, float width, float height) {
  const auto* image = std::get_if<onestore::Image>(&paragraph.content);
  if (!image || same_size(*image, width, height)) return {};
  PageParagraph resized = paragraph;
  auto& layout = std::get<onestore::Image>(resized.content).layout;
  layout.max_width = width;
  layout.max_height = height;
  auto replaced = replace_object_element(editor, context, identity, std::move(resized));
  if (!replaced) return std::unexpected(replaced.error());
  return {};
}

}  // namespace pointer_detail

EditorStatus place_object(PageEditor& editor, const LayoutContext& context, const ExGuid& object, float x, float y,
                          float width, float height) {
  using namespace pointer_detail;
  if (!finite(x) || !finite(y) || !finite(width) || !finite(height) || !(width > 0) || !(height > 0)) {
    return std::unexpected(edit_error(EditError::InvalidRange));
  }
  if (const PageParagraph* paragraph = object_paragraph(editor, object)) {
    return resize_embedded_picture(editor, context, object, *paragraph, width, height);
  }
  if (const auto index = object_index(editor, object, false)) {
    const onestore::Layout& layout = std::get<canvas_object::File>(editor.objects[*index]).attachment.layout;
    if (layout.x && layout.y && *layout.x == x && *layout.y == y) return {};
    finish_provisional_edit(editor);
    onestore::Layout& placed = std::get<canvas_object::File>(editor.objects[*index]).attachment.layout;
    const ObjectPosition previous{placed.x, placed.y, object};
    editor.undo.push_back(JournalEntry{journal::ObjectPosition{previous}});
    editor.redo.clear();
    placed.x = x;
    placed.y = y;
    record_page_ops(editor, position_page_changes(editor, previous));
    return {};
  }
  if (const auto index = object_index(editor, object, true)) {
    const onestore::Image& image = std::get<canvas_object::Picture>(editor.objects[*index]).image;
    onestore::Layout layout = image.layout;
    if (!same_size(image, width, height)) {
      layout.max_width = width;
      layout.max_height = height;
      layout.width_set_by_user = true;
    }
    layout.x = x;
    layout.y = y;
    if (layout == image.layout) return {};
    finish_provisional_edit(editor);
    onestore::Image& placed = std::get<canvas_object::Picture>(editor.objects[*index]).image;
    const onestore::Layout previous = std::exchange(placed.layout, layout);
    editor.undo.push_back(JournalEntry{journal::PicturePlacement{previous, object}});
    editor.redo.clear();
    std::vector<onestore::PageOp> ops;
    ops.push_back(onestore::page_op::Picture{object, layout, placed.alt});
    record_page_ops(editor, std::move(ops));
    return {};
  }
  return std::unexpected(edit_error(EditError::InvalidRange));
}

// ==== 6. Outline widths =================================================================================

namespace pointer_detail {

// The outline laid out again at `width`, at least as wide as its tables' right edges.
std::expected<EditableOutline, EditorError> relayout_at_width(const EditableOutline& outline,
                                                              const LayoutContext& context,
                                                              const Definitions& definitions, float width) {
  if (outline.title) return std::unexpected(edit_error(EditError::UnsupportedContent));
  if (!finite(width) || !(width > 0)) return std::unexpected(editor_error::Layout{LayoutError::InvalidWidth});
  float narrowest = 0;
  for (const TableLayout& table : outline.layout.tables) {
    if (!table.cells.empty()) narrowest = std::fmax(narrowest, table.cells.back().right + kTableWidthSlack);
  }
  const float used = std::fmax(width, narrowest);
  const WalkInputs inputs{context, definitions, {}};
  auto layout = walk_outline(plain_runs(outline.document.paragraphs), outline.indents, true, 0, inputs, used);
  if (!layout) return std::unexpected(editor_error::Layout{layout.error()});
  EditableOutline out = outline;
  out.layout = std::move(*layout);
  out.max_width = used;
  out.reserved_width.reset();
  out.width_set_by_user = true;
  return out;
}

}  // namespace pointer_detail

std::expected<EditableOutline, EditorError> relayout_outline_width(const PageEditor& editor,
                                                                   const LayoutContext& context, float width) {
  return pointer_detail::relayout_at_width(active_outline(editor), context, editor.definitions, width);
}

namespace pointer_detail {

// What a resize lays out: the list entry in place of a working copy, so that the copy's appended empty
// paragraphs never reach the page without their page operations.
const EditableOutline& resize_source(const PageEditor& editor) {
  const auto* copy = std::get_if<active_outline_kind::WorkingCopy>(&editor.active);
  return copy ? editor.outlines[copy->index] : active_outline(editor);
}

}  // namespace pointer_detail

EditorStatus resize_outline(PageEditor& editor, const LayoutContext& context, float width) {
  using namespace pointer_detail;
  const EditableOutline& current = active_outline(editor);
  const std::optional<float> stored = current.reserved_width ? current.reserved_width : current.max_width;
  if (stored && *stored == width && current.width_set_by_user) return {};
  auto resized = relayout_at_width(resize_source(editor), context, editor.definitions, width);
  if (!resized) return std::unexpected(resized.error());
  if (editor.provisional) {
    // Committing the pre-edit text may commit a working copy too: lay out what is there now.
    finish_provisional_edit(editor);
    resized = relayout_at_width(resize_source(editor), context, editor.definitions, width);
    if (!resized) return std::unexpected(resized.error());
  }
  if (const auto* copy = std::get_if<active_outline_kind::WorkingCopy>(&editor.active)) {
    editor.active = active_outline_kind::Listed{copy->index};
  }
  if (auto* fresh = std::get_if<active_outline_kind::New>(&editor.active)) {
    *fresh->outline = std::move(*resized);
  } else {
    EditableOutline& listed = active_outline(editor);
    const onestore::Layout previous = outline_snapshot(listed).layout;
    listed = std::move(*resized);
    record_page_ops(editor, outline_geometry(listed.identity, previous, outline_snapshot(listed).layout));
    editor.undo.push_back(JournalEntry{journal::OutlinePlacement{previous, listed.identity}});
    editor.redo.clear();
  }
  editor.goal_x.reset();
  return {};
}

// ==== 7. Lookups ========================================================================================

const onestore::Attachment* find_attachment(const PageEditor& editor, const ExGuid& attachment) {
  using namespace pointer_detail;
  if (const auto index = object_index(editor, attachment, false)) {
    return &std::get<canvas_object::File>(editor.objects[*index]).attachment;
  }
  const PageParagraph* paragraph = object_paragraph(editor, attachment);
  return paragraph ? std::get_if<onestore::Attachment>(&paragraph->content) : nullptr;
}

std::optional<std::string> picture_link(const PageEditor& editor, const ExGuid& picture) {
  using namespace pointer_detail;
  if (const auto index = object_index(editor, picture, true)) {
    return std::get<canvas_object::Picture>(editor.objects[*index]).image.link;
  }
  const PageParagraph* paragraph = object_paragraph(editor, picture);
  const auto* image = paragraph ? std::get_if<onestore::Image>(&paragraph->content) : nullptr;
  return image ? image->link : std::nullopt;
}

// ==== 8. Replacing and widening the selection ===========================================================

EditorStatus replace_selection_text(PageEditor& editor, const LayoutContext& context, std::string_view text) {
  using namespace pointer_detail;
  const EditableOutline& outline = active_outline(editor);
  const TextPosition later = ordered(outline.selection).end;
  const FormattedText* leaf = paragraph_text(outline.document, later.element);
  if (!leaf) return std::unexpected(edit_error(EditError::InvalidRange));
  auto run = onestore::run_at(*leaf, later.offset);
  if (!run) return std::unexpected(edit_error(run.error()));
  std::vector<FormattedText> paragraphs;
  paragraphs.push_back(onestore::rich_text_with_format(std::string(text), (*run)->format));
  return replace_selection_paragraphs(editor, context, std::move(paragraphs));
}

EditorStatus replace_selection_paragraphs(PageEditor& editor, const LayoutContext& context,
                                          std::vector<FormattedText> paragraphs, bool widen_caret) {
  using namespace pointer_detail;
  if (widen_caret || !active_outline(editor).selection.collapsed()) {
    if (auto widened = widen_selection_over_equations(editor); !widened) {
      return std::unexpected(edit_error(widened.error()));
    }
  }
  if (paragraphs.empty()) return std::unexpected(edit_error(EditError::InvalidRange));
  auto last_length = onestore::utf16_units(paragraphs.back().text);
  if (!last_length) return std::unexpected(edit_error(last_length.error()));
  const EditableOutline& outline = active_outline(editor);
  const TextRange range = ordered(outline.selection);
  const std::uint64_t more = paragraphs.size() - 1;
  if (range.start.element > std::numeric_limits<std::uint64_t>::max() - more) {
    return std::unexpected(edit_error(EditError::TextTooLong));
  }
  const std::uint64_t element = range.start.element + more;
  std::uint32_t offset = *last_length;
  if (more == 0) {
    if (range.start.offset > std::numeric_limits<std::uint32_t>::max() - offset) {
      return std::unexpected(edit_error(EditError::TextTooLong));
    }
    offset += range.start.offset;
  }
  auto splice = replace_in_outline(editor, outline.document, range, std::move(paragraphs));
  if (!splice) return std::unexpected(edit_error(splice.error()));
  new_paragraphs_as_stored(editor, range.start.element, *splice);
  return perform_edit(editor, context, std::move(*splice),
                      OutlineSelection{element, offset, element, offset, kUpstream, kUpstream});
}

namespace pointer_detail {

// The ordered selection replaced by what `adjust` makes of it, stored forward when it differs.
template <class Adjust>
std::expected<void, EditError> store_adjusted_selection(PageEditor& editor, Adjust&& adjust) {
  EditableOutline& outline = active_outline(editor);
  const TextRange range = ordered(outline.selection);
  EditResult<TextRange> adjusted = adjust(outline.document, range);
  if (!adjusted) return std::unexpected(adjusted.error());
  if (!(*adjusted == range)) outline.selection = selection_of(*adjusted, kDownstream, kUpstream);
  return {};
}

std::vector<EquationZone> enclosing_zones(const FormattedText& text, std::uint32_t offset) {
  std::vector<EquationZone> zones;
  for (const EnclosingMathObject& object : enclosing_math_objects(text, offset)) {
    zones.push_back({object.start, object.end, object.placeholder, object.argument});
  }
  return zones;
}

}  // namespace pointer_detail

std::expected<void, EditError> widen_selection_over_equations(PageEditor& editor) {
  return pointer_detail::store_adjusted_selection(
      editor, [](const OutlineDocument& document, const TextRange& range) { return equation_ranges(document, range); });
}

std::expected<void, EditError> adjust_selection_for_equations(PageEditor& editor) {
  return pointer_detail::store_adjusted_selection(editor, [](const OutlineDocument& document, const TextRange& range) {
    return snap_selection_to_equations(document, range, pointer_detail::enclosing_zones);
  });
}

std::expected<void, EditError> select_more(PageEditor& editor) {
  using namespace pointer_detail;
  if (const auto mode = whole_selection_mode(editor)) {
    if (*mode == WholeSelectionMode::Page) return {};
    if (!select_page_body(editor)) return std::unexpected(EditError::InvalidRange);
    return {};
  }
  const EditableOutline& outline = active_outline(editor);
  const TextRange selection = ordered(outline.selection);
  const FormattedText* leaf = paragraph_text(outline.document, selection.start.element);
  const auto laid_out = leaf ? layout_index_of_flat(outline, selection.start.element) : std::nullopt;
  if (!laid_out) return std::unexpected(EditError::InvalidRange);

  TextRange paragraph{{selection.start.element, 0}, {selection.start.element, leaf_length(*leaf)}};
  if (const auto next = next_paragraph_in_container(outline, *laid_out)) paragraph.end = {*next, 0};
  std::vector<ElementRange> ranges;
  enclosing_ranges(outline.document.paragraphs, 0, selection.start.element, ranges);
  std::optional<TextRange> whole_title;
  if (outline.title) {
    const std::uint64_t last = outline.document.leaf_starts.back() - 1;
    whole_title = TextRange{{0, 0}, {last, leaf_length(*paragraph_text(outline.document, last))}};
  }
  if (const auto larger = larger_selection(selection, paragraph, ranges, whole_title, outline)) {
    if (!set_selection(editor, selection_of(*larger, kDownstream, kDownstream))) {
      return std::unexpected(EditError::InvalidRange);
    }
    return {};
  }
  const bool whole = outline.title ? select_page_body(editor) : select_outline(editor, outline.identity);
  if (!whole) return std::unexpected(EditError::InvalidRange);
  return {};
}

}  // namespace canvas
