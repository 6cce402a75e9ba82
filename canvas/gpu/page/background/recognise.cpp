#include "canvas/gpu/page/background/recognise.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <optional>
#include <tuple>

#include "canvas/gpu/page/background/art.hpp"
#include "canvas/gpu/page/background/rasterize.hpp"
#include "onestore/onestore.hpp"

namespace canvas {
namespace recognise_detail {

constexpr std::array<std::uint8_t, 8> kPngSignature{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

std::uint32_t big_endian32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
         std::uint32_t{bytes[at + 3]};
}

std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// What a marker found: the walk goes on (nothing usable), or ends with its answer.
struct MarkerOutcome {
  bool ends = false;
  const TemplateArtSource* art = nullptr;
};

// A marker's data: the word, one separator byte and the name.
MarkerOutcome read_marker(std::span<const std::uint8_t> data, char separator) {
  const std::string_view text = as_text(data);
  if (text.size() < kTemplateArtMarker.size() + 1 || !text.starts_with(kTemplateArtMarker) ||
      text[kTemplateArtMarker.size()] != separator) {
    return {};
  }
  const std::string_view name = text.substr(kTemplateArtMarker.size() + 1);
  if (!onestore::is_valid_utf8(name)) return {};
  return {true, find_template_art(name)};
}

const TemplateArtSource* png_marker(std::span<const std::uint8_t> bytes) {
  for (std::size_t at = 8; bytes.size() - at >= 8;) {
    const std::uint64_t length = big_endian32(bytes, at);
    const std::string_view type = as_text(bytes.subspan(at + 4, 4));
    if (type == "IDAT" || length + 12 > bytes.size() - at) return nullptr;
    if (type == "tEXt") {
      const MarkerOutcome found = read_marker(bytes.subspan(at + 8, length), '\0');
      if (found.ends) return found.art;
    }
    at += length + 12;
  }
  return nullptr;
}

const TemplateArtSource* jpeg_marker(std::span<const std::uint8_t> bytes) {
  for (std::size_t at = 2; bytes.size() - at >= 4 && bytes[at] == 0xFF;) {
    const std::uint8_t marker = bytes[at + 1];
    const std::size_t length = std::size_t{bytes[at + 2]} << 8 | bytes[at + 3];
    if (marker == 0xDA) return nullptr;
    if (marker == 0xFE) {
      if (length < 2 || length > bytes.size() - at - 2) return nullptr;
      const MarkerOutcome found = read_marker(bytes.subspan(at + 4, length - 2), ' ');
      if (found.ends) return found.art;
    }
    // A segment that runs past the end leaves fewer than 4 bytes, or none, and so ends the walk.
    if (length + 2 > bytes.size() - at) return nullptr;
    at += length + 2;
  }
  return nullptr;
}

}  // namespace recognise_detail

std::string sha256_hex(std::span<const std::uint8_t> bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 || length != 32) {
    onestore::end_on_broken("SHA-256 digests", "OpenSSL refused to digest a picture");
  }
  std::string hex;
  onestore::append_hex(std::span<const std::uint8_t>(digest.data(), length), hex);
  return hex;
}

const TemplateArtSource* art_by_digest(std::string_view digest) {
  for (const TemplateArtSource& source : template_art_table()) {
    if (std::ranges::find(source.digests, digest) != source.digests.end()) return &source;
  }
  return nullptr;
}

const TemplateArtSource* art_by_marker(std::span<const std::uint8_t> bytes) {
  using namespace recognise_detail;
  if (bytes.size() > 7 && std::ranges::equal(bytes.first(8), kPngSignature)) return png_marker(bytes);
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) return jpeg_marker(bytes);
  return nullptr;
}

std::optional<TemplateArtEntry> recognise_template_art(const onestore::Image& image) {
  if (!image.bytes) return std::nullopt;
  const std::span<const std::uint8_t> bytes = image.bytes->view();
  const TemplateArtSource* source = art_by_digest(sha256_hex(bytes));
  if (source == nullptr) source = art_by_marker(bytes);
  if (source == nullptr) return std::nullopt;
  TemplateArtEntry entry;
  entry.art = source->art;
  if (image.layout.max_width && image.layout.max_height) {
    entry.width = *image.layout.max_width;
    entry.height = *image.layout.max_height;
  } else {
    std::tie(entry.width, entry.height) = art_point_size(source->art);
  }
  return entry;
}

}  // namespace canvas
