// One laid-out paragraph of an outline as renderer primitives, and the decorations of a laid-out outline
// around its paragraphs. Every outline on the page (editable, read-only, the date block, printed) is drawn
// through these two, so a paragraph looks the same wherever it is shown.
//
// A paragraph is its text (one primitive over the shaped text, whose runs carry their colours,
// underlines and strike-throughs), its equations in their inline boxes, its list markers and its note tags. A paragraph inside a table cell is
// clipped to that cell widened by 2.7 points on the left and 4.62 on the right, the innermost cell of
// nested tables deciding; its tags are not clipped. Geometry is in page points.
#pragma once

#include <cstdint>
#include <optional>
#include <map>
#include <string>
#include <vector>

#include "canvas/layout/contrast.hpp"
#include "canvas/outline/drawing.hpp"
#include "canvas/outline/outline.hpp"
#include "draw/model/frame.hpp"

namespace canvas {

// The built-in picture of a tag by its shape (ticked when its tag is).
std::string built_in_tag_picture(const TagIcon& tag);

struct ParagraphDrawing {
  draw::Point offset;  // of the outline: added to every position
  draw::LinearRgba text_colour;
  float tag_column = 0;  // K of the outline (tag_column_width), measured once per outline
  const TagPictureSource* tag_pictures = nullptr;  // none: the built-in pictures
  const std::map<ExGuid, std::uint32_t>* tints = nullptr;  // the outline document's, by paragraph
};

// The clip of the paragraph at `index` of the layout's paragraphs, in drawn coordinates; none outside
// tables.
std::optional<draw::Rectangle> paragraph_clip(const OutlineLayout& layout, std::uint64_t index, draw::Point offset);

// Appends the paragraph's text, then its list markers (placed from the outline's left edge), then its
// tags K to the left of their laid-out x, faded ones at opacity 0.45.
void paragraph_primitives(const OutlineLayout& layout, std::uint64_t index, const ParagraphLayout& paragraph,
                          const ParagraphDrawing& drawing, std::vector<draw::RenderPrimitive>& out);

// The decorations below an outline's paragraphs, in this order: shaded table cells, table borders, the
// tags of tables and objects, paragraph shading and highlighted runs of the paragraphs whose extent,
// widened by 72 points, meets the band [visible_top, visible_bottom] (drawn coordinates).
void outline_decorations(const OutlineLayout& layout, const ParagraphDrawing& drawing, const ThemeColors& theme,
                         float visible_top, float visible_bottom, std::vector<draw::RenderPrimitive>& out);

// Whether a paragraph drawn at `offset`, its extent widened by `margin`, meets the band.
bool paragraph_in_band(const ParagraphLayout& paragraph, draw::Point offset, float visible_top, float visible_bottom,
                       float margin);

}  // namespace canvas
