// Stand-ins until template art is recognised, rendered and written.
#include "canvas/gpu/page/background/art.hpp"

namespace canvas {

std::optional<TemplateArtEntry> recognise_template_art(const onestore::Image&) { return std::nullopt; }

draw::RgbaImage render_template_art(std::string_view, const ArtVariant&, std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> bytes(std::size_t{4} * width * height, 0);
  return *draw::rgba_image_buffer(width, height, std::move(bytes));
}

std::optional<NamedArtRender> render_named_template_art(std::string_view, std::optional<onestore::Point>,
                                                        draw::LinearRgba, draw::LinearRgba, float) {
  return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> encode_template_art(std::string_view) { return std::nullopt; }

std::vector<std::uint8_t> icon_png(std::string_view, std::uint32_t) { return {}; }

}  // namespace canvas
