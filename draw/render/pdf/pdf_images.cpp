// Everything shown as pixels: pictures (JPEG when opaque and of 4,096 pixels or more, else Flate with a
// soft mask when any pixel is not opaque), icons rasterized at eight pixels a unit, and bitmap glyphs.
// One XObject per distinct source and document.
#include <algorithm>
#include <cmath>

#include "draw/picture/encoder.hpp"
#include "draw/render/icon/icon.hpp"
#include "draw/render/pdf/pdf_state.hpp"

namespace draw::pdf {

namespace pdf_images_detail {

std::string image_dictionary(std::uint32_t width, std::uint32_t height, std::string_view colour_space,
                             bool interpolate, std::string_view filter) {
  return "/Type /XObject /Subtype /Image /Filter /" + std::string(filter) + " /Width " + std::to_string(width) +
         " /Height " + std::to_string(height) + " /ColorSpace /" + std::string(colour_space) +
         " /BitsPerComponent 8 /Interpolate " + (interpolate ? "true" : "false");
}

std::vector<std::uint8_t> plane(std::span<const std::uint8_t> pixels, std::size_t first, std::size_t count) {
  std::vector<std::uint8_t> out;
  out.reserve(pixels.size() / 4 * count);
  for (std::size_t at = 0; at + 3 < pixels.size(); at += 4) {
    for (std::size_t c = 0; c < count; ++c) out.push_back(pixels[at + first + c]);
  }
  return out;
}

void remember(PdfWriterState& state, XObjectKey key, std::int32_t number) {
  state.xobjects.emplace_back(std::move(key), number);
}

}  // namespace pdf_images_detail

std::array<std::uint8_t, 4> unpremultiply_srgba8(std::array<std::uint8_t, 4> pixel) {
  const std::uint8_t alpha = pixel[3];
  if (alpha == 0 || alpha == 255) return pixel;
  const float a = static_cast<float>(alpha) / 255.0f;
  for (int c = 0; c < 3; ++c) {
    const float v = std::min(srgb_decode(static_cast<float>(pixel[c]) / 255.0f) / a, 1.0f);
    pixel[c] = round8(srgb_encode(v));
  }
  return pixel;
}

std::optional<std::int32_t> cached_xobject(const PdfWriterState& state, const XObjectKey& key) {
  for (const auto& [cached, number] : state.xobjects) {
    if (cached == key) return number;
  }
  return std::nullopt;
}

std::int32_t pdf_image_xobject(PdfWriterState& state, std::uint32_t width, std::uint32_t height,
                               std::span<const std::uint8_t> pixels, bool interpolate) {
  using namespace pdf_images_detail;
  bool translucent = false;
  for (std::size_t at = 3; at < pixels.size(); at += 4) translucent = translucent || pixels[at] != 255;
  std::string mask;
  if (translucent) {
    const std::int32_t m = state.take_number();
    state.writer.stream(m, image_dictionary(width, height, "DeviceGray", interpolate, "FlateDecode"),
                        deflate6(plane(pixels, 3, 1)));
    mask = " /SMask " + std::to_string(m) + " 0 R";
  }
  const std::int32_t k = state.take_number();
  state.writer.stream(k, image_dictionary(width, height, "DeviceRGB", interpolate, "FlateDecode") + mask,
                      deflate6(plane(pixels, 0, 3)));
  return k;
}

void draw_pdf_xobject(std::string& content, PageResources& resources, std::int32_t number, Rectangle r) {
  if (std::ranges::find(resources.images, number) == resources.images.end()) resources.images.push_back(number);
  content += "q\n";
  operation(content, {r.x1 - r.x0, 0, 0, r.y0 - r.y1, r.x0, r.y1}, "cm");
  content += "/I" + std::to_string(number) + " Do\nQ\n";
}

void write_pdf_picture(PdfWriterState& state, std::string& content, PageResources& resources,
                       const primitive::Picture& picture) {
  using namespace pdf_images_detail;
  const XObjectKey key = PictureImageKey{picture.picture.identity()};
  std::optional<std::int32_t> number = cached_xobject(state, key);
  if (!number) {
    const std::uint32_t width = picture.picture.width(), height = picture.picture.height();
    std::vector<std::uint8_t> pixels(picture.picture.bytes().begin(), picture.picture.bytes().end());
    bool opaque = true;
    for (std::size_t at = 0; at + 3 < pixels.size(); at += 4) {
      const auto straight = unpremultiply_srgba8({pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]});
      std::copy(straight.begin(), straight.end(), pixels.begin() + static_cast<std::ptrdiff_t>(at));
      opaque = opaque && straight[3] == 255;
    }
    if (opaque && width * height >= 4096) {  // u32 product, as the rule is stated
      // Baseline, quality 92; kept as Flate when the encoder refuses (a side of 65,536 or more).
      if (auto jpeg = encode_rgb_jpeg(width, height, plane(pixels, 0, 3), 92)) {
        number = state.take_number();
        state.writer.stream(*number, image_dictionary(width, height, "DeviceRGB", true, "DCTDecode"), *jpeg);
      }
    }
    if (!number) number = pdf_image_xobject(state, width, height, pixels, true);
    remember(state, key, *number);
  }
  draw_pdf_xobject(content, resources, *number, picture.rect);
}

void write_pdf_icon(PdfWriterState& state, std::string& content, PageResources& resources, const primitive::Icon& icon) {
  using namespace pdf_images_detail;
  const auto pixel_size = static_cast<std::uint32_t>(std::clamp(std::ceil(icon.size * 8.0f), 16.0f, 512.0f));
  const LinearRgb colour{icon.colour.r, icon.colour.g, icon.colour.b};
  const auto or_black = [](const std::optional<LinearRgb>& c) { return std::optional(c.value_or(LinearRgb{})); };
  IconImageKey icon_key{.palette = {or_black(icon.palette.accent), or_black(icon.palette.highlight),
                                    or_black(icon.palette.badge)},
                        .layers = icon.layers,
                        .size = pixel_size,
                        .colour = colour};
  const XObjectKey key = std::move(icon_key);
  std::optional<std::int32_t> number = cached_xobject(state, key);
  if (!number) {
    const std::vector<std::string_view> layers(icon.layers.begin(), icon.layers.end());
    const IconImage image = parse_icon_svg(layers, pixel_size, colour, icon.palette);
    number = pdf_image_xobject(state, image.width, image.height, image.pixels, false);
    remember(state, key, *number);
  }
  content += "q\n";
  if (icon.colour.a < 1) set_pdf_opacity(state, content, resources, false, icon.colour.a);
  draw_pdf_xobject(content, resources, *number,
                   {icon.position.x, icon.position.y, icon.position.x + icon.size, icon.position.y + icon.size});
  content += "Q\n";
}

}  // namespace draw::pdf
