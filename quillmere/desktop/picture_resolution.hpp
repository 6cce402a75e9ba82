// A picture's resolution as its own bytes state it, so that a dropped or inserted picture keeps the size
// it was made for.
//
// PNG: the "pHYs" chunk before the first "IDAT": pixels per unit on x and y (4 bytes each, big-endian)
// and a unit byte, 1 for the metre (0 states only the aspect ratio and counts as nothing).
// JPEG: the JFIF segment (APP0, "JFIF\0": version, units — 1 inch, 2 centimetre, 0 aspect only —, x and
// y density, 2 bytes each, big-endian), else the Exif segment (APP1, "Exif\0\0", a TIFF header and the
// first image directory's XResolution and YResolution rationals with their ResolutionUnit: 2 inch, the
// default, 3 centimetre). Reading stops at the first scan.
// Everything else, and values that are zero or beyond 100,000 dots per inch, is 96 on both axes.
#pragma once

#include <cstdint>
#include <span>

namespace quillmere {

struct PictureResolution {
  double x = 96;
  double y = 96;
  friend bool operator==(const PictureResolution&, const PictureResolution&) = default;
};

[[nodiscard]] PictureResolution picture_resolution(std::span<const std::uint8_t> bytes);

}  // namespace quillmere
