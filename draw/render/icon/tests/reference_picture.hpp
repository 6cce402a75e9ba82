// Pictures the icon tests hold against references that were looked at when they were accepted. With
// QUILLMERE_WRITE_REFERENCES set the tests write their pictures as the new references instead (then
// look at each before committing it).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "draw/picture/decoder.hpp"
#include "draw/picture/tests/encode.hpp"

namespace draw::testing {

inline bool writing_references() { return std::getenv("QUILLMERE_WRITE_REFERENCES") != nullptr; }

inline void write_reference(const std::string& path, std::uint32_t width, std::uint32_t height,
                            std::span<const std::uint8_t> rgba) {
  const std::vector<std::uint8_t> png = encode_png_rgba(width, height, rgba);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

// Pixels where a channel differs from the reference by more than 2 (a path rasterizer of another
// version may move an edge pixel's coverage a little); nothing when the reference is missing, is not
// a picture or has another size.
inline std::optional<std::size_t> pixels_off_reference(const std::string& path, std::uint32_t width,
                                                       std::uint32_t height, std::span<const std::uint8_t> rgba) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> encoded{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto decoder = open_image_decoder(encoded);
  if (!decoder || decoder->size() != PictureSize{width, height}) return std::nullopt;
  auto reference = std::move(*decoder).decode_rgba8();
  if (!reference || reference->size() != rgba.size()) return std::nullopt;
  std::size_t differing = 0;
  for (std::size_t at = 0; at < rgba.size(); at += 4) {
    for (std::size_t channel = 0; channel < 4; ++channel) {
      if (std::abs(int{rgba[at + channel]} - int{(*reference)[at + channel]}) > 2) {
        ++differing;
        break;
      }
    }
  }
  return differing;
}

}  // namespace draw::testing
