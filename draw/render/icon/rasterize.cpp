// parse_icon_svg: layers drawn into an accumulation buffer of premultiplied linear RGBA floats, each
// paint entry (a path's fill, then its stroke) through a coverage mask of its own and source-over
// compositing, and the buffer encoded to straight sRGB bytes at the end.
#include <algorithm>
#include <cmath>
#include <string>

#include "draw/picture/base64.hpp"
#include "draw/picture/decoder.hpp"
#include "draw/picture/resample.hpp"
#include "draw/render/icon/class_shift.hpp"
#include "draw/render/icon/coverage.hpp"
#include "draw/render/icon/icon.hpp"
#include "draw/render/icon/icon_document.hpp"
#include "draw/render/icon/icon_paint.hpp"

namespace draw {

namespace icon {
namespace {

constexpr std::string_view kPngDataUrl = "data:image/png;base64,";

struct Accumulation {
  std::uint32_t size = 0;
  std::vector<float> pixels;  // premultiplied linear R, G, B, A

  void over(std::size_t pixel, float r, float g, float b, float alpha) {
    float* p = pixels.data() + pixel * 4;
    p[0] = r * alpha + p[0] * (1.0f - alpha);
    p[1] = g * alpha + p[1] * (1.0f - alpha);
    p[2] = b * alpha + p[2] * (1.0f - alpha);
    p[3] = alpha + p[3] * (1.0f - alpha);
  }
};

float required_number(const IconElement& element, std::string_view name) {
  const std::string* value = element.attribute(name);
  if (value == nullptr) icon_data_broken("icon " + element.name + " without " + std::string(name));
  return parse_icon_number(*value);
}

float number_or(const IconElement& element, std::string_view name, float fallback) {
  const std::string* value = element.attribute(name);
  return value != nullptr ? parse_icon_number(*value) : fallback;
}

std::string_view text_or(const IconElement& element, std::string_view name, std::string_view fallback) {
  const std::string* value = element.attribute(name);
  return value != nullptr ? std::string_view(*value) : fallback;
}

// round(v) with halves away from zero, clamped to 0..size.
std::int64_t pixel_edge(float v, std::uint32_t size) {
  const float rounded = std::round(v);
  if (!(rounded > 0.0f)) return 0;
  return rounded >= static_cast<float>(size) ? size : static_cast<std::int64_t>(rounded);
}

struct EmbeddedPicture {
  PictureSize size;
  std::vector<std::uint8_t> pixels;  // straight RGBA8
};

// An image whose href or PNG cannot be read is skipped, the one exception to the format's rules.
std::optional<EmbeddedPicture> embedded_png(const IconElement& element) {
  const std::string* href = element.attribute("href");
  if (href == nullptr || !href->starts_with(kPngDataUrl)) return std::nullopt;
  auto bytes = base64_decode(std::string_view(*href).substr(kPngDataUrl.size()));
  if (!bytes) return std::nullopt;
  auto decoder = open_image_decoder(*bytes);
  if (!decoder || decoder->format() != ImageFormat::Png) return std::nullopt;
  const PictureSize size = decoder->size();
  auto pixels = std::move(*decoder).decode_rgba8();
  if (!pixels) return std::nullopt;
  return EmbeddedPicture{size, std::move(*pixels)};
}

void draw_image(Accumulation& buffer, const IconElement& element, float scale) {
  const float x = required_number(element, "x"), y = required_number(element, "y");
  const float width = required_number(element, "width"), height = required_number(element, "height");
  const std::int64_t left = pixel_edge(x * scale, buffer.size), top = pixel_edge(y * scale, buffer.size);
  const std::int64_t right = pixel_edge(x * scale + width * scale, buffer.size);
  const std::int64_t bottom = pixel_edge(y * scale + height * scale, buffer.size);
  auto picture = embedded_png(element);
  if (!picture || right <= left || bottom <= top) return;
  const PictureSize to{static_cast<std::uint32_t>(right - left), static_cast<std::uint32_t>(bottom - top)};
  const std::vector<std::uint8_t> pixels = resample_triangle(picture->pixels, picture->size, to);
  for (std::uint32_t row = 0; row < to.height; ++row) {
    for (std::uint32_t column = 0; column < to.width; ++column) {
      const std::uint8_t* p = pixels.data() + (std::size_t{row} * to.width + column) * 4;
      const float alpha = static_cast<float>(p[3]) / 255.0f;
      buffer.over((static_cast<std::size_t>(top) + row) * buffer.size + static_cast<std::size_t>(left) + column,
                  srgb_decode(p[0] / 255.0f), srgb_decode(p[1] / 255.0f), srgb_decode(p[2] / 255.0f), alpha);
    }
  }
}

// Where icon point p falls along the gradient, 0..1 between its stops' offsets.
float gradient_fraction(const LinearGradient& gradient, Point p, const std::optional<Rectangle>& box) {
  if (gradient.units == GradientUnits::BoundingBox) {
    const Rectangle b = box.value_or(Rectangle{});
    const float w = b.x1 - b.x0, h = b.y1 - b.y0;
    p = {w > 0.0f ? (p.x - b.x0) / w : 0.0f, h > 0.0f ? (p.y - b.y0) / h : 0.0f};
  }
  const float dx = gradient.x2 - gradient.x1, dy = gradient.y2 - gradient.y1;
  const float length = dx * dx + dy * dy;
  const float t = length > 0.0f ? ((p.x - gradient.x1) * dx + (p.y - gradient.y1) * dy) / length : 1.0f;
  const float o0 = gradient.first.offset, o1 = gradient.second.offset;
  if (o1 > o0) return std::clamp((t - o0) / (o1 - o0), 0.0f, 1.0f);
  return t >= o0 ? 1.0f : 0.0f;
}

struct PaintEntry {
  std::string_view value;
  float opacity = 1;
  CoverageStyle style;
};

void draw_path(Accumulation& buffer, const IconDocument& document, const IconElement& element,
               const std::vector<ClassShift>& shifts, LinearRgb current_colour) {
  const std::string* d = element.attribute("d");
  if (d == nullptr) icon_data_broken("icon path without d");
  const PaintEntry entries[] = {
      {text_or(element, "fill", "#000000"), number_or(element, "fill-opacity", 1.0f),
       {false, text_or(element, "fill-rule", "") == "evenodd", 1.0f}},
      {text_or(element, "stroke", "none"), number_or(element, "stroke-opacity", 1.0f),
       {true, false, number_or(element, "stroke-width", 1.0f)}},
  };
  const std::string* path_class = element.attribute("class");
  const ClassShift* shift = nullptr;
  for (const ClassShift& candidate : shifts) {
    if (path_class != nullptr && candidate.class_name == *path_class) shift = &candidate;
  }
  std::optional<std::optional<Rectangle>> box;  // measured once, when a bounding-box gradient needs it
  for (const PaintEntry& entry : entries) {
    IconPaint paint = parse_icon_paint(document, entry.value, current_colour);
    if (std::holds_alternative<NoPaint>(paint)) continue;
    if (shift != nullptr && entry.value != "currentColor") {
      if (auto* solid = std::get_if<LinearRgba>(&paint)) *solid = apply_class_shift(*shift, *solid);
      if (auto* gradient = std::get_if<LinearGradient>(&paint)) {
        gradient->first.colour = apply_class_shift(*shift, gradient->first.colour);
        gradient->second.colour = apply_class_shift(*shift, gradient->second.colour);
      }
    }
    const auto* gradient = std::get_if<LinearGradient>(&paint);
    if (gradient != nullptr && gradient->units == GradientUnits::BoundingBox && !box) box = path_bounds(*d);
    const std::vector<std::uint8_t> coverage = path_coverage(*d, entry.style, buffer.size);
    for (std::size_t pixel = 0; pixel < coverage.size(); ++pixel) {
      if (coverage[pixel] == 0) continue;
      LinearRgba colour;
      if (gradient != nullptr) {
        const float units = 16.0f / static_cast<float>(buffer.size);
        const Point p{(static_cast<float>(pixel % buffer.size) + 0.5f) * units,
                      (static_cast<float>(pixel / buffer.size) + 0.5f) * units};
        const float f = gradient_fraction(*gradient, p, box.value_or(std::nullopt));
        const LinearRgba& c0 = gradient->first.colour;
        const LinearRgba& c1 = gradient->second.colour;
        colour = {c0.r + f * (c1.r - c0.r), c0.g + f * (c1.g - c0.g), c0.b + f * (c1.b - c0.b), 1.0f};
      } else {
        colour = std::get<LinearRgba>(paint);
      }
      buffer.over(pixel, colour.r, colour.g, colour.b, entry.opacity * static_cast<float>(coverage[pixel]) / 255.0f);
    }
  }
}

std::vector<std::uint8_t> encode_icon_pixels(const Accumulation& buffer) {
  std::vector<std::uint8_t> out(buffer.pixels.size());
  for (std::size_t at = 0; at < buffer.pixels.size(); at += 4) {
    const float alpha = buffer.pixels[at + 3];
    if (!(alpha > 0.0f)) continue;  // (0, 0, 0, 0)
    for (int c = 0; c < 3; ++c) out[at + c] = round8(srgb_encode(buffer.pixels[at + c] / alpha));
    out[at + 3] = round8(alpha);
  }
  return out;
}

}  // namespace
}  // namespace icon

IconImage parse_icon_svg(std::span<const std::string_view> layers, std::uint32_t size, LinearRgb current_colour,
                         const IconPalette& palette) {
  icon::Accumulation buffer{size, std::vector<float>(std::size_t{size} * size * 4)};
  const float scale = static_cast<float>(size) * 0.0625f;
  for (std::string_view layer : layers) {
    const icon::IconDocument document = icon::parse_icon_document(layer);
    // Only what lies below the root is drawn.
    const auto below_root = std::span(document.elements).subspan(1);
    for (const icon::IconElement& element : below_root) {
      if (element.name == "image") icon::draw_image(buffer, element, scale);
    }
    const std::vector<icon::ClassShift> shifts = icon::class_shifts(document, palette);
    for (const icon::IconElement& element : below_root) {
      if (element.name == "path") icon::draw_path(buffer, document, element, shifts, current_colour);
    }
  }
  return {size, size, icon::encode_icon_pixels(buffer)};
}

}  // namespace draw
