// The page the table, picture and note tag sessions start from: a title and one body outline of two
// paragraphs, "First paragraph" and "Second paragraph", 400 points wide at (36, 86.4).
#pragma once

#include <cstdint>

#include "canvas/editor/geometry.hpp"
#include "canvas/interaction/tests/pointer_fixture.hpp"

namespace canvas::testing {

struct SessionPage {
  Ids ids;
  onestore::Page page;
  ExGuid body;  // "First paragraph", "Second paragraph"
};

inline SessionPage session_page() {
  SessionPage s;
  onestore::Outline body = text_outline(s.ids, {"First paragraph", "Second paragraph"}, 36.0f, 86.4f, 400.0f);
  s.body = body.id;
  // The title last: the store puts an object added at the end of the page in front of the title.
  s.page = page_of({std::move(body), title_object(s.ids, "Session page")});
  return s;
}

// A press and release right of a paragraph's first line: the caret goes to the paragraph's end.
inline void click_paragraph_end(Pointer& pointer, const ExGuid& outline_id, std::uint64_t layout_index) {
  const EditableOutline& outline = outline_named(pointer.canvas, outline_id);
  const ParagraphLayout& paragraph = outline.layout.paragraphs.at(layout_index);
  const PageRect bounds = outline_bounds(outline);
  expect_succeeded(pointer.click(draw::Point{static_cast<float>(bounds.x1) - 4, outline.y.value_or(0) + paragraph.y + 3}));
}

}  // namespace canvas::testing
