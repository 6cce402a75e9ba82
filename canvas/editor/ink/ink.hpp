// Ink drawings on the page: the stroke a pen stores, the edits on drawings (a finished pen drawing
// added, strokes erased under the eraser, selected drawings moved and deleted) and the geometry the
// pointer code and the page drawing ask of them (the drawing under a point, what a lasso encloses, the
// rectangles of selected drawings).
//
// A drawing is a `canvas_object::Drawing` of the editor's object list; later entries lie on top. Its
// strokes' points are relative to its position, an unset coordinate counting as 0. The object list's
// insertions and removals, with their `Add` and `Delete` operations, and the replacement of a drawing's
// strokes with its `Strokes` operation are the object edits' (`insert_ink_object`, `remove_ink_object`,
// `replace_ink_strokes`); every change here is one undo step of their inverses, grouped.
//
// Rectangles are page points (min x, min y, max x, max y); points and radii are page points.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "canvas/document/extent.hpp"
#include "canvas/editor/records.hpp"
#include "draw/model/geometry.hpp"

namespace canvas {

// --- The stroke a pen stores ---

// Coordinates and widths are kept in whole hundredths of a millimetre, as the store keeps them:
// v × 2540 / 72 rounded (halves away from zero), times 72 / 2540.
float in_stroke_units(float points);

// The highlighter's tip is 400 hundredths of a millimetre tall.
inline constexpr float kHighlighterTipHeight = 11.338583f;

// A pen stroke as the store keeps it: a new identity, the points in stroke units, the pressures (none, or
// one per point) in steps of 1/1023 clamped to 0..1, the width (`width_himetric`, hundredths of a
// millimetre) in points and stroke units, as tall as it is wide, or 11.338583 points tall with
// transparency 127, rectangular tip 1 and raster operation 9 for a highlighter. Fails only when no
// identity can be drawn.
[[nodiscard]] std::expected<onestore::InkStroke, EditError> make_ink_stroke(std::optional<std::uint32_t> color,
                                                                          float width_himetric, bool highlighter,
                                                                          std::span<const draw::Point> points,
                                                                          std::span<const float> pressures);

// The pen a stroke is drawn with, before it has an identity or points: the width (`width_himetric`) in
// points and stroke units, the tip, colour and highlighter fields as `make_ink_stroke` gives them.
onestore::InkStroke stroke_pen(std::optional<std::uint32_t> color, float width_himetric, bool highlighter);

// A drawn shape's drawing from `start` to `end` (page points) with the shape tool's pen: the kind numbered
// as the store's shape builder numbers it (0 line, 1 arrow, 2 rectangle, 3 ellipse, anything larger an
// ellipse), its strokes in stroke units and its shape at the precision the store keeps, so that what is
// stored reads back equal. The caller adds it with `add_drawing`. Fails only when no identity can be drawn.
[[nodiscard]] std::expected<onestore::Ink, EditError> shape_ink(std::uint8_t kind, std::optional<std::uint32_t> color,
                                                                float width_himetric, bool highlighter,
                                                                draw::Point start, draw::Point end);

// --- Edits ---

// A finished pen drawing appended on top of the page as one undo step (after an open pre-edit is
// committed). A drawing without strokes is refused with InvalidGeometry and changes nothing.
[[nodiscard]] EditorStatus add_drawing(PageEditor& editor, onestore::Ink ink);

// Erases what the eraser swept over: the segment from `from` to `to` (the same point when it goes down),
// widened by `radius`. From the top drawing down, the strokes it touches are removed; a drawing left
// without strokes, or one with groups or a shape that the eraser touches at all, leaves the page whole.
// With `continuing` the changes join the undo step of the eraser's earlier moves (the journal's last
// group), so that one eraser drag is one step. True when something was erased.
bool erase_at(PageEditor& editor, draw::Point from, draw::Point to, bool continuing, float radius);

// Deletes the listed drawings as one undo step; true when one was on the page.
bool delete_drawings(PageEditor& editor, std::span<const ExGuid> drawings);

// Ends a drag of drawings: the drag state goes and the listed drawings (those still on the page) move by
// the offset as one undo step; a drawing without a position moves to (dx, dy). Nothing is recorded for a
// zero offset. True when something moved.
bool move_drawings(PageEditor& editor, std::span<const ExGuid> drawings, float dx, float dy);

// The entries as one undo step after an open pre-edit is committed, the redo journal emptied; an empty
// list records nothing.
void push_journal_group(PageEditor& editor, std::vector<JournalEntry> entries);

// --- Geometry ---

// The top drawing with a stroke within `radius` of the point (its groups' strokes included).
std::optional<ExGuid> drawing_at(std::span<const CanvasObject> objects, draw::Point point, float radius);

// The drawing's identity when the lasso polygon encloses strictly more than half of its points (its
// groups' included); by the even-odd rule, the polygon closed from its last vertex to its first.
std::optional<ExGuid> drawing_in_lasso(std::span<const draw::Point> lasso, const CanvasObject& object);

// A selected drawing's page rectangle with the thickness of its strokes, at the drag's offset while it is
// dragged; none for anything else and for a drawing without points.
std::optional<PageRect> drawing_rect(std::span<const ExGuid> selection, const std::optional<DrawingDrag>& drag,
                                     const CanvasObject& object);
// The union of the selected drawings' rectangles; none when none has one.
std::optional<PageRect> selected_drawings_bounds(std::span<const CanvasObject> objects,
                                                 std::span<const ExGuid> selection,
                                                 const std::optional<DrawingDrag>& drag);

}  // namespace canvas
