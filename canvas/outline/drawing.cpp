#include "canvas/outline/drawing.hpp"

#include <algorithm>

#include "canvas/layout/contrast.hpp"

namespace canvas {
namespace drawing_detail {

constexpr float kCull = 72.0f;
constexpr float kClipLeft = 2.7f;
constexpr float kClipRight = 4.62f;
constexpr float kGridLine = 0.75f;
constexpr float kGridRadius = 3.6f;
constexpr float kDimmed = 0.45f;

draw::LinearRgba linear_of(std::uint32_t packed) {
  return draw::srgb8_to_linear(draw::packed_red(packed), draw::packed_green(packed), draw::packed_blue(packed));
}

float overflow(const std::vector<TagIcon>& tags) {
  float sum = 0;
  for (std::size_t i = 1; i < tags.size(); ++i) sum += tags[i].size;
  return sum;
}

// The rectangle moved by the origin and cut to the clip; none when nothing is left.
std::optional<draw::Rectangle> placed(draw::Rectangle r, draw::Point origin, const std::optional<draw::Rectangle>& clip) {
  r = {r.x0 + origin.x, r.y0 + origin.y, r.x1 + origin.x, r.y1 + origin.y};
  if (clip) r = {std::max(r.x0, clip->x0), std::max(r.y0, clip->y0), std::min(r.x1, clip->x1), std::min(r.y1, clip->y1)};
  if (!(r.x1 > r.x0) || !(r.y1 > r.y0)) return std::nullopt;
  return r;
}

}  // namespace drawing_detail

const CellBox* cell_holding(const OutlineLayout& layout, std::uint64_t paragraph) {
  for (auto table = layout.tables.rbegin(); table != layout.tables.rend(); ++table) {
    const auto& cells = table->cells;
    const auto at = std::upper_bound(cells.begin(), cells.end(), paragraph,
                                     [](std::uint64_t p, const CellBox& c) { return p < c.end_paragraph; });
    if (at != cells.end() && at->first_paragraph <= paragraph && paragraph < at->end_paragraph) return &*at;
  }
  return nullptr;
}

OutlineMargins outline_margins(const OutlineLayout& layout) {
  constexpr float kMarkerReach = 7.5f;
  OutlineMargins m;
  const auto tags = [&](const std::vector<TagIcon>& icons) {
    m.tag_column = std::max(m.tag_column, drawing_detail::overflow(icons));
    for (const TagIcon& tag : icons) m.tag_left = std::min(m.tag_left, tag.x);
  };
  for (const ParagraphLayout& p : layout.paragraphs) {
    for (const ListMarker& marker : p.markers) m.marker_left = std::min(m.marker_left, marker.x + kMarkerReach);
    tags(p.tags);
  }
  for (const TableLayout& t : layout.tables) {
    if (t.tags) tags(t.tags->icons);
  }
  for (const ObjectLayout& o : layout.objects) {
    if (o.tags) tags(o.tags->icons);
  }
  return m;
}

float tag_column_width(const OutlineLayout& layout, float start) {
  return std::max(start, outline_margins(layout).tag_column);
}

float tag_column_shift(const OutlineLayout& layout) { return -tag_column_width(layout); }

// The least of tag_offset + x over the tags is tag_offset + the least x: adding one number keeps the order.
float marker_reach(const OutlineMargins& margins, float start, float tag_offset) {
  return std::min({start, margins.marker_left, tag_offset + margins.tag_left});
}

float marker_reach(const OutlineLayout& layout, float start, float tag_offset) {
  return marker_reach(outline_margins(layout), start, tag_offset);
}

bool paragraph_near_band(const ParagraphLayout& p, float offset_y, float visible_top, float visible_bottom,
                         float margin) {
  const float top = offset_y + p.y;
  // A paragraph below the band is passed over before its lines are read.
  if (!(visible_bottom >= top - margin)) return false;
  return visible_top <= top + last_line_bottom(p.text_layout) + margin;
}

LaidOutRange paragraphs_near_band(const OutlineLayout& layout, float offset_y, float visible_top,
                                    float visible_bottom, float margin) {
  const auto& paragraphs = layout.paragraphs;
  if (!layout.tables.empty()) return {0, paragraphs.size()};
  // Each paragraph starts where the one before ends, or lower: both tops and bottoms ascend, so those
  // above the band are a prefix and those below it a suffix.
  const auto first = std::partition_point(paragraphs.begin(), paragraphs.end(), [&](const ParagraphLayout& p) {
    return !(visible_top <= offset_y + p.y + last_line_bottom(p.text_layout) + margin);
  });
  const auto last = std::partition_point(first, paragraphs.end(), [&](const ParagraphLayout& p) {
    return visible_bottom >= offset_y + p.y - margin;
  });
  return {static_cast<std::size_t>(first - paragraphs.begin()), static_cast<std::size_t>(last - paragraphs.begin())};
}

void draw_cell_shading(const OutlineLayout& layout, std::vector<draw::RenderPrimitive>& out, draw::Point origin,
                       draw::LinearRgba page_background) {
  using namespace drawing_detail;
  // A cell at a corner of the table keeps the border's rounding there, so that no square corner shows
  // outside it: a rounded fill with the inner corners squared again.
  const float r = kGridRadius - kGridLine / 2;
  for (const TableLayout& table : layout.tables) {
    if (table.cells.empty()) continue;
    const CellBox& first = table.cells.front();
    const CellBox& last = table.cells.back();
    for (const CellBox& cell : table.cells) {
      if (!cell.shading) continue;
      const draw::LinearRgba colour = adapt_highlight_color(*cell.shading, page_background);
      const draw::Rectangle rect{origin.x + cell.left, origin.y + cell.top, origin.x + cell.right,
                                 origin.y + cell.bottom};
      const bool left = cell.left <= first.left, top = cell.top <= first.top;
      const bool right = cell.right >= last.right, bottom = cell.bottom >= last.bottom;
      const bool round[4] = {left && top, right && top, left && bottom, right && bottom};
      if (!table.borders || !(round[0] || round[1] || round[2] || round[3]) || rect.x1 - rect.x0 < 2 * r ||
          rect.y1 - rect.y0 < 2 * r) {
        out.emplace_back(draw::primitive::Rect{rect, colour});
        continue;
      }
      out.emplace_back(draw::primitive::Box{draw::primitive::BoxStyle::Fill, 0, rect, r, r, colour});
      const float xs[4] = {rect.x0, rect.x1 - r, rect.x0, rect.x1 - r};
      const float ys[4] = {rect.y0, rect.y0, rect.y1 - r, rect.y1 - r};
      for (int corner = 0; corner < 4; ++corner) {
        if (round[corner]) continue;
        out.emplace_back(draw::primitive::Rect{{xs[corner], ys[corner], xs[corner] + r, ys[corner] + r}, colour});
      }
    }
  }
}

void draw_tag_picture(const TagIcon& tag, std::vector<draw::RenderPrimitive>& out, draw::Point origin, float shift,
                      const TagPictureSource& pictures) {
  draw::primitive::Icon icon;
  icon.layers = {pictures(tag)};
  icon.position = {origin.x + shift + tag.x, origin.y + tag.y};
  icon.colour = {1, 1, 1, tag.dimmed ? drawing_detail::kDimmed : 1.0f};
  icon.size = tag.size;
  out.emplace_back(std::move(icon));
}

void draw_object_tags(const OutlineLayout& layout, std::vector<draw::RenderPrimitive>& out, draw::Point origin,
                      const TagPictureSource& pictures) {
  // The shift is measured only when there is a tag to draw: most outlines have none.
  std::optional<float> shift;
  const auto draw_tags = [&](const std::vector<TagIcon>& icons) {
    if (icons.empty()) return;
    if (!shift) shift = tag_column_shift(layout);
    for (const TagIcon& tag : icons) draw_tag_picture(tag, out, origin, *shift, pictures);
  };
  for (const TableLayout& t : layout.tables) {
    if (t.tags) draw_tags(t.tags->icons);
  }
  for (const ObjectLayout& o : layout.objects) {
    if (o.tags) draw_tags(o.tags->icons);
  }
}

void draw_table_grid(const OutlineLayout& layout, std::vector<draw::RenderPrimitive>& out, draw::Point origin,
                     const GridTransform& transform) {
  using namespace drawing_detail;
  const ThemeColors tint{{transform.scale.r, transform.scale.g, transform.scale.b, 1},
                         {transform.offset.r, transform.offset.g, transform.offset.b, 1}};
  const draw::LinearRgba colour = theme_tint(draw::srgb8_to_linear(163, 163, 163), tint);
  const float half = kGridLine / 2;
  for (const TableLayout& table : layout.tables) {
    if (!table.borders || table.cells.empty()) continue;
    const CellBox& first = table.cells.front();
    const CellBox& last = table.cells.back();
    draw::primitive::Box border;
    border.style = draw::primitive::BoxStyle::Outline;
    border.width = kGridLine;
    border.rect = {origin.x + first.left - half, origin.y + first.top - half, origin.x + last.right + half,
                   origin.y + last.bottom + half};
    border.rx = border.ry = kGridRadius;
    border.colour = colour;
    out.emplace_back(border);
    for (const CellBox& cell : table.cells) {
      if (cell.right < last.right) {
        out.emplace_back(draw::primitive::Rect{{origin.x + cell.right - half, origin.y + cell.top,
                                                origin.x + cell.right + half, origin.y + cell.bottom},
                                               colour});
      }
      if (cell.bottom < last.bottom) {
        out.emplace_back(draw::primitive::Rect{{origin.x + cell.left, origin.y + cell.bottom - half,
                                                origin.x + cell.right, origin.y + cell.bottom + half},
                                               colour});
      }
    }
  }
}

void draw_outline_highlights(const OutlineLayout& layout, std::vector<draw::RenderPrimitive>& out, draw::Point origin,
                             float visible_top, float visible_bottom, draw::LinearRgba page_background,
                             draw::LinearRgba theme_highlight, const std::map<onestore::ExGuid, std::uint32_t>* tints) {
  using namespace drawing_detail;
  const LaidOutRange near = paragraphs_near_band(layout, 0, visible_top, visible_bottom, kCull);
  for (std::size_t i = near.first; i < near.last; ++i) {
    const ParagraphLayout& p = layout.paragraphs[i];
    if (!paragraph_near_band(p, 0, visible_top, visible_bottom, kCull)) continue;
    const float top = p.y;
    const float bottom = p.y + last_line_bottom(p.text_layout);
    std::optional<draw::Rectangle> clip;
    if (const CellBox* cell = cell_holding(layout, i)) {
      clip = draw::Rectangle{origin.x + cell->left - kClipLeft, origin.y + cell->top, origin.x + cell->right + kClipRight,
                             origin.y + cell->bottom};
    }
    std::optional<std::uint32_t> shading = p.highlight;
    if (tints) {
      if (const auto tint = tints->find(p.id); tint != tints->end()) shading = tint->second;
    }
    if (shading) {
      if (auto r = placed({0, top, layout.width, bottom}, origin, clip)) {
        out.emplace_back(draw::primitive::Rect{*r, adapt_highlight_color(*shading, page_background)});
      }
    }
    if (!p.text_layout.layout) continue;
    const auto& styles = p.text_layout.layout->styles();
    const auto lines = p.text_layout.layout->shaped().lines();
    for (std::size_t l = 0; l < lines.size() && l < p.text_layout.lines.size(); ++l) {
      const TextLine& line = p.text_layout.lines[l];
      for (const ui::LinePiece& piece : lines[l].pieces) {
        if (piece.run >= styles.size() || !styles[piece.run].brush.highlight) continue;
        const std::uint32_t packed = *styles[piece.run].brush.highlight;
        const draw::Rectangle rect{p.x + piece.x, p.y + line.top, p.x + piece.x + piece.advance,
                                   p.y + line.top + line.height};
        if (auto r = placed(rect, origin, clip)) {
          out.emplace_back(draw::primitive::Rect{*r, packed == 0 ? theme_highlight : linear_of(packed)});
        }
      }
    }
  }
}

float outline_content_right(const OutlineLayout& layout) {
  float right = 0;
  for (const TableLayout& t : layout.tables) {
    if (!t.cells.empty()) right = std::max(right, t.cells.back().right + 1.77f);
  }
  for (const ParagraphLayout& p : layout.paragraphs) right = std::max(right, p.x + text_width(p.text_layout));
  for (const ObjectLayout& o : layout.objects) right = std::max(right, o.box.right);
  return right;
}

draw::LinearRgba adapt_highlight_color(std::uint32_t packed, draw::LinearRgba background) {
  return contrast_color(background, drawing_detail::linear_of(packed));
}

}  // namespace canvas
