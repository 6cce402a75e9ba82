#include "draw/render/path_raster.hpp"

#include <algorithm>
#include <cmath>

#include "draw/render/icon/coverage.hpp"

namespace draw {

namespace path_raster_detail {

// Anti-aliasing reaches half a pixel past the outline; one whole pixel keeps every partial one.
constexpr double kEdgeMargin = 1.0;

double phase(std::uint8_t subpixel) { return static_cast<double>(subpixel) / 4.0; }

void box_pass(std::vector<float>& values, std::vector<float>& scratch, std::size_t width, std::size_t height,
              std::size_t radius, bool horizontal) {
  const std::size_t length = horizontal ? width : height, lines = horizontal ? height : width;
  const std::size_t step = horizontal ? 1 : width, line_step = horizontal ? width : 1;
  const float window = static_cast<float>(2 * radius + 1);
  for (std::size_t line = 0; line < lines; ++line) {
    const std::size_t base = line * line_step;
    // A running sum over the window, samples beyond the ends counting 0.
    float sum = 0;
    for (std::size_t i = 0; i < std::min(radius, length); ++i) sum += values[base + i * step];
    for (std::size_t i = 0; i < length; ++i) {
      if (i + radius < length) sum += values[base + (i + radius) * step];
      if (i > radius) sum -= values[base + (i - radius - 1) * step];
      scratch[base + i * step] = sum / window;
    }
  }
  values.swap(scratch);
}

}  // namespace path_raster_detail

std::uint32_t glow_radius(float width, float scale) {
  return std::max<std::uint32_t>(static_cast<std::uint32_t>(std::ceil(width * scale / 2.0f)), 1);
}

std::optional<PathBox> path_box(const PathKeyView& key) {
  using namespace path_raster_detail;
  const auto bounds = icon::path_bounds(icon::path_data_prefix(key.data));
  if (!bounds) return std::nullopt;
  const double scale = key.scale;
  double pad = kEdgeMargin;
  if (key.kind == PathKind::Stroke) pad += static_cast<double>(key.width) * scale / 2.0;
  const double x0 = std::floor(bounds->x0 * scale + phase(key.subpixel_x) - pad);
  const double y0 = std::floor(bounds->y0 * scale + phase(key.subpixel_y) - pad);
  const double x1 = std::ceil(bounds->x1 * scale + phase(key.subpixel_x) + pad);
  const double y1 = std::ceil(bounds->y1 * scale + phase(key.subpixel_y) + pad);
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return std::nullopt;
  // Beyond any atlas: the caller leaves such a path out before anything is rasterized.
  constexpr double kFar = 1e9;
  auto clamped = [&](double v) { return static_cast<std::int64_t>(std::clamp(v, -kFar, kFar)); };
  PathBox box{clamped(x0), clamped(y0), clamped(x1 - x0), clamped(y1 - y0)};
  if (key.kind == PathKind::Glow) {
    const std::int64_t r = glow_radius(key.width, key.scale);
    box = {box.left - 3 * r, box.top - 3 * r, box.width + 6 * r, box.height + 6 * r};
  }
  return box;
}

AtlasImage rasterize_path(const PathKeyView& key, const PathBox& box) {
  using namespace path_raster_detail;
  const std::int64_t padding = key.kind == PathKind::Glow ? 3 * std::int64_t{glow_radius(key.width, key.scale)} : 0;
  const auto width = static_cast<std::uint32_t>(box.width - 2 * padding);
  const auto height = static_cast<std::uint32_t>(box.height - 2 * padding);
  const icon::CoverageStyle style{.stroke = key.kind == PathKind::Stroke, .even_odd = false, .width = key.width};
  const icon::PathPlacement placement{
      .scale = key.scale,
      .dx = static_cast<float>(phase(key.subpixel_x) - static_cast<double>(box.left + padding)),
      .dy = static_cast<float>(phase(key.subpixel_y) - static_cast<double>(box.top + padding))};
  std::vector<std::uint8_t> mask = icon::placed_path_coverage(key.data, style, placement, width, height);
  if (key.kind == PathKind::Glow) mask = glow_mask(mask, width, height, static_cast<std::uint32_t>(padding / 3));
  if (std::all_of(mask.begin(), mask.end(), [](std::uint8_t c) { return c == 0; })) return AtlasImage{};
  return AtlasImage{.width = static_cast<std::uint32_t>(box.width),
                    .height = static_cast<std::uint32_t>(box.height),
                    .left = static_cast<std::int32_t>(box.left),
                    .top = static_cast<std::int32_t>(box.top),
                    .content = AtlasContent::Mask,
                    .pixels = std::move(mask)};
}

std::vector<std::uint8_t> glow_mask(const std::vector<std::uint8_t>& mask, std::uint32_t width, std::uint32_t height,
                                    std::uint32_t radius) {
  using namespace path_raster_detail;
  const std::size_t pad = 3 * std::size_t{radius};
  const std::size_t w = width + 2 * pad, h = height + 2 * pad;
  std::vector<float> values(w * h), scratch(w * h);
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) values[(y + pad) * w + x + pad] = mask[y * width + x];
  }
  for (int pass = 0; pass < 3; ++pass) {
    box_pass(values, scratch, w, h, radius, true);
    box_pass(values, scratch, w, h, radius, false);
  }
  std::vector<std::uint8_t> out(w * h);
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<std::uint8_t>(std::clamp(std::round(values[i]), 0.0f, 255.0f));
  }
  return out;
}

}  // namespace draw
