// Page template art: every art entry of a template design becomes one background picture of the page,
// with a fresh identity, the art's place and size, and the art re-encoded as picture bytes by the
// canvas's built-in pictures (handed in, so a test can give its own).
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "onestore/onestore.hpp"

namespace canvas {

struct TemplateArt {
  std::string name;
  float x = 0;  // points; art may start off the page
  float y = 0;
  std::optional<onestore::Point> size;  // width, height; absent: the art's natural size
};

struct TemplateDesign {
  std::string name;
  std::vector<TemplateArt> art;
};

// The built-in picture of that name re-encoded, or none when there is no such picture.
using TemplateArtEncoder = std::function<std::optional<std::vector<std::uint8_t>>(std::string_view name)>;

// The background picture of one art entry; the identity failure when the random source fails. Art a
// design names that the encoder does not know is a broken invariant.
[[nodiscard]] std::expected<onestore::Image, onestore::PageModelError> make_template_art_image(
    const TemplateArt& art, const TemplateArtEncoder& encode);

// The pictures of a design's art in stored order, or the first failure.
[[nodiscard]] std::expected<std::vector<onestore::Image>, onestore::PageModelError> template_art_images(
    const TemplateDesign& design, const TemplateArtEncoder& encode);

}  // namespace canvas
