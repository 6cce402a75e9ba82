// Positions, selections and motions in a shaped text: what a text editor asks of the text layout.
//
// A position is a byte offset into the text with an affinity: at a boundary between two clusters that
// stand apart on screen (the end of a wrapped line and the start of the next, or the two sides of a
// change of direction), Upstream belongs to the cluster before the offset and Downstream to the one
// after it. Offsets always lie on cluster boundaries; a lookup of an offset inside a cluster snaps to
// the cluster's start, and an offset past the end of the text is the end. Geometry is in the text's
// own coordinates (points, the origin at its top-left corner).
//
// A selection runs from its anchor (where it started) to its focus (the end that moves). Motions move
// the focus; without extending they collapse the selection onto it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "draw/model/geometry.hpp"
#include "ui/text/shaped_text.hpp"

namespace ui {

enum class Affinity : std::uint8_t { Upstream, Downstream };

struct TextPosition {
  std::uint32_t offset = 0;
  Affinity affinity = Affinity::Downstream;
  friend bool operator==(const TextPosition&, const TextPosition&) = default;
};

struct TextSelection {
  TextPosition anchor;
  TextPosition focus;
  // The horizontal position vertical motions keep to; edits and horizontal motions reset it.
  std::optional<float> remembered_x;

  bool collapsed() const { return anchor.offset == focus.offset; }
  std::uint32_t start() const { return anchor.offset < focus.offset ? anchor.offset : focus.offset; }
  std::uint32_t end() const { return anchor.offset < focus.offset ? focus.offset : anchor.offset; }
  friend bool operator==(const TextSelection&, const TextSelection&) = default;
};

inline TextSelection collapsed_at(TextPosition position) { return {position, position, std::nullopt}; }

enum class TextMotion : std::uint8_t {
  VisualLeft,    // one cluster left on screen
  VisualRight,   // one cluster right on screen
  PreviousWord,  // the start of the word at or before the focus
  NextWord,      // the end of the word at or after the focus
  LineStart,
  LineEnd,
  TextStart,
  TextEnd,
};

// The position nearest to a point: the line whose band holds y (the first or last line beyond them),
// then the cluster edge nearest to x on that line.
TextPosition position_at_point(const ShapedText& shaped, float x, float y);

// The start of the cluster holding `offset` with the given affinity; offset 0 is upstream and an
// offset at or past the end of the text is the end, downstream.
TextPosition position_at_offset(const ShapedText& shaped, std::uint64_t offset, Affinity affinity);

// What a click at a point selects for a click count: 0 a caret at the point, 1 the word (or the run of
// spaces or punctuation) under it, 2 the whole text.
TextSelection selection_at_point(const ShapedText& shaped, float x, float y, std::uint8_t click_count);

// Moves the focus by the motion; without `extend` the selection collapses there. A horizontal motion
// of an uncollapsed selection without `extend` collapses it onto its left or right end on screen.
TextSelection move_selection(const ShapedText& shaped, const TextSelection& selection, TextMotion motion,
                             bool extend);

// The byte range of the cluster holding `offset`, or none at or past the end of the text.
struct ByteRange {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  friend bool operator==(const ByteRange&, const ByteRange&) = default;
};
std::optional<ByteRange> cluster_range_at(const ShapedText& shaped, std::uint32_t offset);
// The cluster just before `offset` (what Backspace removes), or none at the start.
std::optional<ByteRange> cluster_range_before(const ShapedText& shaped, std::uint32_t offset);

// The rectangles covering the selected clusters, line by line from left to right, adjacent ones
// joined; none for a collapsed selection.
std::vector<draw::Rectangle> selection_rectangles(const ShapedText& shaped, const TextSelection& selection);

// The caret of a position: `width` wide, centred on the position's edge, as tall as its line.
draw::Rectangle caret_rectangle(const ShapedText& shaped, TextPosition position, float width);

}  // namespace ui
