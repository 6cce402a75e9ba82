// What a glyph, icon or path rasterizes to, and the description of one glyph to rasterize. The atlas
// uploads these images; the PDF writer embeds glyph images of fonts without outlines.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace draw {

enum class AtlasContent : std::uint8_t { Mask, Colour, Empty };

// A rasterized image for the atlas. Placement: where its top-left corner lies from the pen position,
// pixels; a glyph's top counts upwards from the baseline, a path's and an icon's downwards.
struct AtlasImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int32_t left = 0;
  std::int32_t top = 0;
  AtlasContent content = AtlasContent::Empty;
  std::vector<std::uint8_t> pixels;  // a coverage byte a pixel for masks, RGBA8 for colour images
};

// Every input of one glyph's rasterization, viewing the run's arrays (the atlas's GlyphKey owns them).
struct GlyphKeyView {
  std::uint64_t font = 0;
  std::uint32_t face_index = 0;
  float pixel_size = 0;
  float skew = 0;
  std::uint16_t glyph = 0;
  std::uint8_t subpixel_x = 0, subpixel_y = 0;
  bool bold = false;
  std::uint8_t luminance_level = 0;
  std::span<const std::int16_t> coordinates;
};

}  // namespace draw
