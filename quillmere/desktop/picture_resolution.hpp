// A picture's resolution as its own bytes state it, so that a dropped or inserted picture keeps the size
// it was made for.
//
// PNG: the "pHYs" chunk before the first "IDAT": pixels per unit on x and y (4 bytes each, big-endian)
// and a unit byte, 1 for the metre (0 states only the aspect ratio and counts as nothing).
// JPEG: the JFIF segment (APP0, "JFIF\0": version, units — 1 inch, 2 centimetre, 0 aspect only —, x and
// y density, 2 bytes each, big-endian), else the Exif segment (APP1, "Exif\0\0", a TIFF header and the
// first image directory's XResolution and YResolution rationals with their ResolutionUnit: 2 inch, the
// default, 3 centimetre). Reading stops at the first scan; a JFIF segment without a unit or with a zero
// density passes, and a segment length that is broken leaves 96 even after an Exif statement.
// Everything else, and values that are zero or beyond 100,000 dots per inch, is 96 on both axes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace quillmere {

struct PictureResolution {
  double x = 96;
  double y = 96;
  friend bool operator==(const PictureResolution&, const PictureResolution&) = default;
};

[[nodiscard]] PictureResolution picture_resolution(std::span<const std::uint8_t> bytes);

// A picture's size on the page, in points.
struct PictureSize {
  float width = 0;
  float height = 0;
  friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

// The size a picture of `width` × `height` pixels is made for: each side's pixels at the resolution its
// bytes state (96 per inch when they state none), 72 points to the inch.
[[nodiscard]] PictureSize natural_picture_size(std::span<const std::uint8_t> bytes, std::uint32_t width,
                                               std::uint32_t height);

// The width and height a pasted picture's HTML asks for, in CSS pixels (96 to the inch); each present
// only when given and above zero.
struct RequestedSize {
  std::optional<float> width;
  std::optional<float> height;
  friend bool operator==(const RequestedSize&, const RequestedSize&) = default;
};

// A requested side is held to this many CSS pixels, so that one written "infinity" stays on the page.
inline constexpr float kLargestRequestedSide = 100000;

// A pasted picture's size: both sides asked for taken as given, one alone with the other in the
// picture's proportions, neither its natural size. None when the bytes are no picture whose size can be
// read.
[[nodiscard]] std::optional<PictureSize> pasted_picture_size(std::span<const std::uint8_t> bytes,
                                                             const RequestedSize& requested);

}  // namespace quillmere
