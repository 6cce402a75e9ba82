// Helpers of the pointer tests: focusing a listed outline and the point of a caret in the active
// outline's coordinates (carets and selections by element and offset are the caret tests' helpers).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "canvas/editor/edits.hpp"
#include "canvas/editor/geometry.hpp"
#include "canvas/editor/tests/editor_caret_fixture.hpp"

namespace canvas::testing::pointer_fixture {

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

}  // namespace canvas::testing::pointer_fixture
