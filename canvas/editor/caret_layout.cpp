// Caret motions and click selections inside one laid-out text, over the toolkit's cursor operations and
// the canvas's line boxes.
#include "canvas/editor/caret_layout.hpp"

#include <algorithm>
#include <optional>

namespace canvas {

namespace caret_layout_detail {

ui::TextPosition text_start() { return {0, ui::Affinity::Downstream}; }

ui::TextPosition text_end(const TextLayout& layout) {
  return {static_cast<std::uint32_t>(layout.text->size()), ui::Affinity::Upstream};
}

// Where the toolkit's motion takes a caret standing at the focus.
ui::TextPosition moved_focus(const TextLayout& layout, ui::TextPosition focus, ui::TextMotion motion) {
  return ui::move_selection(layout.layout->shaped(), ui::collapsed_at(focus), motion, false).focus;
}

// Whether a's caret comes before b's on screen: the higher line first, then the one further left.
bool visually_before(const TextLayout& layout, ui::TextPosition a, ui::TextPosition b) {
  const LayoutRect ra = layout_caret(layout, a);
  const LayoutRect rb = layout_caret(layout, b);
  if (ra.y0 != rb.y0) return ra.y0 < rb.y0;
  return ra.x0 < rb.x0;
}

// The canvas line whose box holds the vertical middle of the position's caret, or none.
std::optional<std::size_t> line_at_caret(const TextLayout& layout, ui::TextPosition position) {
  const LayoutRect caret = layout_caret(layout, position);
  const double middle = (caret.y0 + caret.y1) / 2;
  for (std::size_t l = 0; l < layout.lines.size(); ++l) {
    const TextLine& line = layout.lines[l];
    if (line.top <= middle && middle < static_cast<double>(line.top) + line.height) return l;
  }
  return std::nullopt;
}

}  // namespace caret_layout_detail

LayoutRect layout_caret(const TextLayout& layout, ui::TextPosition position) {
  return text_layout_caret(layout, position.offset, position.affinity == ui::Affinity::Upstream, 0.0f);
}

LayoutSelection move_in_layout(const TextLayout& layout, const LayoutSelection& selection, draw::Motion unit,
                               bool extend) {
  namespace d = caret_layout_detail;
  using draw::Motion;
  const ui::TextPosition focus = selection.focus;
  const bool spread = !(selection.anchor == selection.focus);
  ui::TextPosition target = d::text_start();
  switch (unit) {
    case Motion::Left:
      if (spread && !extend) {
        return ui::collapsed_at(d::visually_before(layout, selection.focus, selection.anchor) ? selection.focus
                                                                                              : selection.anchor);
      }
      target = d::moved_focus(layout, focus, ui::TextMotion::VisualLeft);
      break;
    case Motion::Right:
      if (spread && !extend) {
        return ui::collapsed_at(d::visually_before(layout, selection.focus, selection.anchor) ? selection.anchor
                                                                                              : selection.focus);
      }
      target = d::moved_focus(layout, focus, ui::TextMotion::VisualRight);
      break;
    case Motion::Up:
    case Motion::ParagraphUp:
    case Motion::DocumentStart:
      target = d::text_start();
      break;
    case Motion::Down:
    case Motion::ParagraphDown:
    case Motion::DocumentEnd:
      target = d::text_end(layout);
      break;
    case Motion::WordLeft:
      target = d::moved_focus(layout, focus, ui::TextMotion::PreviousWord);
      break;
    case Motion::WordRight:
      target = d::moved_focus(layout, focus, ui::TextMotion::NextWord);
      break;
    case Motion::LineStart: {
      const auto line = d::line_at_caret(layout, focus);
      if (!line) return selection;
      target = {static_cast<std::uint32_t>(layout.lines[*line].start), ui::Affinity::Downstream};
      break;
    }
    case Motion::LineEnd:
      target = d::moved_focus(layout, focus, ui::TextMotion::LineEnd);
      break;
  }
  if (extend) return LayoutSelection{selection.anchor, target, std::nullopt};
  return ui::collapsed_at(target);
}

LayoutSelection select_by_clicks(const TextLayout& layout, ui::TextPosition position, std::uint8_t clicks, float x) {
  namespace d = caret_layout_detail;
  if (clicks == 0) return ui::collapsed_at(position);
  if (clicks >= 2) return LayoutSelection{d::text_start(), d::text_end(layout), std::nullopt};
  // The toolkit's word lookup reads its own line bands, so the canvas line of the caret is found first
  // and the word taken at the middle of the toolkit's line of the same index.
  const std::size_t line = d::line_at_caret(layout, position).value_or(layout.lines.size() - 1);
  const ui::ShapedText& shaped = layout.layout->shaped();
  const ui::TextLine& own = shaped.lines()[std::min(line, shaped.lines().size() - 1)];
  return ui::selection_at_point(shaped, x, own.top + own.height / 2, 1);
}

}  // namespace canvas
