// The equations of a paragraph as inline boxes: an equation is a stretch of consecutive math runs that
// holds a math object (U+FDD0), laid out by the math layout at its first run's font size and drawn in
// its box from the MathLayout it carries. Math text without an object stays shaped as text, and links
// are not marked here.
#pragma once

#include <optional>
#include <vector>

#include "canvas/outline/paragraph.hpp"

namespace canvas {

class EquationContent final : public InlineContent {
 public:
  std::vector<RestyleSpan> ranges(const onestore::Paragraph& shown) const override;
  // `drawing` holds a MathLayout with its baseline at (0, 0).
  std::optional<EquationLayout> lay_out_equation(CanvasFonts& fonts, const onestore::Paragraph& shown,
                                                 const RestyleSpan& range) const override;
};

// The one the canvas lays its pages out with.
const InlineContent& equation_content();

}  // namespace canvas
