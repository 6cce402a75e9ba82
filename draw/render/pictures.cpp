#include "draw/render/pictures.hpp"

#include <algorithm>
#include <cmath>

namespace draw {

namespace {

constexpr std::size_t kMaxCachedPictures = 256;

std::uint64_t byte_count(const RgbaImage& picture) { return picture.bytes().size(); }

}  // namespace

bool picture_visible(Rectangle r, std::uint32_t width, std::uint32_t height) {
  return !(r.x0 >= static_cast<float>(width) || r.y0 >= r.y1 || r.x0 >= r.x1 || r.y0 >= static_cast<float>(height) ||
           r.x1 <= 0 || r.y1 <= 0);
}

std::expected<FramePictures, RenderError> settle_picture_budget(std::span<const RenderLayer> layers,
                                                                std::uint32_t width, std::uint32_t height) {
  FramePictures pictures;
  for (const RenderLayer& layer : layers) {
    for (const RenderPrimitive& primitive : layer.primitives) {
      const auto* picture = std::get_if<primitive::Picture>(&primitive);
      if (picture == nullptr) continue;
      const Rectangle r = layer_rect_to_pixels(layer, picture->rect);
      if (!is_finite(r) || r.x1 < r.x0 || r.y1 < r.y0) {
        return std::unexpected(render_error(RenderErrorKind::InvalidPrimitive));
      }
      if (!picture_visible(r, width, height)) continue;
      const std::uint64_t id = picture->picture.identity();
      if (pictures.shown.contains(id) || pictures.left_out.contains(id)) continue;
      const std::uint64_t bytes = byte_count(picture->picture);
      if (pictures.shown.size() < kMaxFramePictures && pictures.shown_bytes + bytes <= kMaxFramePictureBytes) {
        pictures.shown.insert(id);
        pictures.shown_bytes += bytes;
      } else {
        pictures.left_out.insert(id);
      }
    }
  }
  return pictures;
}

void PictureCache::drop_released() {
  std::erase_if(textures, [&](const auto& entry) {
    if (!entry.second.source.expired()) return false;
    bytes -= entry.second.bytes;
    return true;
  });
}

const gpu::BindGroup& PictureCache::bind_group(std::uint64_t identity) const {
  const auto found = textures.find(identity);
  if (found == textures.end()) gpu::validation_error("a picture draw call without its texture");
  return found->second.bind_group;
}

std::expected<void, RenderError> PictureCache::ensure(const GpuResources& gpu, const RgbaImage& picture,
                                                      std::uint32_t max_dimension, const FramePictures& frame) {
  if (textures.contains(picture.identity())) return {};
  if (picture.width() > max_dimension || picture.height() > max_dimension) {
    return std::unexpected(render_error(RenderErrorKind::ImageTooLarge));
  }
  const std::uint64_t needed = byte_count(picture);
  while (textures.size() >= kMaxCachedPictures || bytes + needed > kMaxFramePictureBytes) {
    const auto unused = std::find_if(textures.begin(), textures.end(),
                                     [&](const auto& entry) { return !frame.shown.contains(entry.first); });
    if (unused == textures.end()) return std::unexpected(render_error(RenderErrorKind::ImageBudget));
    bytes -= unused->second.bytes;
    textures.erase(unused);
  }
  textures.emplace(picture.identity(),
                   PictureTexture{create_picture_texture(gpu, picture), std::weak_ptr(picture.pixels()), needed});
  bytes += needed;
  return {};
}

std::expected<void, RenderError> push_placeholder_frame(FrameVertices& frame, const RenderLayer& layer,
                                                        Rectangle rect) {
  // The border and fill of the page's own placeholder for a picture it cannot show.
  static const LinearRgba kBorder = srgb8_to_linear(214, 221, 228);
  static const LinearRgba kFill = srgb8_to_linear(243, 247, 250);
  const auto border = push_quad(frame, layer_rect_to_pixels(layer, rect), frame.white_texel(), kBorder);
  if (!border) return std::unexpected(border.error());
  if (!*border || !(rect.x1 - 1 > rect.x0 + 1 && rect.y1 - 1 > rect.y0 + 1)) return {};
  const Rectangle inset{rect.x0 + 1, rect.y0 + 1, rect.x1 - 1, rect.y1 - 1};
  const auto fill = push_quad(frame, layer_rect_to_pixels(layer, inset), frame.white_texel(), kFill);
  if (!fill) return std::unexpected(fill.error());
  return {};
}

}  // namespace draw
