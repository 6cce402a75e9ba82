// The frame's display records: what the toolkit and the page canvas produce every frame, and what the
// GPU renderer and the PDF writer both read, so a printed page shows what the screen shows.
//
// A frame is a sequence of RenderLayers, each a sequence of RenderPrimitives. Primitives are in layer
// units; a layer point p lies at device pixel p × scale + translation. Clip, scissor and group origin
// are in device pixels. Colours are linear RGBA. The producers do not check their numbers: the readers
// validate every value before they draw it (`validate_layer` for a layer's own fields), and a bad value
// is an error, never the end of the program.
//
// The order of RenderPrimitive's variants and of every record's fields is fixed: readers dispatch on
// the variant index and tests print records field by field.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "draw/model/colour.hpp"
#include "draw/model/geometry.hpp"
#include "draw/model/glyph_source.hpp"
#include "draw/model/icon_palette.hpp"
#include "draw/model/render_error.hpp"
#include "draw/model/rgba_image.hpp"

namespace draw {

struct RoundedClip {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float radius = 0;
  friend bool operator==(const RoundedClip&, const RoundedClip&) = default;
};

// Consecutive layers with equal groups fade and flip together.
struct LayerGroup {
  float origin_x = 0, origin_y = 0;
  float opacity = 1;
  float angle = 0;  // flip angle, radians
  friend bool operator==(const LayerGroup&, const LayerGroup&) = default;
};

namespace primitive {

enum class PathStyle : std::uint32_t { Fill, Stroke, Glow, Erase };
enum class BoxStyle : std::uint32_t { Outline, DashedOutline, Fill };

struct Text {
  std::shared_ptr<const GlyphSource> source;
  Point origin;
  LinearRgba colour;
  std::optional<Rectangle> bounds;
};

struct Icon {
  IconPalette palette;
  std::vector<std::string> layers;  // whole 16 × 16 SVG documents, each drawn over the previous
  Point position;
  LinearRgba colour;
  float size = 16;
};

struct Path {
  PathStyle style = PathStyle::Fill;
  float width = 0;  // read by strokes and glows
  std::string data;  // SVG path data
  Point origin;
  LinearRgba top_colour;
  LinearRgba bottom_colour;
};

struct Rect {
  Rectangle rect;
  LinearRgba colour;
};

struct Box {
  BoxStyle style = BoxStyle::Fill;
  float width = 0;  // read by outlines
  Rectangle rect;
  float rx = 0, ry = 0;
  LinearRgba colour;
};

struct Gradient {
  LinearRgba top_colour;
  LinearRgba bottom_colour;
  Rectangle rect;
  float rx = 0, ry = 0;
};

struct Shadow {
  Rectangle rect;
  LinearRgba colour;
  float radius = 0;
  float blur = 0;
};

struct Picture {
  RgbaImage picture;
  Rectangle rect;
};

struct Line {
  Point a, b;
  float width = 1;
  LinearRgba colour;
  bool round_ends = false;
};

struct Taper {
  Point a, b;
  float width_a = 1, width_b = 1;
  LinearRgba colour;
  bool round_ends = true;
};

struct Highlight {
  LinearRgba colour;
  Point a, b;
  float width = 1;
};

}  // namespace primitive

using RenderPrimitive =
    std::variant<primitive::Text, primitive::Icon, primitive::Path, primitive::Rect, primitive::Box,
                 primitive::Gradient, primitive::Shadow, primitive::Picture, primitive::Line, primitive::Taper,
                 primitive::Highlight>;

struct RenderLayer {
  std::optional<RoundedClip> clip;
  std::vector<RenderPrimitive> primitives;
  Point translation;
  std::optional<Rectangle> scissor;
  std::optional<LinearRgba> background;  // only RGB read: the backdrop for adjustable text colours
  std::optional<LayerGroup> group;
  float scale = 1;
};

// InvalidLayer unless the scale is finite and positive, the translation finite and, when present, the
// scissor finite.
[[nodiscard]] std::expected<void, RenderError> validate_layer(const RenderLayer& layer);
// Whether the layer is drawn into an offscreen group: it has a group that fades (opacity below 1) or
// flips (angle not 0). A group of opacity 1 and angle 0 is drawn directly.
bool layer_draws_offscreen(const RenderLayer& layer);
// A layer point or rectangle in device pixels (the rectangle keeps its order x0, y0, x1, y1). Inline:
// the renderer maps every primitive through them.
inline Point layer_point_to_pixels(const RenderLayer& layer, Point p) {
  return {p.x * layer.scale + layer.translation.x, p.y * layer.scale + layer.translation.y};
}
inline Rectangle layer_rect_to_pixels(const RenderLayer& layer, Rectangle r) {
  const Point a = layer_point_to_pixels(layer, {r.x0, r.y0});
  const Point b = layer_point_to_pixels(layer, {r.x1, r.y1});
  return {a.x, a.y, b.x, b.y};
}

// How a draw call's pixels combine with the target; the value is the pipeline's index.
enum class BlendMode : std::uint8_t { Alpha, Premultiplied, Erase, Multiply };

// What a draw call samples, which fixes its blend mode.
enum class DrawKind : std::uint64_t {
  Atlas,      // the atlas or its white texel: shapes, glyphs, icons, paths (Alpha)
  Picture,    // the picture texture whose identity is the key (Premultiplied)
  Group,      // the offscreen texture of group number key (Premultiplied)
  Erase,      // the atlas, removing coverage: erasing paths (Erase)
  Highlight,  // the atlas, darkening what lies beneath: highlighter strokes (Multiply)
};

BlendMode blend_mode_of(DrawKind kind);

// One entry of a draw list: a vertex range drawn with one texture, blend and scissor (target pixels).
struct DrawCall {
  DrawKind kind = DrawKind::Atlas;
  std::uint64_t key = 0;  // picture identity or group index; not read otherwise
  std::uint32_t first_vertex = 0;
  std::uint32_t end_vertex = 0;  // exclusive
  std::uint32_t scissor_x = 0, scissor_y = 0, scissor_width = 0, scissor_height = 0;
  friend bool operator==(const DrawCall&, const DrawCall&) = default;
};

}  // namespace draw
