// A picture's stated resolution; see the header for the layouts read.
#include "quillmere/desktop/picture_resolution.hpp"

#include <algorithm>
#include <cstring>
#include <optional>

#include "draw/draw.hpp"

namespace quillmere {
namespace picture_resolution_detail {

using Bytes = std::span<const std::uint8_t>;

std::uint32_t big32(Bytes b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}
std::uint16_t big16(Bytes b, std::size_t at) { return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]); }

bool starts_with(Bytes b, std::size_t at, const char* text, std::size_t length) {
  return at + length <= b.size() && std::memcmp(b.data() + at, text, length) == 0;
}

// Both axes in dots per inch, when both are usable.
std::optional<PictureResolution> usable(double x, double y) {
  auto fits = [](double v) { return v > 0 && v <= 100000; };
  if (!fits(x) || !fits(y)) return std::nullopt;
  return PictureResolution{x, y};
}

std::optional<PictureResolution> png_resolution(Bytes b) {
  std::size_t at = 8;
  while (at + 12 <= b.size()) {
    const std::uint32_t length = big32(b, at);
    if (starts_with(b, at + 4, "IDAT", 4)) break;
    if (starts_with(b, at + 4, "pHYs", 4)) {
      if (length != 9 || at + 8 + 9 > b.size()) return std::nullopt;
      if (b[at + 16] != 1) return std::nullopt;
      constexpr double kInchesPerMetre = 0.0254;
      return usable(big32(b, at + 8) * kInchesPerMetre, big32(b, at + 12) * kInchesPerMetre);
    }
    if (length > b.size() - at - 12) break;
    at += 12 + std::size_t{length};
  }
  return std::nullopt;
}

// The first image directory's resolution in a TIFF structure (the Exif segment's body).
std::optional<PictureResolution> tiff_resolution(Bytes t) {
  if (t.size() < 8) return std::nullopt;
  const bool little = t[0] == 'I' && t[1] == 'I';
  if (!little && !(t[0] == 'M' && t[1] == 'M')) return std::nullopt;
  auto u16 = [&](std::size_t at) -> std::optional<std::uint32_t> {
    if (at + 2 > t.size()) return std::nullopt;
    return little ? std::uint32_t(t[at] | (t[at + 1] << 8)) : std::uint32_t(big16(t, at));
  };
  auto u32 = [&](std::size_t at) -> std::optional<std::uint32_t> {
    if (at + 4 > t.size()) return std::nullopt;
    return little ? (std::uint32_t{t[at]} | (std::uint32_t{t[at + 1]} << 8) | (std::uint32_t{t[at + 2]} << 16) |
                     (std::uint32_t{t[at + 3]} << 24))
                  : big32(t, at);
  };
  auto rational = [&](std::size_t at) -> std::optional<double> {
    const auto offset = u32(at);
    if (!offset) return std::nullopt;
    const auto numerator = u32(*offset);
    const auto denominator = u32(std::size_t{*offset} + 4);
    if (!numerator || !denominator || *denominator == 0) return std::nullopt;
    return static_cast<double>(*numerator) / *denominator;
  };
  const auto directory = u32(4);
  if (!directory) return std::nullopt;
  const auto count = u16(*directory);
  if (!count) return std::nullopt;
  std::optional<double> x, y;
  std::uint32_t unit = 2;
  for (std::uint32_t i = 0; i < *count; ++i) {
    const std::size_t entry = std::size_t{*directory} + 2 + 12 * std::size_t{i};
    const auto tag = u16(entry);
    if (!tag) return std::nullopt;
    if (*tag == 0x011A) x = rational(entry + 8);
    if (*tag == 0x011B) y = rational(entry + 8);
    if (*tag == 0x0128) unit = u16(entry + 8).value_or(2);
  }
  if (!x || !y) return std::nullopt;
  if (unit == 3) return usable(*x * 2.54, *y * 2.54);
  if (unit != 2) return std::nullopt;
  return usable(*x, *y);
}

std::optional<PictureResolution> jpeg_resolution(Bytes b) {
  std::optional<PictureResolution> exif;
  std::size_t at = 2;
  while (at + 4 <= b.size() && b[at] == 0xFF) {
    const std::uint8_t marker = b[at + 1];
    if (marker == 0xDA || marker == 0xD9) break;  // the scan, or the end
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    const std::size_t length = big16(b, at + 2);
    // A broken segment length leaves nothing trustworthy, not even an Exif statement read before it.
    if (length < 2 || at + 2 + length > b.size()) return std::nullopt;
    const Bytes body = b.subspan(at + 4, length - 2);
    if (marker == 0xE0 && starts_with(body, 0, "JFIF\0", 5) && body.size() >= 12) {
      const std::uint8_t units = body[7];
      const double x = big16(body, 8), y = big16(body, 10);
      // Only a segment with a unit and both densities decides; another passes without effect.
      if ((units == 1 || units == 2) && x > 0 && y > 0) {
        const double scale = units == 1 ? 1.0 : 2.54;
        return usable(x * scale, y * scale);
      }
    }
    if (marker == 0xE1 && !exif && starts_with(body, 0, "Exif\0\0", 6)) exif = tiff_resolution(body.subspan(6));
    at += 2 + length;
  }
  return exif;
}

}  // namespace picture_resolution_detail

PictureResolution picture_resolution(std::span<const std::uint8_t> bytes) {
  using namespace picture_resolution_detail;
  std::optional<PictureResolution> found;
  static constexpr std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPng, 8) == 0) found = png_resolution(bytes);
  if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) found = jpeg_resolution(bytes);
  return found.value_or(PictureResolution{});
}

PictureSize natural_picture_size(std::span<const std::uint8_t> bytes, std::uint32_t width, std::uint32_t height) {
  const PictureResolution resolution = picture_resolution(bytes);
  return PictureSize{static_cast<float>(width * 72.0 / resolution.x), static_cast<float>(height * 72.0 / resolution.y)};
}

std::optional<PictureSize> pasted_picture_size(std::span<const std::uint8_t> bytes, const RequestedSize& requested) {
  const auto pixels = draw::image_dimensions(bytes);
  if (!pixels) return std::nullopt;
  const PictureSize natural = natural_picture_size(bytes, pixels->width, pixels->height);
  // CSS pixels are 1/96 inch, points 1/72.
  constexpr double kPointsPerCssPixel = 0.75;
  const auto side = [](std::optional<float> asked) -> std::optional<double> {
    if (!asked) return std::nullopt;
    return std::min(static_cast<double>(*asked), static_cast<double>(kLargestRequestedSide));
  };
  const std::optional<double> w = side(requested.width), h = side(requested.height);
  const double nw = natural.width, nh = natural.height;
  if (w && h) return PictureSize{static_cast<float>(*w * kPointsPerCssPixel), static_cast<float>(*h * kPointsPerCssPixel)};
  if (w && nw > 0)
    return PictureSize{static_cast<float>(*w * kPointsPerCssPixel), static_cast<float>(*w * nh * kPointsPerCssPixel / nw)};
  if (h && nh > 0)
    return PictureSize{static_cast<float>(*h * nw * kPointsPerCssPixel / nh), static_cast<float>(*h * kPointsPerCssPixel)};
  return natural;
}

}  // namespace quillmere
