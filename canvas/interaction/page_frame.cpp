#include "canvas/interaction/page_frame.hpp"

#include <utility>
#include <variant>

#include "canvas/editor/deletion.hpp"

namespace canvas {

PageView canvas_page_view(const PageCanvas& canvas) {
  PageView view;
  if (!canvas.pictures) return view;
  view.objects = canvas.pictures->set.objects;
  view.pictures = &canvas.pictures->set;
  view.definitions = canvas.pictures->set.definitions;
  if (const std::optional<DrawingDrag>& drag = canvas.editor.drawing_drag) {
    view.ink_move = InkMovePreview{drag->drawings, drag->dx, drag->dy};
  }
  return view;
}

FrameRanges frame_ranges(const PageCanvas& canvas) {
  FrameRanges ranges;
  ranges.search_hits.reserve(canvas.search_hits.size());
  for (const SearchHit& hit : canvas.search_hits) {
    ranges.search_hits.push_back({hit.outline, ordered_selection(hit.range)});
  }
  if (canvas.playback_highlight) {
    ranges.playback = OutlineTextRange{canvas.playback_highlight->outline,
                                       ordered_selection(canvas.playback_highlight->range)};
  }
  return ranges;
}

OutlineDrawingContext outline_drawing_context(const PageCanvas& canvas, const PageColors& colors,
                                              OutlinePreview preview, const FrameRanges& ranges,
                                              const ParagraphFindings* spelling, const PageView* view) {
  OutlineDrawingContext context;
  context.editor = &canvas.editor;
  context.text_focus = std::holds_alternative<object_focus::Text>(canvas.focus);
  context.preview = std::move(preview);
  if (context.text_focus) context.whole_selection = whole_selection_mode(canvas.editor);
  context.active = active_outline(canvas.editor).identity;
  context.search_hits = ranges.search_hits;
  context.playback = ranges.playback;
  context.spelling = spelling;
  context.scroll = canvas.scroll;
  context.colors = colors;
  context.visible_top = (0 - canvas.scroll.y) / canvas.zoom;
  context.visible_bottom = (static_cast<float>(canvas.viewport.height) - canvas.scroll.y) / canvas.zoom;
  const bool caret_shows = std::holds_alternative<pointer_mode::Idle>(canvas.pointer_mode) ||
                           std::holds_alternative<pointer_mode::Selecting>(canvas.pointer_mode);
  context.caret_phase = canvas.window_focused && caret_shows ? canvas.caret_phase : 0;
  context.zoom = canvas.zoom;
  context.px = canvas.scale / canvas.zoom;
  context.pictures = view;
  return context;
}

}  // namespace canvas
