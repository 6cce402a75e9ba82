// Editors for the caret tests: page outlines laid out with the test fonts and put into an editor as it
// stands after opening (the first outline active, carets at the start), and short ways to set and read
// a selection.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canvas/editor/caret.hpp"
#include "canvas/editor/tests/editor_fixture.hpp"

namespace canvas::testing {

// The editable form of a page outline: its document and its layout at its stored width.
inline EditableOutline editable_outline(const onestore::Outline& outline, const Definitions& definitions = {}) {
  EditableOutline out;
  out.document = built(outline.paragraphs);
  out.indents = outline.indents;
  out.layout = laid_out(outline, definitions, outline.layout.max_width.value_or(468.0f));
  out.min_width = outline.min_width;
  out.x = outline.layout.x;
  out.y = outline.layout.y;
  out.max_width = outline.layout.max_width;
  out.max_height = outline.layout.max_height;
  out.reserved_width = outline.layout.reserved_width;
  out.width_set_by_user = outline.layout.width_set_by_user.value_or(false);
  out.identity = outline.id;
  out.title = outline.title;
  return out;
}

inline PageEditor editor_of(const std::vector<onestore::Outline>& outlines, const Definitions& definitions = {}) {
  PageEditor editor;
  editor.definitions = definitions;
  for (const onestore::Outline& outline : outlines) {
    editor.outlines.push_back(editable_outline(outline, definitions));
    editor.objects.push_back(canvas_object::OutlineRef{outline.id});
  }
  editor.active = active_outline_kind::Listed{0};
  return editor;
}

inline OutlineSelection caret_place(std::uint64_t element, std::uint32_t offset, std::uint8_t affinity = 0) {
  return {element, offset, element, offset, affinity, affinity};
}
inline OutlineSelection span_of(std::uint64_t anchor_element, std::uint32_t anchor_offset,
                                 std::uint64_t focus_element, std::uint32_t focus_offset) {
  return {anchor_element, anchor_offset, focus_element, focus_offset, 0, 0};
}

// The same under the names the typing and store tests use.
inline OutlineSelection caret_at(std::uint64_t element, std::uint32_t offset) { return caret_place(element, offset); }
inline OutlineSelection range_of(std::uint64_t anchor_element, std::uint32_t anchor_offset,
                                 std::uint64_t focus_element, std::uint32_t focus_offset) {
  return span_of(anchor_element, anchor_offset, focus_element, focus_offset);
}

// "anchor element:offset -> focus element:offset", affinities left out, for readable failures.
inline std::string ends_of(const OutlineSelection& s) {
  return std::to_string(s.anchor_element) + ":" + std::to_string(s.anchor_offset) + " -> " +
         std::to_string(s.focus_element) + ":" + std::to_string(s.focus_offset);
}

}  // namespace canvas::testing
