#include "draw/render/renderer.hpp"

namespace draw {

Renderer create_renderer(const gpu::Device& device, const gpu::Queue& queue, gpu::TextureFormat target_format) {
  Renderer renderer{.gpu = create_draw_pipeline(device, queue, target_format),
                    .shelf = {},
                    .atlas_cache = {},
                    .fonts = {},
                    .pictures = {},
                    .frame = {}};
  reset_atlas(renderer);
  return renderer;
}

void reset_atlas(Renderer& renderer) {
  clear_atlas_cache(renderer.atlas_cache);
  renderer.fonts.clear();
  write_white_texel(renderer.gpu);
  renderer.shelf = AtlasShelf{};
}

}  // namespace draw
