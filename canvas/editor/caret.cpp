// move_caret: one keyboard caret motion of the active outline.
//
// Index:
//   1. small helpers (selection ends, refusals, the new outline's grid)
//   2. the equation exit and the empty new outline
//   3. paragraph and outline motions, collapsing across elements
//   4. motions inside the laid-out paragraph and across to its neighbours
//   5. leaving an outline at its top or bottom
//   6. move_caret
#include "canvas/editor/caret.hpp"

#include <cmath>
#include <limits>

#include "canvas/editor/caret_layout.hpp"
#include "canvas/editor/edits.hpp"
#include "canvas/editor/format/state.hpp"
#include "canvas/editor/geometry.hpp"
#include "canvas/editor/open.hpp"

namespace canvas {

namespace caret_detail {

// ---- 1. small helpers -----------------------------------------------------------------------------------

constexpr float kGrid = 18.0f;       // the page's line grid
constexpr float kGridTop = 14.4f;    // the first grid line
constexpr float kNewWidth = 468.0f;  // a new outline's width
constexpr float kUpReach = 36.0f;    // how far below an outline a new outline moving up still enters it
constexpr float kFarRight = std::numeric_limits<float>::max();

EditorError refused(EditError error = EditError::InvalidRange) { return editor_error::Edit{error}; }

bool horizontal_step(CaretMotion motion) {
  return motion == CaretMotion::Left || motion == CaretMotion::Right || motion == CaretMotion::WordLeft ||
         motion == CaretMotion::WordRight;
}
bool leftwards(CaretMotion motion) { return motion == CaretMotion::Left || motion == CaretMotion::WordLeft; }
bool word_step(CaretMotion motion) { return motion == CaretMotion::WordLeft || motion == CaretMotion::WordRight; }

draw::Motion layout_motion(CaretMotion motion) { return static_cast<draw::Motion>(motion); }
static_assert(static_cast<int>(draw::Motion::DocumentEnd) == static_cast<int>(CaretMotion::OutlineEnd));
static_assert(static_cast<int>(draw::Motion::WordRight) == static_cast<int>(CaretMotion::WordRight));

// A laid-out caret of the active outline: the paragraph's layout index and its position there.
struct LaidOutCaret {
  std::uint64_t paragraph = 0;
  ui::TextPosition position;
  friend bool operator==(const LaidOutCaret&, const LaidOutCaret&) = default;
};

// The new outline's row on the grid: y = 18 r + 14.4.
float grid_row_y(double row) { return static_cast<float>(kGrid * row + kGridTop); }

bool first_leaf_empty(const EditableOutline& outline) {
  const FormattedText* text = paragraph_text(outline.document, 0);
  return text != nullptr && text->text.empty();
}

// A new outline of one paragraph becomes the active outline, not yet on the page.
[[nodiscard]] EditorStatus start_new_outline(PageEditor& editor, const LayoutContext& context, PageParagraph paragraph,
                                             float x, float y) {
  std::vector<PageParagraph> paragraphs;
  paragraphs.push_back(std::move(paragraph));
  auto document = build_outline_document(std::move(paragraphs));
  if (!document) return std::unexpected(refused(document.error()));
  auto made = make_new_outline(context, std::move(*document), x, y, kNewWidth);
  if (!made) return std::unexpected(made.error());
  editor.active =
      active_outline_kind::New{editor.outlines.size(), std::make_unique<EditableOutline>(std::move(*made))};
  return {};
}

// ---- 2. the equation exit and the empty new outline -----------------------------------------------------

// The format typing continues with after an equation: the paragraph's last run that is not math (the
// first when all are), outside math and in Calibri where it was in the math font.
Format format_after_equation(const FormattedText& text) {
  const onestore::Span* chosen = text.spans.empty() ? nullptr : &text.spans.front();
  for (auto span = text.spans.rbegin(); span != text.spans.rend(); ++span) {
    if (!span->format.math.value_or(false)) {
      chosen = &*span;
      break;
    }
  }
  Format format = chosen ? chosen->format : Format{};
  format.math = false;
  if (format.font == "Cambria Math") format.font = "Calibri";
  return format;
}

// Right at the end of a paragraph whose typing format is math leaves the equation: the caret stays and
// the typing format steps out. None when the rule does not apply.
std::optional<EditorStatus> equation_exit(PageEditor& editor, CaretMotion motion, bool extend) {
  const EditableOutline& outline = active_outline(editor);
  const OutlineSelection& selection = outline.selection;
  if (motion != CaretMotion::Right || extend || !selection.collapsed()) return std::nullopt;
  const FormattedText* text = paragraph_text(outline.document, selection.focus_element);
  if (!text || selection.focus_offset != leaf_length(*text)) return std::nullopt;
  const auto format = typing_format_at(editor, selection.focus_element, selection.focus_offset);
  if (!format) return std::unexpected(format.error());
  if (!format->math.value_or(false)) return std::nullopt;
  editor.typing_format =
      TypingFormat{outline.identity, selection.focus_element, selection.focus_offset, format_after_equation(*text)};
  return EditorStatus{};
}

// An empty new outline moves over the page with the arrow keys, and enters an outline it reaches.
EditorStatus move_new_outline(PageEditor& editor, CaretMotion motion) {
  const bool vertical = motion == CaretMotion::Up || motion == CaretMotion::Down;
  const float dx = motion == CaretMotion::Left ? -kGrid : motion == CaretMotion::Right ? kGrid : 0.0f;
  const float dy = motion == CaretMotion::Up ? -kGrid : motion == CaretMotion::Down ? kGrid : 0.0f;
  EditableOutline& moving = active_outline(editor);
  const float x = moving.x.value_or(0.0f) + dx;
  const float y = moving.y.value_or(0.0f) + dy;
  const auto caret = focus_caret_rect(editor);
  if (!caret) return std::unexpected(refused(caret.error()));
  const float probe_y = y + (caret->y1 - caret->y0) / 2;
  for (std::size_t i = editor.outlines.size(); i-- > 0;) {
    const PageRect box = outline_bounds(editor.outlines[i]);
    const float bottom = box.y1 + (motion == CaretMotion::Up ? kUpReach : 0.0f);
    if (!(box.x0 <= x && x <= box.x1 && box.y0 <= probe_y && probe_y <= bottom)) continue;
    const float left = box.x0;
    const float top = box.y0;
    if (!focus_outline(editor, editor.outlines[i].identity)) return std::unexpected(refused());
    const float target_x = x + (vertical ? editor.goal_x.value_or(0.0f) : 0.0f) - left;
    auto placed = place_caret_at(editor, target_x, probe_y - top);
    if (vertical) editor.goal_x = target_x;
    return placed;
  }
  moving.x = x;
  moving.y = y;
  if (!vertical) editor.goal_x.reset();
  return {};
}

// ---- 3. paragraph and outline motions, collapsing across elements -----------------------------------------

EditorStatus paragraph_motion(PageEditor& editor, CaretMotion motion, bool extend) {
  EditableOutline& outline = active_outline(editor);
  OutlineSelection& selection = outline.selection;
  const auto found = layout_index_of_flat(outline, selection.focus_element);
  if (!found) return std::unexpected(refused());
  std::uint64_t i = *found;
  const std::uint64_t n = outline.layout.paragraphs.size();
  const std::uint32_t here_length = leaf_length(*paragraph_text(outline.document, selection.focus_element));
  switch (motion) {
    case CaretMotion::OutlineStart:
      i = 0;
      break;
    case CaretMotion::OutlineEnd:
      i = n - 1;
      break;
    case CaretMotion::ParagraphUp:
      if (i > 0 && selection.focus_offset == 0) --i;
      break;
    default:  // ParagraphDown
      if (selection.focus_offset == here_length) i = std::min(n - 1, i + 1);
      break;
  }
  const std::uint64_t element = flat_index_of_layout(outline, i);
  const bool at_end = motion == CaretMotion::ParagraphDown || motion == CaretMotion::OutlineEnd;
  const std::uint32_t offset = at_end ? leaf_length(*paragraph_text(outline.document, element)) : 0;
  selection.focus_element = element;
  selection.focus_offset = offset;
  selection.focus_affinity = at_end ? 1 : 0;
  if (!extend) {
    selection.anchor_element = element;
    selection.anchor_offset = offset;
    selection.anchor_affinity = selection.focus_affinity;
  }
  editor.goal_x.reset();
  return {};
}

// Without Shift, a selection over several elements collapses onto its end in the motion's direction.
bool collapse_across_elements(PageEditor& editor, CaretMotion motion) {
  OutlineSelection& s = active_outline(editor).selection;
  if (s.anchor_element == s.focus_element) return false;
  const bool anchor_lower = s.anchor_element < s.focus_element;
  const bool take_anchor = leftwards(motion) == anchor_lower;
  if (take_anchor) {
    s.focus_element = s.anchor_element;
    s.focus_offset = s.anchor_offset;
    s.focus_affinity = s.anchor_affinity;
  } else {
    s.anchor_element = s.focus_element;
    s.anchor_offset = s.focus_offset;
    s.anchor_affinity = s.focus_affinity;
  }
  editor.goal_x.reset();
  return true;
}

// ---- 4. motions inside the laid-out paragraph and across to its neighbours --------------------------------

// Whether two positions show the caret at one place: the same offset, and at a line wrap or a change of
// direction the same side of it.
bool same_place(const TextLayout& text, ui::TextPosition a, ui::TextPosition b) {
  return a.offset == b.offset && (a.affinity == b.affinity || layout_caret(text, a) == layout_caret(text, b));
}

// Left, Right, the word motions, LineStart and LineEnd: the text layout's motion, crossing to the
// neighbouring paragraph at P's first or last position.
LaidOutCaret horizontal_motion(const EditableOutline& outline, const LaidOutCaret& focus,
                               std::optional<ui::TextPosition> anchor, CaretMotion motion, bool extend) {
  const OutlineLayout& layout = outline.layout;
  const TextLayout& text = layout.paragraphs[focus.paragraph].text_layout;
  const LayoutSelection before{anchor.value_or(focus.position), focus.position, std::nullopt};
  const LayoutSelection after = move_in_layout(text, before, layout_motion(motion), extend);
  LaidOutCaret moved{focus.paragraph, after.focus};
  if (!horizontal_step(motion) || !same_place(text, after.focus, focus.position)) return moved;
  moved.position = focus.position;
  if (!extend && !before.collapsed()) return moved;
  const bool left = leftwards(motion);
  if (left ? focus.paragraph == 0 : focus.paragraph + 1 >= layout.paragraphs.size()) return moved;
  const std::uint64_t next = left ? focus.paragraph - 1 : focus.paragraph + 1;
  const TextLayout& neighbour = layout.paragraphs[next].text_layout;
  const TextLine& line = left ? neighbour.lines.back() : neighbour.lines.front();
  moved = {next, text_layout_hit(neighbour, left ? kFarRight : -1.0f, line.top + line.height / 2)};
  if (word_step(motion)) {
    moved.position = move_in_layout(neighbour, ui::collapsed_at(moved.position), layout_motion(motion), false).focus;
  }
  return moved;
}

// The canvas line a caret stands on: the line whose top is the caret's.
std::size_t caret_line(const TextLayout& text, const LayoutRect& caret) {
  for (std::size_t l = 0; l < text.lines.size(); ++l) {
    if (text.lines[l].top == caret.y0) return l;
  }
  for (std::size_t l = 0; l < text.lines.size(); ++l) {
    if (caret.y0 < static_cast<double>(text.lines[l].top) + text.lines[l].height) return l;
  }
  return text.lines.size() - 1;
}

struct VerticalTarget {
  std::optional<LaidOutCaret> caret;  // none: there is no line or paragraph to go to
  float goal_x = 0;
};

EditResult<VerticalTarget> vertical_motion(const EditableOutline& outline, const LaidOutCaret& focus,
                                           std::optional<float> goal, bool up) {
  const ParagraphLayout& paragraph = outline.layout.paragraphs[focus.paragraph];
  const TextLayout& text = paragraph.text_layout;
  const LayoutRect caret = layout_caret(text, focus.position);
  VerticalTarget out;
  out.goal_x = goal.value_or(paragraph.x + static_cast<float>(caret.x0));
  const std::size_t line = caret_line(text, caret);
  if (up ? line > 0 : line + 1 < text.lines.size()) {
    const TextLine& target = text.lines[up ? line - 1 : line + 1];
    out.caret = LaidOutCaret{focus.paragraph,
                             position_on_line(outline, focus.paragraph, out.goal_x, target.top, target.height)};
    return out;
  }
  std::optional<std::uint64_t> neighbour;
  if (!outline.layout.tables.empty()) {
    auto order = vertical_paragraph_order(outline, paragraph.id, out.goal_x);
    if (!order) return std::unexpected(order.error());
    const auto at = std::find(order->begin(), order->end(), focus.paragraph);
    if (at == order->end()) return std::unexpected(EditError::InvalidStructure);
    if (up && at != order->begin()) neighbour = *(at - 1);
    if (!up && at + 1 != order->end()) neighbour = *(at + 1);
  } else if (up ? focus.paragraph > 0 : focus.paragraph + 1 < outline.layout.paragraphs.size()) {
    neighbour = up ? focus.paragraph - 1 : focus.paragraph + 1;
  }
  if (!neighbour) return out;
  const auto edge = paragraph_edge_line(outline, *neighbour, up);
  if (!edge) return out;
  out.caret = LaidOutCaret{*neighbour, position_on_line(outline, *neighbour, out.goal_x, edge->top, edge->height)};
  return out;
}

// ---- 5. leaving an outline at its top or bottom -----------------------------------------------------------

// Text paragraphs at the end of the top level whose text is empty or spaces only.
std::size_t trailing_blank_paragraphs(const OutlineDocument& document) {
  std::size_t count = 0;
  for (auto p = document.paragraphs.rbegin(); p != document.paragraphs.rend(); ++p) {
    const onestore::TextObject* text = text_object(*p);
    if (!text || text->text.text.find_first_not_of(' ') != std::string::npos) break;
    ++count;
  }
  return count;
}

// The bottom of a top-level paragraph in the outline's units; none when its layout is missing.
std::optional<float> element_bottom(const OutlineLayout& layout, const PageParagraph& paragraph) {
  if (text_object(paragraph)) {
    for (const ParagraphLayout& laid : layout.paragraphs) {
      if (laid.id != paragraph.id) continue;
      const TextLine& last = laid.text_layout.lines.back();
      return laid.y + last.top + last.height;
    }
    return std::nullopt;
  }
  if (const onestore::Table* table = table_of(paragraph)) {
    for (const TableLayout& laid : layout.tables) {
      if (laid.id == table->id && !laid.cells.empty()) return laid.cells.back().bottom + 1.68f;
    }
    return std::nullopt;
  }
  const ExGuid& content = content_id(paragraph);
  for (const ObjectLayout& object : layout.objects) {
    if (object.id == content) return object.bottom;
  }
  return std::nullopt;
}

// The grid row three rows below a bottom on the page: the row holding it, or the one after.
double row_below(float page_bottom) {
  const double v = (static_cast<double>(page_bottom) - kGridTop) / kGrid;
  const double nearest = std::round(v);
  const bool on_a_row = std::abs(v - nearest) <= std::ldexp(1.0, -23) * std::max(std::abs(v), 1.0);
  return (on_a_row ? nearest : std::ceil(v)) + 3;
}

EditorStatus leave_upwards(PageEditor& editor, const LayoutContext& context, float goal_x) {
  const EditableOutline& outline = active_outline(editor);
  auto paragraph = paragraph_like(editor.definitions, outline.document.paragraphs.front(), editor.default_font);
  if (!paragraph) return std::unexpected(refused(paragraph.error()));
  const double row = outline.y ? std::ceil(static_cast<double>(*outline.y) / kGrid) - 3 : -3.0;
  const float x = goal_x + outline.x.value_or(0.0f);
  auto started = start_new_outline(editor, context, std::move(*paragraph), x, grid_row_y(row));
  if (!started) return started;
  editor.goal_x = 0.0f;
  return {};
}

EditorStatus leave_downwards(PageEditor& editor, const LayoutContext& context, float goal_x) {
  const EditableOutline& outline = active_outline(editor);
  const OutlineDocument& document = outline.document;
  const std::size_t blank = trailing_blank_paragraphs(document);
  const PageParagraph& last = document.paragraphs.back();
  if (blank >= 2 && blank < document.paragraphs.size() && outline.x && *outline.x >= 180.0f) {
    const PageParagraph& above = document.paragraphs[document.paragraphs.size() - 1 - blank];
    const auto bottom = element_bottom(outline.layout, above);
    if (!bottom) return std::unexpected(refused(EditError::InvalidStructure));
    auto paragraph = paragraph_like(editor.definitions, last, editor.default_font);
    if (!paragraph) return std::unexpected(refused(paragraph.error()));
    const double row = row_below(*bottom + outline.y.value_or(0.0f));
    auto started = start_new_outline(editor, context, std::move(*paragraph), *outline.x, grid_row_y(row));
    if (!started) return started;
    editor.goal_x = goal_x;
    return {};
  }
  auto paragraph = paragraph_like(editor.definitions, last, editor.default_font);
  if (!paragraph) return std::unexpected(refused(paragraph.error()));
  const std::uint64_t element = document.leaf_starts.back();
  DocumentSplice splice{{}, container::Top{}, document.paragraphs.size(), document.paragraphs.size(), {}};
  splice.paragraphs.push_back(std::move(*paragraph));
  std::optional<ActiveOutline> saved;
  if (const auto* listed = std::get_if<active_outline_kind::Listed>(&editor.active)) {
    const std::uint64_t index = listed->index;
    saved = std::move(editor.active);
    editor.active =
        active_outline_kind::WorkingCopy{index, std::make_unique<EditableOutline>(editor.outlines[index])};
  }
  auto inverse = apply_change(editor, context, std::move(splice), OutlineSelection{element, 0, element, 0, 0, 0},
                              true, std::nullopt);
  if (!inverse) {
    if (saved) editor.active = std::move(*saved);
    return std::unexpected(inverse.error());
  }
  apply_edit(editor, std::move(*inverse));
  editor.goal_x = goal_x;
  return {};
}

// ---- the outline jump -------------------------------------------------------------------------------------

// Left at an outline's first position or Right at its last: into the nearest outline beside it at the
// caret's height. None when there is none.
std::optional<EditorStatus> jump_beside(PageEditor& editor, bool left) {
  const EditableOutline& outline = active_outline(editor);
  const auto caret = focus_caret_rect(editor);
  if (!caret) return std::unexpected(refused(caret.error()));
  const float x = caret->x0 + outline.x.value_or(0.0f);
  const float y = (caret->y0 + caret->y1) / 2 + outline.y.value_or(0.0f);
  const auto beside = nearest_outline_beside(editor.outlines, outline.identity, x, y, left);
  if (!beside) return std::nullopt;
  if (!focus_outline(editor, beside->identity)) return std::unexpected(refused());
  return place_caret_at(editor, left ? kFarRight : -1.0f, y - beside->y.value_or(0.0f));
}

}  // namespace caret_detail

// ---- 6. move_caret --------------------------------------------------------------------------------------

EditorStatus move_caret(PageEditor& editor, const LayoutContext& context, CaretMotion motion, bool extend) {
  namespace d = caret_detail;
  if (editor.provisional) finish_provisional_edit(editor);
  editor.typing_run.reset();
  editor.page_wide_selection.reset();

  if (auto exit = d::equation_exit(editor, motion, extend)) return *exit;

  const bool arrow = motion == CaretMotion::Left || motion == CaretMotion::Right || motion == CaretMotion::Up ||
                     motion == CaretMotion::Down;
  if (arrow && std::holds_alternative<active_outline_kind::New>(editor.active) &&
      d::first_leaf_empty(active_outline(editor))) {
    return d::move_new_outline(editor, motion);
  }

  if (motion >= CaretMotion::ParagraphUp) return d::paragraph_motion(editor, motion, extend);
  if (d::horizontal_step(motion) && !extend && d::collapse_across_elements(editor, motion)) return {};

  EditableOutline& outline = active_outline(editor);
  const OutlineSelection before = outline.selection;
  const auto paragraph = layout_index_of_flat(outline, before.focus_element);
  if (!paragraph) return std::unexpected(d::refused());
  const ParagraphLayout& laid = outline.layout.paragraphs[*paragraph];
  const auto focus_position = layout_position(laid, before.focus_offset, before.focus_affinity);
  if (!focus_position) return std::unexpected(d::refused(focus_position.error()));
  const d::LaidOutCaret focus{*paragraph, *focus_position};

  d::LaidOutCaret moved = focus;
  const bool vertical = motion == CaretMotion::Up || motion == CaretMotion::Down;
  float goal = 0;
  if (vertical) {
    auto target = d::vertical_motion(outline, focus, editor.goal_x, motion == CaretMotion::Up);
    if (!target) return std::unexpected(d::refused(target.error()));
    goal = target->goal_x;
    if (!target->caret) {
      if (before.collapsed() && !extend && !outline.title) {
        return motion == CaretMotion::Up ? d::leave_upwards(editor, context, goal)
                                         : d::leave_downwards(editor, context, goal);
      }
      editor.goal_x = goal;
      return {};
    }
    moved = *target->caret;
  } else {
    std::optional<ui::TextPosition> anchor;
    if (before.anchor_element == before.focus_element) {
      auto position = layout_position(laid, before.anchor_offset, before.anchor_affinity);
      if (!position) return std::unexpected(d::refused(position.error()));
      anchor = *position;
    }
    moved = d::horizontal_motion(outline, focus, anchor, motion, extend);
    const bool arrow_step = motion == CaretMotion::Left || motion == CaretMotion::Right;
    if (arrow_step && !extend && before.collapsed() && moved == focus) {
      auto jumped = d::jump_beside(editor, motion == CaretMotion::Left);
      if (jumped) return *jumped;
    }
  }

  const auto stored = stored_position(outline.layout.paragraphs[moved.paragraph], moved.position);
  if (!stored) return std::unexpected(d::refused(stored.error()));
  OutlineSelection& selection = outline.selection;
  selection.focus_element = flat_index_of_layout(outline, moved.paragraph);
  selection.focus_offset = stored->offset;
  selection.focus_affinity = stored->affinity;
  if (!extend) {
    selection.anchor_element = selection.focus_element;
    selection.anchor_offset = selection.focus_offset;
    selection.anchor_affinity = selection.focus_affinity;
  }
  if (vertical) {
    editor.goal_x = goal;
  } else {
    editor.goal_x.reset();
  }
  return {};
}

}  // namespace canvas
