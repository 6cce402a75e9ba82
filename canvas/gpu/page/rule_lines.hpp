// The rule lines of a page: horizontal lines from the margin origin down, and either grid columns or
// the margin line, as filled rectangles inside a visible area. The screen's page drawing and the
// printed sheets both draw them through here, so a sheet shows the lines the page shows.
//
// Spacings are the page model's half inches (36 points), never finer than one logical pixel; every
// line is max(px, 0.75) points thick. Colours keep their lightness distance from the page background
// (`rule_line_color`), so rule lines show on dark and light pages alike.
#pragma once

#include <optional>
#include <vector>

#include "canvas/document/extent.hpp"
#include "draw/model/frame.hpp"
#include "onestore/onestore.hpp"

namespace canvas {

inline constexpr float kRuleUnit = 36;            // points per unit of a stored spacing
inline constexpr float kLeastRuleThickness = 0.75f;
inline constexpr float kMarginLineOffset = 0.75f;  // the margin line stands this far left of the origin

// Appends the rule lines inside `visible` (page points): first the horizontal lines at origin.y + s × i
// for i >= 0 within the area, then the grid columns at origin.x + c × j from the area's left edge to
// its right edge, or the one margin line. Nothing without rule lines. `px` is one logical pixel in
// points; `background` the page colour the lines lie on (linear RGBA).
void rule_line_primitives(std::vector<draw::RenderPrimitive>& out, const std::optional<onestore::RuleLines>& rules,
                          onestore::Point origin, const PageRect& visible, float px, draw::LinearRgba background);

}  // namespace canvas
