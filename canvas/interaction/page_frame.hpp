// What one frame's page drawing reads of the canvas, gathered once at the start of the frame: the page
// view over the canvas's picture set, the search hits and playback highlight as text ranges, and the
// outline drawing's context. Nothing here changes the canvas.
#pragma once

#include <optional>
#include <vector>

#include "canvas/gpu/page/outline_drawing.hpp"
#include "canvas/interaction/page_canvas.hpp"

namespace canvas {

// The page view of the canvas's picture set: its own object list (absent: the editor's), the set and its
// definitions, and the drag of selected drawings; an empty view without a set. It points into the canvas
// and lives no longer than it.
PageView canvas_page_view(const PageCanvas& canvas);

// The canvas's search hits and playback highlight as the outline drawing reads them.
struct FrameRanges {
  std::vector<OutlineTextRange> search_hits;
  std::optional<OutlineTextRange> playback;
};
FrameRanges frame_ranges(const PageCanvas& canvas);

// The outline drawing's context of this frame: the canvas's focus, active outline, scroll, visible band,
// zoom and px = scale / zoom; the whole-outline selection only while the focus is on text; the caret
// phase only while the window has focus and the pointer is idle or extending a text selection. The
// ranges, the spelling findings and the view are borrowed and must outlive the context.
OutlineDrawingContext outline_drawing_context(const PageCanvas& canvas, const PageColors& colors,
                                              OutlinePreview preview, const FrameRanges& ranges,
                                              const ParagraphFindings* spelling, const PageView* view);

}  // namespace canvas
