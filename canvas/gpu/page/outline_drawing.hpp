// An editable outline of the page as renderer primitives: its frame (grab bar, width handle, border and
// body highlight, or the dashed box of the page title) when it is hovered, dragged, resized, active or
// selected, then its contents: decorations, search hits, the selection, the visible paragraphs, the
// spelling squiggles, the input-method underline and the caret, then the pictures and files inside it.
//
// Coordinates are page points, shown at window pixel p × zoom + scroll; px = scale / zoom is one logical
// pixel, so the frame, measured in px, looks the same at every zoom. The frame's fixed sRGB colours go
// through theme_tint. The page canvas fills the drawing context once per frame; nothing here changes it.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "canvas/editor/queries.hpp"
#include "canvas/editor/records.hpp"
#include "canvas/gpu/page/page_drawing.hpp"
#include "canvas/outline/drawing.hpp"
#include "draw/model/frame.hpp"

namespace canvas {

// The colours of a frame: the page background and text after contrast_theme_colors, the accent the caret
// is drawn in and the fill of selected text.
struct PageColors {
  draw::LinearRgba background;
  draw::LinearRgba text;
  draw::LinearRgba accent;
  draw::LinearRgba selection;
  friend bool operator==(const PageColors&, const PageColors&) = default;
};
inline ThemeColors theme_pair(const PageColors& colors) { return {colors.background, colors.text}; }

// A text range of one outline: a search hit or the playback highlight.
struct OutlineTextRange {
  ExGuid outline;
  TextRange range;
};

// What the pointer does to an outline this frame.
namespace outline_preview {
struct Hover {
  ExGuid outline;
};
// Dragged: `offset` from its stored position to where it would land.
struct OutlineMove {
  ExGuid outline;
  draw::Point offset;
};
// Its width being changed: the gesture's copy laid out at the new width, drawn in its place.
struct OutlineResize {
  const EditableOutline* copy = nullptr;
};
}  // namespace outline_preview
using OutlinePreview = std::variant<std::monostate, outline_preview::Hover, outline_preview::OutlineMove,
                                    outline_preview::OutlineResize>;

// Everything the outline drawing reads of the canvas, gathered once per frame.
struct OutlineDrawingContext {
  const PageEditor* editor = nullptr;  // never null when drawing
  bool text_focus = true;              // the object focus is text
  OutlinePreview preview;
  std::optional<WholeSelectionMode> whole_selection;  // counts only while the focus is on text
  ExGuid active;                                      // the active outline's identity
  std::span<const OutlineTextRange> search_hits;
  std::optional<OutlineTextRange> playback;
  const ParagraphFindings* spelling = nullptr;  // none: no squiggles
  draw::Point scroll;                           // pixels
  PageColors colors;
  float visible_top = -INFINITY;  // the visible band, page points
  float visible_bottom = INFINITY;
  float caret_phase = 0;  // 0 hides the caret
  float zoom = 1;         // pixels per point
  float px = 1;           // scale / zoom
  const PageView* pictures = nullptr;           // the picture set, when the canvas has one
  std::optional<DragPreview> object_move;       // a picture or file being moved or resized
  const TagPictureSource* tag_pictures = nullptr;  // none: the built-in tag pictures
};

// The frame around an outline at its stored position: its rectangle and the bottom of its grab bar (the
// title's frame has no bar: yb = y0).
struct OutlineFrame {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0, yb = 0;
  friend bool operator==(const OutlineFrame&, const OutlineFrame&) = default;
};
OutlineFrame outline_frame_rect(const EditableOutline& outline, float px);

// Draws the editable outline of that identity at its stored place plus `origin`; nothing for an identity
// no editable outline has. Fails when a caret, a selection or a finding cannot be placed in the layout.
[[nodiscard]] std::expected<void, EditorError> draw_outline(const OutlineDrawingContext& context,
                                                            const ExGuid& outline, draw::Point origin,
                                                            std::vector<draw::RenderPrimitive>& out);

// The outline's contents at `position`. `editor` is given only for the active outline while the focus is
// on text and its width is not being changed: only then are the editor's selection, the input-method
// underline and the caret drawn. `selected_whole` draws the whole outline as selected otherwise.
[[nodiscard]] std::expected<void, EditorError> draw_outline_contents(const PageEditor* editor, bool selected_whole,
                                                                     const EditableOutline& outline,
                                                                     draw::Point position,
                                                                     const OutlineDrawingContext& context,
                                                                     std::vector<draw::RenderPrimitive>& out);

// The editable outline drawing of draw_page_content over draw_outline.
EditableOutlineDrawing outline_drawing(const OutlineDrawingContext& context);

// The squares of one misspelling's line fragment (left, right, baseline in outline points, drawn at
// `position`): steps of the window's scale rounded to whole pixels (1 below 0.5), every square on whole
// device pixels, zigzagging 1, 2, 1, 0 steps below the step under the baseline; rectangles in points.
std::vector<draw::Rectangle> squiggle_squares(const RangeBaseline& fragment, draw::Point position,
                                              draw::Point scroll, float zoom, float px);

}  // namespace canvas
