// Rendering template art into renderer images, and writing it as picture bytes that carry its marker:
// JPEG with a comment segment right after the JFIF segment, or a palette PNG with a "tEXt" chunk.
#include "canvas/gpu/page/background/art.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "canvas/gpu/page/background/art_table.hpp"
#include "canvas/gpu/page/background/neuquant.hpp"
#include "canvas/gpu/page/background/rasterize.hpp"
#include "canvas/gpu/page/background/recolour.hpp"
#include "draw/picture/encoder.hpp"

namespace canvas {
namespace art_detail {

constexpr int kJpegQuality = 90;
constexpr int kNeuQuantSampling = 10;

// The art's own size in whole pixels, rounded half away from zero.
std::pair<std::uint32_t, std::uint32_t> own_pixels(std::string_view svg) {
  const ArtPixelSize own = art_pixel_size(svg);
  return {static_cast<std::uint32_t>(std::round(own.width)), static_cast<std::uint32_t>(std::round(own.height))};
}

// Straight RGBA over white, three bytes a pixel.
std::vector<std::uint8_t> flattened_on_white(std::span<const std::uint8_t> rgba) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(rgba.size() / 4 * 3);
  for (std::size_t at = 0; at + 4 <= rgba.size(); at += 4) {
    const std::uint32_t alpha = rgba[at + 3];
    for (std::size_t c = 0; c < 3; ++c) {
      rgb.push_back(static_cast<std::uint8_t>((rgba[at + c] * alpha + (255 - alpha) * 255 + 127) / 255));
    }
  }
  return rgb;
}

// The JPEG with the comment segment FF FE, length, text put right after its JFIF segment.
std::vector<std::uint8_t> with_comment(std::vector<std::uint8_t> jpeg, std::string_view text) {
  if (text.size() >= 65534) onestore::end_on_broken("A short comment", "the art's comment does not fit a segment");
  if (jpeg.size() < 6) onestore::end_on_broken("A JPEG starts with its JFIF header", "the encoder wrote too little");
  const std::size_t after_jfif = 4 + (std::size_t{jpeg[4]} << 8 | jpeg[5]);
  if (after_jfif > jpeg.size()) {
    onestore::end_on_broken("A JPEG starts with its JFIF header", "the first segment runs past the end");
  }
  const std::size_t length = text.size() + 2;
  std::vector<std::uint8_t> segment{0xFF, 0xFE, static_cast<std::uint8_t>(length >> 8),
                                    static_cast<std::uint8_t>(length & 0xFF)};
  segment.insert(segment.end(), text.begin(), text.end());
  jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(after_jfif), segment.begin(), segment.end());
  return jpeg;
}

[[noreturn]] void png_failed() { onestore::end_on_broken("A PNG encodes into memory", "libpng refused the picture"); }

}  // namespace art_detail

float clamped_art_level(float width, float height, float level) {
  const float w = std::max(width, 1.0f), h = std::max(height, 1.0f);
  return std::min({level, std::sqrt(kArtMaxBytes / (4.0f * w * h)), static_cast<float>(kArtMaxSide) / std::max(w, h)});
}

std::uint32_t art_pixels(float points, float level) {
  const float pixels = std::round(points * level);
  if (!(pixels >= 1.0f)) return 1;  // also NaN
  return pixels >= static_cast<float>(kArtMaxSide) ? kArtMaxSide : static_cast<std::uint32_t>(pixels);
}

draw::RgbaImage render_template_art(std::string_view art, const ArtVariant& variant, std::uint32_t width,
                                    std::uint32_t height) {
  std::vector<std::uint8_t> rgba =
      variant.kind == ArtVariant::Kind::Dark
          ? rasterize_art(recolour_art(art, variant.background, variant.text), width, height)
          : rasterize_art(art, width, height);
  auto image = draw::premultiplied_image(width, height, std::move(rgba));
  if (!image) {
    onestore::end_on_broken("Art is within the image budget",
                            (std::to_string(width) + " x " + std::to_string(height) + " pixels").c_str());
  }
  return std::move(*image);
}

std::optional<NamedArtRender> render_named_template_art(std::string_view name, std::optional<onestore::Point> size,
                                                        draw::LinearRgba background, draw::LinearRgba text,
                                                        float scale) {
  const TemplateArtSource* source = find_template_art(name);
  if (source == nullptr) return std::nullopt;
  const auto [width, height] = size ? *size : art_point_size(source->art);
  // Clamped as the view's own renders are, so a large scale gives a smaller render, not an end.
  const float level = clamped_art_level(width, height, scale);
  const bool dark = draw::linear_srgb_to_oklab(background.r, background.g, background.b).l <
                    draw::linear_srgb_to_oklab(text.r, text.g, text.b).l;
  const ArtVariant variant{dark ? ArtVariant::Kind::Dark : ArtVariant::Kind::Light, background, text};
  return NamedArtRender{
      render_template_art(source->art, variant, art_pixels(width, level), art_pixels(height, level)), width, height};
}

std::optional<std::vector<std::uint8_t>> encode_template_art(std::string_view name) {
  using namespace art_detail;
  const TemplateArtSource* source = find_template_art(name);
  if (source == nullptr) return std::nullopt;
  const auto [width, height] = own_pixels(source->art);
  const std::vector<std::uint8_t> rgb = flattened_on_white(rasterize_art(source->art, width, height));
  if (source->jpeg) {
    const std::string comment = std::string(kTemplateArtMarker) + " " + std::string(source->name);
    auto jpeg = draw::encode_rgb_jpeg(width, height, rgb, kJpegQuality);
    if (!jpeg) onestore::end_on_broken("A JPEG starts with its JFIF header", "libjpeg refused the picture");
    return with_comment(std::move(*jpeg), comment);
  }
  const QuantizedPicture quantized = neuquant(rgb, kNeuQuantSampling);
  auto png = draw::encode_palette_png(width, height, quantized.palette, quantized.indices,
                                      draw::PngText{kTemplateArtMarker, source->name});
  if (!png) png_failed();
  return std::move(*png);
}

std::vector<std::uint8_t> icon_png(std::string_view svg, std::uint32_t n) {
  return rgba_png(n, n, rasterize_art(svg, n, n));
}

std::vector<std::uint8_t> rgba_png(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba) {
  auto png = draw::encode_rgba_png(width, height, rgba);
  if (!png) art_detail::png_failed();
  return std::move(*png);
}

}  // namespace canvas
