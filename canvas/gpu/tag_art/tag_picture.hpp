// A note tag's own picture, chosen by the user: how the chosen file is kept and the small PNG its icon
// is built from. An SVG is kept as it is and stays sharp at every size; any other picture is kept as
// a PNG thumbnail of at most 128 pixels on its longer side, so a photograph chosen as tag art is stored
// and drawn small.
//
// SVG goes through the template art's rasterizer (parsed from memory with no base file, so a picture
// never makes the program read another file); raster pictures through the renderer's decoders, the
// format guessed from the bytes, shrunk with the Lanczos-3 filter. Files that are neither, and drawings
// that show nothing, are refused; the reasons are dropped, and the caller says that the file was not
// usable. Pure functions of the bytes; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "draw/picture/decoder.hpp"

namespace canvas {

inline constexpr std::uint32_t kTagThumbnailLimit = 128;  // pixels on the longer side

// What to store for a chosen picture: its bytes and the extension of the stored file.
struct StoredTagPicture {
  std::vector<std::uint8_t> bytes;
  std::string extension;  // "svg" or "png"
  friend bool operator==(const StoredTagPicture&, const StoredTagPicture&) = default;
};

// A picture's own size scaled so that its longer side is at most 128, each side at least 1:
// ⌊side × 128 / longer⌋ in integer arithmetic when the longer side is above 128.
draw::PictureSize tag_thumbnail_size(draw::PictureSize own);

// An 8-bit RGBA PNG of at most 128 × 128 pixels of an SVG or raster picture, or nothing for a file
// that is neither, an SVG whose size rounds to no pixels, and an SVG that draws nothing visible.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> tag_picture_png(std::span<const std::uint8_t> bytes);

// An SVG stored unchanged as "svg", any other picture as its thumbnail, "png"; nothing when
// `tag_picture_png` refuses the file.
[[nodiscard]] std::optional<StoredTagPicture> import_tag_picture(std::span<const std::uint8_t> bytes);

}  // namespace canvas
