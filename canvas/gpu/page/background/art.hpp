// Template art in a page's background pictures: recognised by the digest of a stock picture or by the
// marker our own writer leaves in the picture, kept per picture as a light and a dark rendering at the
// view's scale level, rendered from the vector drawing (recoloured for a dark page), and written as a
// JPEG or palette PNG picture that carries its marker.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "canvas/gpu/page/background/result_cell.hpp"
#include "draw/model/colour.hpp"
#include "draw/model/rgba_image.hpp"
#include "onestore/onestore.hpp"

namespace canvas {

inline constexpr std::string_view kTemplateArtMarker = "Quillmere template";

// How art is drawn: unchanged, or recoloured between the view's background and text colours.
struct ArtVariant {
  enum class Kind : std::uint8_t { None, Light, Dark };
  Kind kind = Kind::None;
  draw::LinearRgba background;
  draw::LinearRgba text;
};

// One slot of an art entry: the render in flight and the render shown.
struct ArtSlot {
  struct Pending {
    ResultCellRef<draw::RgbaImage> cell;
    float level = 0;
    ArtVariant::Kind variant = ArtVariant::Kind::None;
    draw::LinearRgba background;
  };
  struct Ready {
    draw::RgbaImage image;
    float level = 0;
    ArtVariant::Kind variant = ArtVariant::Kind::None;
    draw::LinearRgba background;
  };
  std::optional<Pending> pending;
  std::optional<Ready> ready;
};

struct TemplateArtEntry {
  ArtSlot light;
  ArtSlot dark;
  std::string_view art;  // the built-in SVG text
  float width = 0;       // points, where the picture stands on the page
  float height = 0;
  bool changed = false;
};

// The art a background picture stands for, both slots empty, or none.
std::optional<TemplateArtEntry> recognise_template_art(const onestore::Image& image);

// Art renders stay within 16 MiB at 4 bytes a pixel and 4,096 pixels on the longer side.
inline constexpr float kArtMaxBytes = 16'777'216;
inline constexpr std::uint32_t kArtMaxSide = 4096;

// The level (pixels per point) at which art standing at width × height points is rendered when `level`
// is wanted: the smaller of it and the largest within the limits above, each side taken as at least
// 1 point.
float clamped_art_level(float width, float height, float level);
// A side of a render: points × level rounded half away from zero, at least 1 and at most 4,096 pixels.
std::uint32_t art_pixels(float points, float level);

// The art at exactly width × height pixels; for the dark variant recoloured first.
draw::RgbaImage render_template_art(std::string_view art, const ArtVariant& variant, std::uint32_t width,
                                    std::uint32_t height);

struct NamedArtRender {
  draw::RgbaImage image;
  float width = 0;  // points
  float height = 0;
};
// The named art standing at `size` points (absent: its own size), rendered at `scale` pixels per point
// clamped as clamped_art_level does, dark when the background is darker than the text; none for a
// name not in the table.
std::optional<NamedArtRender> render_named_template_art(std::string_view name, std::optional<onestore::Point> size,
                                                        draw::LinearRgba background, draw::LinearRgba text,
                                                        float scale);

// The named art as picture bytes (JPEG or palette PNG, with the marker), or none for a name not in the
// table.
std::optional<std::vector<std::uint8_t>> encode_template_art(std::string_view name);

// An SVG icon as an n × n RGBA PNG.
std::vector<std::uint8_t> icon_png(std::string_view svg, std::uint32_t n);

// Straight RGBA pixels as an 8-bit RGBA PNG (`draw::encode_rgba_png`). Pictures made here always fit
// the encoder, so its refusal ends the program ("A PNG encodes into memory").
std::vector<std::uint8_t> rgba_png(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba);

}  // namespace canvas
