#include "canvas/template/template_art.hpp"

namespace canvas {

std::expected<onestore::Image, onestore::PageModelError> make_template_art_image(const TemplateArt& art,
                                                                                  const TemplateArtEncoder& encode) {
  std::optional<std::vector<std::uint8_t>> bytes = encode(art.name);
  if (!bytes) onestore::end_on_broken("Every template's art is recreated", art.name.c_str());
  auto id = onestore::new_ex_guid();
  if (!id) return std::unexpected(id.error());
  onestore::Image image;
  image.id = *id;
  image.layout.x = art.x;
  image.layout.y = art.y;
  if (art.size) {
    image.layout.max_width = art.size->first;
    image.layout.max_height = art.size->second;
    image.layout.width_set_by_user = true;
  }
  image.size = art.size;
  image.bytes = onestore::SharedBytes(std::move(*bytes));
  image.background = true;
  return image;
}

std::expected<std::vector<onestore::Image>, onestore::PageModelError> template_art_images(
    const TemplateDesign& design, const TemplateArtEncoder& encode) {
  std::vector<onestore::Image> out;
  out.reserve(design.art.size());
  for (const TemplateArt& art : design.art) {
    auto image = make_template_art_image(art, encode);
    if (!image) return std::unexpected(image.error());
    out.push_back(std::move(*image));
  }
  return out;
}

}  // namespace canvas
