// The equations of a paragraph as inline boxes: an equation is a stretch of consecutive math runs that
// holds a math object (U+FDD0), laid out as one equation line by the math layout and drawn in its box
// from the EquationLine it carries; a stretch whose layout fails stays text. Math text without an
// object stays shaped as text, and links are not marked here.
#pragma once

#include <optional>
#include <vector>

#include "canvas/outline/paragraph.hpp"

namespace canvas {

class EquationContent final : public InlineContent {
 public:
  std::vector<RestyleSpan> ranges(const onestore::Paragraph& shown) const override;
  // `drawing` holds an EquationLine: its items from the line's top, which stands `ascent` above the
  // box's baseline.
  std::optional<EquationLayout> lay_out_equation(CanvasFonts& fonts, const onestore::Paragraph& shown,
                                                 const RestyleSpan& range) const override;
};

// The one the canvas lays its pages out with.
const InlineContent& equation_content();

}  // namespace canvas
