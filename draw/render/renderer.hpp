// The renderer: its GPU objects, the atlas shelf, the picture textures and the frame being built. It
// lives as long as the window's GPU device and is used from the event loop's thread alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "draw/model/frame.hpp"
#include "draw/render/gpu/resources.hpp"
#include "draw/render/pictures.hpp"
#include "draw/render/quad.hpp"

namespace draw {

// Where the next atlas tile goes: shelves of rows filled left to right. After a reset the white texel
// holds (0, 0), so the first tile starts at x = 1.
struct AtlasShelf {
  std::uint32_t cursor_x = 1;
  std::uint32_t row_top = 0;
  std::uint32_t row_height = 1;
  friend bool operator==(const AtlasShelf&, const AtlasShelf&) = default;
};

// Cleared at the start of every attempt to build a frame; the storage stays.
struct FrameState {
  FrameVertices vertices;
  std::vector<DrawCall> draw_list;  // the main pass, in drawing order
  std::vector<std::vector<DrawCall>> offscreen_groups;  // drawn into textures of their own first
  std::size_t group_start = 0;  // no draw call below this index is extended
};

struct Renderer {
  GpuResources gpu;
  AtlasShelf shelf;
  PictureCache pictures;
  FrameState frame;
};

// Every GPU object of the renderer, the atlas with its white texel, empty caches.
Renderer create_renderer(const gpu::Device& device, const gpu::Queue& queue, gpu::TextureFormat target_format);

// Empties the atlas: its white texel written again and the shelf back at its start. The application
// calls it when the render scale changes; a frame calls it when the atlas overflows.
void reset_atlas(Renderer& renderer);

}  // namespace draw
