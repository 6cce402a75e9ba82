// Where an editor's outlines, carets, selections and objects are on the page, the stored form of an
// outline, and the lookups of pictures, attachments and recordings by identity.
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
std::optional<PageRect> object_bounds(const PageEditor& editor, const CanvasObject& object);

struct ProvisionalTarget {
  TextPosition start;
  TextPosition end;
};
std::optional<ProvisionalTarget> provisional_edit_target(const PageEditor& editor);

}  // namespace canvas
