// Outline drawing: a laid-out outline's background highlights, table grids and the note-tag pictures of
// tables and objects as the drawing library's primitives, at the outline's origin on the page, with the
// two measures the page drawing needs (the right edge of the content, the shift of the tag column).
//
// Tag column: K is the largest overflow (the sizes of a row's tags after its first) of any paragraph,
// table or object; every tag is drawn K to the left of its laid-out x, so the longest row ends at its
// bound.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "canvas/outline/outline.hpp"
#include "draw/model/colour.hpp"
#include "draw/model/frame.hpp"

namespace canvas {

// The SVG text of a tag's picture (its shape, ticked or not).
using TagPictureSource = std::function<std::string(const TagIcon& tag)>;

struct GridTransform {
  draw::LinearRgb scale{1, 1, 1};
  draw::LinearRgb offset{0, 0, 0};
};

// A paragraph's tint, when `tints` holds one for its identity, takes the place of its own shading.
void draw_outline_highlights(const OutlineLayout& layout, std::vector<draw::RenderPrimitive>& out, draw::Point origin,
                             float visible_top, float visible_bottom, draw::LinearRgba page_background,
                             draw::LinearRgba theme_highlight,
                             const std::map<onestore::ExGuid, std::uint32_t>* tints = nullptr);
// The background of every shaded table cell, its rectangle filled in the shading colour mirrored onto
// the page's side, rounded like the border at the table's corners; drawn before the grid, which lies
// over it.
void draw_cell_shading(const OutlineLayout& layout, std::vector<draw::RenderPrimitive>& out, draw::Point origin,
                       draw::LinearRgba page_background);
void draw_table_grid(const OutlineLayout& layout, std::vector<draw::RenderPrimitive>& out, draw::Point origin,
                     const GridTransform& transform);
void draw_object_tags(const OutlineLayout& layout, std::vector<draw::RenderPrimitive>& out, draw::Point origin,
                      const TagPictureSource& pictures);
// One tag picture with the outline's tag column shift; a paragraph's tags add its y to `origin`.
void draw_tag_picture(const TagIcon& tag, std::vector<draw::RenderPrimitive>& out, draw::Point origin, float shift,
                      const TagPictureSource& pictures);

float outline_content_right(const OutlineLayout& layout);
// The cell whose range of laid-out paragraphs holds the one at `paragraph` (its place in the layout's
// list), the last table searched first; none outside tables.
const CellBox* cell_holding(const OutlineLayout& layout, std::uint64_t paragraph);
// K, the tag column width: the largest sum of the sizes of a paragraph's, table's or object's tags after
// its first, and at least `start`.
float tag_column_width(const OutlineLayout& layout, float start = 0);
// −K: every tag is drawn this far from its laid-out x.
float tag_column_shift(const OutlineLayout& layout);
// How far left the list markers and note tags reach: the least of `start`, x + 7.5 of every marker and
// `tag_offset` + x of every tag of the paragraphs, tables and objects (x in outline points).
float marker_reach(const OutlineLayout& layout, float start, float tag_offset);

// What the left edge of an outline reads of every paragraph, table and object, gathered in one pass: K
// (tag_column_width from 0), the least x + 7.5 of the list markers and the least x of the tags (both
// infinite when there are none). A frame needs K and the reach together; one pass serves both.
struct OutlineMargins {
  float tag_column = 0;
  float marker_left = std::numeric_limits<float>::infinity();
  float tag_left = std::numeric_limits<float>::infinity();
};
OutlineMargins outline_margins(const OutlineLayout& layout);
// marker_reach over margins already gathered.
float marker_reach(const OutlineMargins& margins, float start, float tag_offset);

// The paragraphs of the layout, as the index range [first, last), that paragraph_in_band may find in the
// band [visible_top, visible_bottom] with `margin` when the outline is drawn `offset_y` lower: every
// paragraph tested outside the range fails. Stacked paragraphs (no tables) are found by binary search
// over their tops and bottoms, which ascend; cells side by side do not, so there the range is all.
struct LaidOutRange {
  std::size_t first = 0;
  std::size_t last = 0;
};
// Whether the paragraph drawn `offset_y` lower, its extent widened by `margin`, meets the band.
bool paragraph_near_band(const ParagraphLayout& paragraph, float offset_y, float visible_top, float visible_bottom,
                         float margin);
LaidOutRange paragraphs_near_band(const OutlineLayout& layout, float offset_y, float visible_top,
                                    float visible_bottom, float margin);

// A highlight colour for a background: its OKLab lightness mirrored onto the background's side.
draw::LinearRgba adapt_highlight_color(std::uint32_t packed, draw::LinearRgba background);

}  // namespace canvas
