#include "draw/render/renderer.hpp"

namespace draw {

Renderer create_renderer(const gpu::Device& device, const gpu::Queue& queue, gpu::TextureFormat target_format) {
  Renderer renderer{.gpu = create_draw_pipeline(device, queue, target_format), .shelf = {}, .pictures = {}, .frame = {}};
  reset_atlas(renderer);
  return renderer;
}

void reset_atlas(Renderer& renderer) {
  write_white_texel(renderer.gpu);
  renderer.shelf = AtlasShelf{};
}

}  // namespace draw
