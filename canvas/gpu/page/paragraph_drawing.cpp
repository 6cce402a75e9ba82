#include "canvas/gpu/page/paragraph_drawing.hpp"

#include <algorithm>

#include "canvas/gpu/page/page_drawing.hpp"
#include "canvas/layout/contrast.hpp"
#include "canvas/math/math_layout.hpp"

namespace canvas {
namespace paragraph_drawing_detail {

constexpr float kClipLeft = 2.7f;
constexpr float kClipRight = 4.62f;
// The stored colour that means the text's own.
constexpr std::uint32_t kAutomaticColour = 0xFF000000u;

// The paragraph's equations inside the inline boxes the text layout placed for them: their glyph runs,
// rules and strokes, clipped like the text (rules by hand, having no clip of their own; a stroke only
// when it lies wholly inside). An equation of its own colour draws its rules and strokes in it.
void draw_equations(const ParagraphLayout& paragraph, draw::Point at, const std::optional<draw::Rectangle>& clip,
                    draw::LinearRgba colour, std::vector<draw::RenderPrimitive>& out) {
  const auto& lines = paragraph.text_layout.lines;
  for (const BoxPlacement& box : paragraph.text_layout.boxes) {
    if (box.box_index >= paragraph.equations.size() || box.line >= lines.size()) continue;
    const auto math = std::static_pointer_cast<const EquationLine>(paragraph.equations[box.box_index].drawing);
    if (!math) continue;
    const draw::Point origin{at.x + box.x, at.y + lines[box.line].baseline - math->baseline};
    const draw::LinearRgba ink =
        math->colour && *math->colour != kAutomaticColour ? colorref_to_linear(*math->colour) : colour;
    for (const MathItem& item : math->items) {
      if (const auto* glyphs = std::get_if<math_item::Glyphs>(&item)) {
        if (!glyphs->text) continue;
        draw::primitive::Text text =
            text_primitive(*glyphs->text, {origin.x + glyphs->x, origin.y + glyphs->y}, colour);
        text.bounds = clip;
        out.emplace_back(std::move(text));
      } else if (const auto* placed = std::get_if<math_item::FontGlyphs>(&item)) {
        if (!placed->source) continue;
        out.emplace_back(
            draw::primitive::Text{placed->source, {origin.x + placed->x, origin.y + placed->y}, ink, clip});
      } else if (const auto* rule = std::get_if<math_item::Rule>(&item)) {
        draw::Rectangle r{origin.x + rule->x0, origin.y + rule->y0, origin.x + rule->x1, origin.y + rule->y1};
        if (clip) r = {std::max(r.x0, clip->x0), std::max(r.y0, clip->y0), std::min(r.x1, clip->x1),
                       std::min(r.y1, clip->y1)};
        if (r.x0 < r.x1 && r.y0 < r.y1) out.emplace_back(draw::primitive::Box{draw::primitive::BoxStyle::Fill, 0, r, 0, 0, ink});
      } else if (const auto* stroke = std::get_if<math_item::Stroke>(&item)) {
        const draw::Point a{origin.x + stroke->x0, origin.y + stroke->y0};
        const draw::Point b{origin.x + stroke->x1, origin.y + stroke->y1};
        const auto inside = [&](draw::Point p) {
          return !clip || (p.x >= clip->x0 && p.x <= clip->x1 && p.y >= clip->y0 && p.y <= clip->y1);
        };
        if (inside(a) && inside(b)) out.emplace_back(draw::primitive::Line{a, b, stroke->width, ink, false});
      }
    }
  }
}

}  // namespace paragraph_drawing_detail

std::string built_in_tag_picture(const TagIcon& tag) {
  // Built without the built-in bit, which would keep the normal picture of a ticked tag.
  return tag_art(tag_code(tag.shape, tag.ticked != 0, false)).front();
}

std::optional<draw::Rectangle> paragraph_clip(const OutlineLayout& layout, std::uint64_t index, draw::Point offset) {
  using namespace paragraph_drawing_detail;
  const CellBox* cell = cell_holding(layout, index);
  if (!cell) return std::nullopt;
  return draw::Rectangle{cell->left - kClipLeft + offset.x, cell->top + offset.y, cell->right + kClipRight + offset.x,
                         cell->bottom + offset.y};
}

bool paragraph_in_band(const ParagraphLayout& p, draw::Point offset, float visible_top, float visible_bottom,
                       float margin) {
  return paragraph_near_band(p, offset.y, visible_top, visible_bottom, margin);
}

void paragraph_primitives(const OutlineLayout& layout, std::uint64_t index, const ParagraphLayout& paragraph,
                          const ParagraphDrawing& drawing, std::vector<draw::RenderPrimitive>& out) {
  const draw::Point o = drawing.offset;
  const draw::Point at{o.x + paragraph.x, o.y + paragraph.y};
  const std::optional<draw::Rectangle> clip = layout.tables.empty() ? std::nullopt : paragraph_clip(layout, index, o);
  // The text an equation's box stands for is drawn by the equation alone.
  std::vector<TextBytes> hidden;
  for (const EquationLayout& equation : paragraph.equations) {
    if (equation.drawing) hidden.push_back({equation.range.start, equation.range.end});
  }
  draw::primitive::Text text = text_primitive(paragraph.text_layout, at, drawing.text_colour, std::move(hidden));
  text.bounds = clip;
  out.emplace_back(std::move(text));
  paragraph_drawing_detail::draw_equations(paragraph, at, clip, drawing.text_colour, out);
  for (const ListMarker& marker : paragraph.markers) {
    draw::primitive::Text shown = text_primitive(marker.layout, {o.x + marker.x, at.y + marker.y}, drawing.text_colour);
    shown.bounds = clip;
    out.emplace_back(std::move(shown));
  }
  if (paragraph.tags.empty()) return;
  static const TagPictureSource built_in = built_in_tag_picture;
  const TagPictureSource& pictures = drawing.tag_pictures ? *drawing.tag_pictures : built_in;
  for (const TagIcon& tag : paragraph.tags) draw_tag_picture(tag, out, {o.x, at.y}, -drawing.tag_column, pictures);
}

void outline_decorations(const OutlineLayout& layout, const ParagraphDrawing& drawing, const ThemeColors& theme,
                         float visible_top, float visible_bottom, std::vector<draw::RenderPrimitive>& out) {
  static const TagPictureSource built_in = built_in_tag_picture;
  const draw::Point o = drawing.offset;
  draw_cell_shading(layout, out, o, theme.page);
  draw_table_grid(layout, out, o, {{theme.page.r, theme.page.g, theme.page.b}, {theme.ink.r, theme.ink.g, theme.ink.b}});
  draw_object_tags(layout, out, o, drawing.tag_pictures ? *drawing.tag_pictures : built_in);
  // The highlight drawing takes the band in the outline's own coordinates.
  draw_outline_highlights(layout, out, o, visible_top - o.y, visible_bottom - o.y, theme.page,
                          colorref_to_linear(0x00FFFF), drawing.tints);
}

}  // namespace canvas
