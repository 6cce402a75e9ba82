// Lines of shaped paragraphs: where they break, the visual order of their runs and where they stand.
//
// Each paragraph breaks greedily: a line takes clusters in text order while its width without trailing
// white space stays within the maximum; past it the line ends at the last break chance after its start,
// or, when there is none, before the cluster that does not fit (overflow wrapping "anywhere"). A line
// always takes at least one cluster, so a cluster wider than the maximum stands alone; a line always
// ends after a cluster that ends at a forced break. Runs (their pieces on the line) are put in visual
// order by UAX #9 rule L2 on their levels, white space at the line's end taking the paragraph's level
// first (rule L1). Runs without a font (an object inside a line, a break that shows nothing) break and
// move like any other; only their advances count.
//
// Lines are placed in a box: the widest line's width, or the box width. The free space of a line is the
// box's width less the line's content (trailing white space not counted). A left-to-right paragraph's
// lines start at the left edge, a right-to-left paragraph's end at the right edge (a line wider than the
// box keeps its right edge); centred lines move by half the free space and end-aligned lines by all of
// it, toward the paragraph's end, when there is any.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "ui/text/shaped_text.hpp"

namespace ui {

// Text alignment of lines.
inline constexpr std::uint8_t kAlignStart = 0;
inline constexpr std::uint8_t kAlignCentre = 1;
inline constexpr std::uint8_t kAlignEnd = 2;

struct LineLayout {
  std::vector<TextLine> lines;
  float width = 0;   // the box
  float height = 0;  // sum of the lines' heights
};

// `box_width` not finite: the box is the widest line. A `max_width` that is not a number wraps after
// every cluster.
LineLayout lay_out_lines(const ShapedParagraphs& shaped, float max_width, std::uint8_t alignment, float box_width);

// Whether every character of the text is white space (Unicode White_Space).
bool is_white_space(std::string_view text);

}  // namespace ui
