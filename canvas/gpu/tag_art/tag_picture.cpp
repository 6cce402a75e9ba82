#include "canvas/gpu/tag_art/tag_picture.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "canvas/gpu/page/background/art.hpp"
#include "canvas/gpu/page/background/rasterize.hpp"
#include "draw/picture/resample.hpp"

namespace canvas {
namespace tag_picture_detail {

// A drawing's side rounded up to whole pixels; sides past the 32-bit range are taken at its end, where
// the thumbnail's arithmetic still holds.
std::uint32_t whole_pixels(double side) {
  if (!(side > 0)) return 0;
  constexpr double kMost = std::numeric_limits<std::uint32_t>::max();
  if (!(side < kMost)) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(std::ceil(side));
}

std::optional<std::vector<std::uint8_t>> svg_thumbnail(const SvgPicture& drawing) {
  const draw::PictureSize own{whole_pixels(drawing.size.width), whole_pixels(drawing.size.height)};
  if (own.width == 0 || own.height == 0) return std::nullopt;
  const draw::PictureSize size = tag_thumbnail_size(own);
  auto rgba = rasterize_svg(drawing, size.width, size.height);
  if (!rgba) return std::nullopt;
  bool visible = false;
  for (std::size_t at = 3; at < rgba->size() && !visible; at += 4) visible = (*rgba)[at] != 0;
  if (!visible) return std::nullopt;
  return rgba_png(size.width, size.height, *rgba);
}

std::optional<std::vector<std::uint8_t>> raster_thumbnail(std::span<const std::uint8_t> bytes) {
  auto decoder = draw::open_image_decoder(bytes);
  if (!decoder) return std::nullopt;
  const draw::PictureSize own = decoder->size();
  auto rgba = std::move(*decoder).decode_rgba8();
  if (!rgba) return std::nullopt;
  const draw::PictureSize size = tag_thumbnail_size(own);
  return rgba_png(size.width, size.height, draw::resample_lanczos3(*rgba, own, size));
}

// The thumbnail and whether the bytes were an SVG, which decides how they are stored.
struct Thumbnail {
  std::vector<std::uint8_t> png;
  bool svg = false;
};

std::optional<Thumbnail> thumbnail(std::span<const std::uint8_t> bytes) {
  if (auto drawing = parse_svg_picture(bytes)) {
    auto png = svg_thumbnail(*drawing);
    if (!png) return std::nullopt;
    return Thumbnail{std::move(*png), true};
  }
  auto png = raster_thumbnail(bytes);
  if (!png) return std::nullopt;
  return Thumbnail{std::move(*png), false};
}

}  // namespace tag_picture_detail

draw::PictureSize tag_thumbnail_size(draw::PictureSize own) {
  const std::uint64_t longer = std::max(own.width, own.height);
  if (longer <= kTagThumbnailLimit) return {std::max(own.width, 1u), std::max(own.height, 1u)};
  const auto side = [longer](std::uint32_t length) {
    return static_cast<std::uint32_t>(std::max<std::uint64_t>(std::uint64_t{length} * kTagThumbnailLimit / longer, 1));
  };
  return {side(own.width), side(own.height)};
}

std::optional<std::vector<std::uint8_t>> tag_picture_png(std::span<const std::uint8_t> bytes) {
  auto made = tag_picture_detail::thumbnail(bytes);
  if (!made) return std::nullopt;
  return std::move(made->png);
}

std::optional<StoredTagPicture> import_tag_picture(std::span<const std::uint8_t> bytes) {
  auto made = tag_picture_detail::thumbnail(bytes);
  if (!made) return std::nullopt;
  if (made->svg) return StoredTagPicture{{bytes.begin(), bytes.end()}, "svg"};
  return StoredTagPicture{std::move(made->png), "png"};
}

}  // namespace canvas
