// Where an editor's outlines, carets, selections and objects are on the page, the stored form of an
// outline, and the lookups of pictures, attachments and recordings by identity. Rectangles are in points,
// x to the right and y down; an outline's own coordinates start at its position (an unset coordinate
// counts 0). Lookups answer none when nothing matches; they never fail.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "canvas/document/extent.hpp"
#include "canvas/editor/records.hpp"

namespace canvas {

// The outline's rectangle on the page: its position (unset counts 0), its layout width and height.
PageRect outline_bounds(const EditableOutline& outline);
// One top-level plain text paragraph whose text is empty or only U+0020 spaces.
bool is_blank_outline(const EditableOutline& outline);
// The stored form of the outline as the page model holds it.
onestore::Outline outline_snapshot(const EditableOutline& outline);

[[nodiscard]] std::expected<PageRect, EditError> caret_rect(const PageEditor& editor, std::uint64_t element,
                                                            std::uint32_t offset, bool upstream, float width);
[[nodiscard]] std::expected<std::vector<PageRect>, EditError> selection_rectangles(const EditableOutline& outline,
                                                                                   const OutlineSelection& selection);
[[nodiscard]] std::expected<std::vector<RangeBaseline>, EditError> range_baseline_spans(const EditableOutline& outline,
                                                                                       std::uint64_t element,
                                                                                       std::uint32_t start,
                                                                                       std::uint32_t end);

// The first outline, and the element in it, that embeds a picture or an attached file of that identity.
struct LocatedElement {
  ExGuid outline;
  ElementRef element;
};
std::optional<LocatedElement> locate_object_element(std::span<const EditableOutline> outlines, const ExGuid& object);

struct PictureBox {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  friend bool operator==(const PictureBox&, const PictureBox&) = default;
};
// A free attachment, a free picture or an object embedded in an outline, in that order.
std::optional<PictureBox> object_box(const PageEditor& editor, const ExGuid& object);
// The corners of a free attachment or an embedded object, an attached file's caption included.
std::optional<PageRect> object_frame(const PageEditor& editor, const ExGuid& object);

std::optional<PageRect> object_bounds(const PageEditor& editor, const CanvasObject& object);
// The bounds of the kinds whose place needs nothing but the object: pictures, files, drawings and
// placeholders; none for the others.
std::optional<PageRect> free_object_bounds(const CanvasObject& object);

// What a pointer can hit of an object placed on the page outside the outlines, and the identity it
// answers to: a picture not set as the page background, of a positive and finite size (the layout's
// width and height, each else the natural one) at its position (unset counts 0); a placeholder box at
// its placement. None for every other object.
struct PlacedBounds {
  const CanvasObject* object = nullptr;
  ExGuid identity;
  PageRect rect;
};
std::optional<PlacedBounds> placed_object_bounds(const CanvasObject& object);

// A free attachment first, then an attached file inside an outline, holding that recording.
const onestore::Attachment* find_recording_attachment(const PageEditor& editor, const onestore::Guid& recording);

// A picture of a fresh identity shown at its natural size.
[[nodiscard]] std::expected<onestore::Image, EditError> new_picture(onestore::SharedBytes bytes, float width,
                                                                    float height);

struct ProvisionalTarget {
  TextPosition start;
  TextPosition end;
};
std::optional<ProvisionalTarget> provisional_edit_target(const PageEditor& editor);

struct TypingPosition {
  ExGuid outline;
  std::uint64_t element = 0;
  std::uint32_t offset = 0;
  friend bool operator==(const TypingPosition&, const TypingPosition&) = default;
};
// The typing run's place while the caret still stands there and nothing else was journaled since.
std::optional<TypingPosition> last_typing_position(const PageEditor& editor);

}  // namespace canvas
