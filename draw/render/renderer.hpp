// The renderer: its GPU objects, the atlas shelf and cache, the font faces, the picture textures and
// the frame being built. It lives as long as the window's GPU device and is used from the event
// loop's thread alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "draw/model/frame.hpp"
#include "draw/render/atlas.hpp"
#include "draw/font/glyph_raster.hpp"
#include "draw/render/gpu/resources.hpp"
#include "draw/render/pictures.hpp"
#include "draw/render/quad.hpp"

namespace draw {

// The scissor of a frame's draw calls in target pixels.
struct Scissor {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const Scissor&, const Scissor&) = default;
};

// Cleared at the start of every attempt to build a frame; the storage stays.
struct FrameState {
  FrameVertices vertices;
  std::vector<DrawCall> draw_list;  // the main pass, in drawing order
  std::vector<std::vector<DrawCall>> offscreen_groups;  // drawn into textures of their own first
  std::size_t group_start = 0;  // no draw call below this index is extended
  // Glyphs drawn scaled down and tiles left out because even the largest atlas cannot hold them.
  std::unordered_set<AtlasKey, AtlasKeyHash> oversized;
};

struct Renderer {
  GpuResources gpu;
  AtlasShelf shelf;
  AtlasCache atlas_cache;
  FontFaces fonts;
  PictureCache pictures;
  FrameState frame;
};

// Every GPU object of the renderer, the atlas with its white texel, empty caches.
Renderer create_renderer(const gpu::Device& device, const gpu::Queue& queue, gpu::TextureFormat target_format);

// Empties the atlas: its cache (and the font faces its glyphs came from) dropped, its white texel
// written again and the shelf back at its start. The application
// calls it when the render scale changes; a frame calls it when the atlas overflows.
void reset_atlas(Renderer& renderer);

}  // namespace draw
