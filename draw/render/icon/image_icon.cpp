#include <algorithm>

#include "draw/picture/base64.hpp"
#include "draw/picture/decoder.hpp"
#include "draw/render/icon/icon.hpp"
#include "draw/render/icon/icon_paint.hpp"

namespace draw {

std::optional<std::string> image_to_icon_svg(std::span<const std::uint8_t> encoded) {
  auto size = image_dimensions(encoded);
  if (!size) return std::nullopt;
  const auto w = static_cast<float>(size->width), h = static_cast<float>(size->height);
  const float fit = 16.0f / std::max(w, h);
  const float width = fit * w, height = fit * h;
  const float x = (16.0f - width) / 2.0f, y = (16.0f - height) / 2.0f;
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\"><image x=\"" + icon::shortest_decimal(x) +
         "\" y=\"" + icon::shortest_decimal(y) + "\" width=\"" + icon::shortest_decimal(width) + "\" height=\"" +
         icon::shortest_decimal(height) + "\" href=\"data:image/png;base64," + base64_encode(encoded) + "\"/></svg>";
}

}  // namespace draw
