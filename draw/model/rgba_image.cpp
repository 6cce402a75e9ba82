#include "draw/model/rgba_image.hpp"

#include <atomic>
#include <cstdint>

#include "draw/model/colour.hpp"

namespace draw {

namespace {
std::atomic<std::uint64_t> next_image_identity{0};
}

std::expected<RgbaImage, RenderError> rgba_image_buffer(std::uint32_t width, std::uint32_t height,
                                                        std::vector<std::uint8_t>&& bytes) {
  std::vector<std::uint8_t> owned = std::move(bytes);  // released on every return below but the last
  // Two u32 factors always fit in 64 bits; the factor 4 may not.
  const std::uint64_t pixels = static_cast<std::uint64_t>(width) * height;
  if (pixels > UINT64_MAX / 4) return std::unexpected(render_error(RenderErrorKind::InvalidImage));
  const std::uint64_t count = pixels * 4;
  if (width == 0 || height == 0) return std::unexpected(render_error(RenderErrorKind::InvalidImage));
  if (owned.size() != count) {
    return std::unexpected(render_error(RenderErrorKind::InvalidImage));
  }
  if (count > kMaxImageBytes) return std::unexpected(render_error(RenderErrorKind::ImageBudget));
  owned.shrink_to_fit();
  auto block = std::make_shared<const PixelBlock>(std::move(owned));
  return RgbaImage(std::move(block), next_image_identity.fetch_add(1, std::memory_order_relaxed), width, height);
}

std::expected<RgbaImage, RenderError> premultiplied_image(std::uint32_t width, std::uint32_t height,
                                                          std::vector<std::uint8_t>&& bytes) {
  premultiply_srgba8(bytes);
  return rgba_image_buffer(width, height, std::move(bytes));
}

}  // namespace draw
