#include "quillmere/app/shell/tag_icons.hpp"

#include <cstdio>
#include <mutex>
#include <unordered_map>

namespace quillmere {

namespace tag_icons_detail {

struct SampleCache {
  std::mutex lock;
  // Node-based, so a stored sample never moves while others are added.
  std::unordered_map<std::string, std::string> samples;
};

SampleCache& sample_cache() {
  static SampleCache cache;
  return cache;
}

// A rounded square in the sample colour with a thin outline, so that white and black samples show. A
// path: icons draw paths and pictures only.
std::string sample_svg(std::string_view rgb) {
  std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)";
  svg += R"(<path d="M4.5 2.5H11.5A2 2 0 0 1 13.5 4.5V11.5A2 2 0 0 1 11.5 13.5H4.5A2 2 0 0 1 2.5 11.5V4.5A2 2 0 0 1 4.5 2.5Z" fill=")";
  svg += rgb;
  svg += R"(" stroke="currentColor" stroke-opacity="0.45" stroke-width="1"/></svg>)";
  return svg;
}

}  // namespace tag_icons_detail

std::optional<IconLayers> tag_icon_svg(std::string_view art) {
  (void)art;
  return std::nullopt;
}

std::string tag_colour_key(const canvas::NoteTag& tag) {
  const std::uint32_t colour = tag.highlight.value_or(tag.color.value_or(0));
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
  return text;
}

IconLayers tag_icon_for(const canvas::NoteTag& tag) {
  if (tag.art) {
    if (std::optional<IconLayers> art = tag_icon_svg(*tag.art)) return *art;
  }
  if (tag.shape != 0) {
    const std::vector<std::string>& layers = canvas::tag_art(canvas::tag_code(tag.shape, false, true));
    return IconLayers(layers.begin(), layers.end());
  }
  tag_icons_detail::SampleCache& cache = tag_icons_detail::sample_cache();
  const std::string key = tag_colour_key(tag);
  const std::lock_guard hold(cache.lock);
  auto found = cache.samples.find(key);
  if (found == cache.samples.end()) found = cache.samples.emplace(key, tag_icons_detail::sample_svg(key)).first;
  return IconLayers{found->second};
}

}  // namespace quillmere
