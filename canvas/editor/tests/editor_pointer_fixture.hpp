// Helpers of the pointer tests: focusing a listed outline, carets and selections by element and offset,
// and the point of a caret in the active outline's coordinates.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "canvas/editor/edits.hpp"
#include "canvas/editor/geometry.hpp"
#include "canvas/editor/tests/editor_fixture.hpp"

namespace canvas::testing {

inline OutlineSelection caret_at(std::uint64_t element, std::uint32_t offset, std::uint8_t affinity = 0) {
  return {element, offset, element, offset, affinity, affinity};
}
inline OutlineSelection range_of(std::uint64_t anchor_element, std::uint32_t anchor_offset,
                                 std::uint64_t focus_element, std::uint32_t focus_offset) {
  return {anchor_element, anchor_offset, focus_element, focus_offset, 0, 0};
}
// Anchor and focus without their affinities.
inline std::string ends_of(const OutlineSelection& s) {
  return "(" + std::to_string(s.anchor_element) + "," + std::to_string(s.anchor_offset) + ")-(" +
         std::to_string(s.focus_element) + "," + std::to_string(s.focus_offset) + ")";
}

// The listed outline at `index` made active, failing the test when it cannot be.
inline EditableOutline& focus_listed(PageEditor& editor, std::size_t index) {
  EXPECT_TRUE(focus_outline(editor, editor.outlines[index].identity));
  return active_outline(editor);
}

// The middle of the caret at the position, in the active outline's coordinates: its edge, its line's
// vertical centre.
inline draw::Point caret_point(const PageEditor& editor, std::uint64_t element, std::uint32_t offset,
                               bool upstream = false) {
  auto rect = caret_rect(editor, element, offset, upstream, 1.0f);
  if (!rect) {
    ADD_FAILURE() << "no caret at " << element << ", " << offset;
    return {};
  }
  return {(rect->x0 + rect->x1) / 2, (rect->y0 + rect->y1) / 2};
}

}  // namespace canvas::testing
