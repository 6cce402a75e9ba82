// The built-in template art: one vector drawing per art name, the digests of stock picture files that
// stand for it, and whether it is written as JPEG or PNG.
#pragma once

#include <span>
#include <string_view>

namespace canvas {

struct TemplateArtSource {
  std::string_view name;  // lowercase words joined by hyphens
  std::string_view art;   // SVG document text: a view box, aspect ratio not kept
  std::span<const std::string_view> digests;  // SHA-256, 64 lowercase hexadecimal digits each
  bool jpeg = false;
};

// The 71 entries in table order.
std::span<const TemplateArtSource> template_art_table();
// The entry of that exact name, or none.
const TemplateArtSource* find_template_art(std::string_view name);

}  // namespace canvas
