#include "quillmere/app/views/shell/tag_icons.hpp"

#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "draw/draw.hpp"
#include "quillmere/library/tag_art.hpp"
#include "quillmere/app/services/page/small_commands.hpp"

namespace quillmere {

namespace tag_icons_detail {

// Drawn at 64 pixels so that the icon made from them stays sharp at the picker's and the list's sizes.
#define QM_PICTURE(body) \
  R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 16 16">)" body "</svg>"

constexpr std::array<ExtraPicture, 15> kExtras{{
    {"Snowflake", 34,
     QM_PICTURE(R"(<g stroke="#3a8fd8" stroke-width="1.4" stroke-linecap="round" fill="none">)"
                R"(<path d="M8 1.5V14.5M2.4 4.75L13.6 11.25M2.4 11.25L13.6 4.75"/>)"
                R"(<path d="M6.3 2.8L8 4.2L9.7 2.8M6.3 13.2L8 11.8L9.7 13.2"/></g>)")},
    {"Rocket", 127,
     QM_PICTURE(R"(<path d="M8 1C10.5 3 11 6 10.5 10H5.5C5 6 5.5 3 8 1Z" fill="#d9dde3" stroke="#6b7380" stroke-width="0.6"/>)"
                R"(<circle cx="8" cy="5.5" r="1.3" fill="#3a8fd8"/>)"
                R"(<path d="M5.5 7.5L3.5 10.5H5.6ZM10.5 7.5L12.5 10.5H10.4Z" fill="#d8452b"/>)"
                R"(<path d="M6.4 10.5H9.6L8 14.8Z" fill="#f5a623"/>)")},
    {"Fire", 140,
     QM_PICTURE(R"(<path d="M8 1C9 4 12.5 5.5 12.5 9.5A4.5 4.5 0 0 1 3.5 9.5C3.5 7 5 6 5.5 4.5C6.5 6 7 6.5 7.5 6C7.5 4.5 7.5 2.5 8 1Z" fill="#e8531f"/>)"
                R"(<path d="M8 7.5C9 9 10.3 9.8 10.3 11.5A2.3 2.3 0 0 1 5.7 11.5C5.7 10 7 9.3 8 7.5Z" fill="#ffc93c"/>)")},
    {"Thumbs Up", 55,
     QM_PICTURE(R"(<path d="M1.5 7H4V14H1.5Z" fill="#3a8fd8"/>)"
                R"(<path d="M5 7L8 1.8C9.3 1.8 9.8 2.8 9.4 4.3L9 6H13.2A1.3 1.3 0 0 1 14.4 7.6L13.2 12.8A1.5 1.5 0 0 1 11.7 14H5Z" fill="#f2c28b" stroke="#a86c35" stroke-width="0.6"/>)")},
    {"Thumbs Down", 113,
     QM_PICTURE(R"(<path d="M1.5 9H4V2H1.5Z" fill="#d8452b"/>)"
                R"(<path d="M5 9L8 14.2C9.3 14.2 9.8 13.2 9.4 11.7L9 10H13.2A1.3 1.3 0 0 0 14.4 8.4L13.2 3.2A1.5 1.5 0 0 0 11.7 2H5Z" fill="#f2c28b" stroke="#a86c35" stroke-width="0.6"/>)")},
    {"Laughing", 25,
     QM_PICTURE(R"(<circle cx="8" cy="8" r="6.8" fill="#ffd23f" stroke="#c99400" stroke-width="0.6"/>)"
                R"(<path d="M4.3 6.2L6 5.3M11.7 6.2L10 5.3" stroke="#5a3d00" stroke-width="0.9" stroke-linecap="round"/>)"
                R"(<path d="M4.2 8.5H11.8A3.8 3.8 0 0 1 4.2 8.5Z" fill="#5a3d00"/>)")},
    {"Surprised", 25,
     QM_PICTURE(R"(<circle cx="8" cy="8" r="6.8" fill="#ffd23f" stroke="#c99400" stroke-width="0.6"/>)"
                R"(<circle cx="5.6" cy="6" r="1" fill="#5a3d00"/><circle cx="10.4" cy="6" r="1" fill="#5a3d00"/>)"
                R"(<ellipse cx="8" cy="10.6" rx="1.6" ry="2" fill="#5a3d00"/>)")},
    {"Bug", 17,
     QM_PICTURE(R"(<path d="M3 6L1.5 4.5M13 6L14.5 4.5M2.5 9H1M13.5 9H15M3 12L1.5 13.5M13 12L14.5 13.5" stroke="#333" stroke-width="0.9" stroke-linecap="round"/>)"
                R"(<ellipse cx="8" cy="9.5" rx="5" ry="5.2" fill="#d8452b"/>)"
                R"(<path d="M8 4.3V14.7" stroke="#333" stroke-width="0.8"/><circle cx="8" cy="4" r="2.3" fill="#333"/>)"
                R"(<circle cx="5.8" cy="8.5" r="0.9" fill="#333"/><circle cx="10.2" cy="11" r="0.9" fill="#333"/>)")},
    {"Trophy", 26,
     QM_PICTURE(R"(<path d="M4.5 3H2V5A2.5 2.5 0 0 0 4.8 7.4M11.5 3H14V5A2.5 2.5 0 0 1 11.2 7.4" fill="none" stroke="#d49a00" stroke-width="1"/>)"
                R"(<path d="M4 1.5H12V5.5A4 4 0 0 1 4 5.5Z" fill="#f5c400"/>)"
                R"(<path d="M7 9H9V11.5H7ZM4.5 11.5H11.5V14.5H4.5Z" fill="#b07b00"/>)")},
    {"Gift", 142,
     QM_PICTURE(R"(<path d="M2 6H14V9H2ZM3 9H13V15H3Z" fill="#d8452b"/>)"
                R"(<path d="M7 6H9V15H7Z" fill="#ffd23f"/>)"
                R"(<path d="M8 6C6 2 3.5 3 5 5.2M8 6C10 2 12.5 3 11 5.2" fill="none" stroke="#ffd23f" stroke-width="1.2"/>)")},
    {"Coffee", 20,
     QM_PICTURE(R"(<path d="M12 7.5H13A1.8 1.8 0 0 1 13 11.1H11.5" fill="none" stroke="#7a4a2a" stroke-width="1.1"/>)"
                R"(<path d="M2.5 6H12V10.5A3.5 3.5 0 0 1 8.5 14H6A3.5 3.5 0 0 1 2.5 10.5Z" fill="#a0643c"/>)"
                R"(<path d="M5.5 1.5C4.8 2.5 6.2 3.2 5.5 4.3M8.5 1.5C7.8 2.5 9.2 3.2 8.5 4.3" fill="none" stroke="#9aa3ad" stroke-width="0.8" stroke-linecap="round"/>)")},
    {"Warning", 17,
     QM_PICTURE(R"(<path d="M8 1.2L15.2 14.3H0.8Z" fill="#ffc400" stroke="#b58900" stroke-width="0.6" stroke-linejoin="round"/>)"
                R"(<path d="M7.1 5.2H8.9L8.5 10.3H7.5Z" fill="#222"/><circle cx="8" cy="12.2" r="0.95" fill="#222"/>)")},
    {"Map Pin", 22,
     QM_PICTURE(R"(<path d="M8 15C5 11 3 8.5 3 6A5 5 0 0 1 13 6C13 8.5 11 11 8 15Z" fill="#e0352b"/>)"
                R"(<circle cx="8" cy="6" r="2" fill="#ffffff"/>)")},
    {"Camera", 122,
     QM_PICTURE(R"(<path d="M1.5 5H4.5L5.8 3H10.2L11.5 5H14.5V13H1.5Z" fill="#4a5563"/>)"
                R"(<circle cx="8" cy="8.8" r="3" fill="#cfd8e3"/><circle cx="8" cy="8.8" r="1.8" fill="#2c3a4b"/>)"
                R"(<path d="M12 6.2H13.4V7.2H12Z" fill="#ffd23f"/>)")},
    {"Sparkles", 13,
     QM_PICTURE(R"(<path d="M6 1.5L7.3 5.7L11.5 7L7.3 8.3L6 12.5L4.7 8.3L0.5 7L4.7 5.7Z" fill="#f5b400"/>)"
                R"(<path d="M12 8.5L12.8 10.7L15 11.5L12.8 12.3L12 14.5L11.2 12.3L9 11.5L11.2 10.7Z" fill="#ffd23f"/>)"
                R"(<path d="M12.5 1L13 2.5L14.5 3L13 3.5L12.5 5L12 3.5L10.5 3L12 2.5Z" fill="#ffd23f"/>)")},
}};

#undef QM_PICTURE

// The picture cache. An icon's layers view the strings of its own heap record, which never moves.
struct PictureRecord {
  std::string picture;
  TagIcon icon;
};
struct PictureCache {
  std::mutex lock;
  std::map<std::string, std::unique_ptr<const PictureRecord>, std::less<>> icons;  // null: no icon
  std::optional<std::filesystem::path> folder;
};
PictureCache& picture_cache() {
  static PictureCache cache;
  return cache;
}

struct SampleCache {
  std::mutex lock;
  // Node-based, so a stored sample never moves while others are added.
  std::map<std::pair<std::optional<std::uint32_t>, std::optional<std::uint32_t>>, std::string> samples;
};
SampleCache& sample_cache() {
  static SampleCache cache;
  return cache;
}

std::unique_ptr<const PictureRecord> decode(std::span<const std::uint8_t> bytes) {
  std::optional<std::vector<std::string>> layers = tag_picture_layers(bytes);
  if (!layers || layers->size() != 1) return nullptr;
  auto record = std::make_unique<PictureRecord>();
  record->picture = std::move(layers->front());
  record->icon.plain = {record->picture};
  record->icon.completed = {record->picture, kTagCheckLayer};
  return record;
}

// The cached icon of `name`, or what `bytes` gives, stored under the lock. `replace_none` lets a fresh
// decode take the place of a cached failure.
template <class Bytes>
const TagIcon* cached_icon(std::string_view name, Bytes&& bytes, bool replace_none) {
  PictureCache& cache = picture_cache();
  const std::lock_guard hold(cache.lock);
  auto found = cache.icons.find(name);
  if (found != cache.icons.end() && (found->second || !replace_none))
    return found->second ? &found->second->icon : nullptr;
  std::unique_ptr<const PictureRecord> record;
  if (std::optional<std::vector<std::uint8_t>> loaded = bytes(cache.folder)) record = decode(*loaded);
  if (found == cache.icons.end())
    found = cache.icons.emplace(std::string(name), std::move(record)).first;
  else
    found->second = std::move(record);
  return found->second ? &found->second->icon : nullptr;
}

std::optional<std::vector<std::uint8_t>> picture_bytes(const std::optional<std::filesystem::path>& folder,
                                                       std::string_view name) {
  if (const ExtraPicture* extra = find_extra_picture(name))
    return std::vector<std::uint8_t>(extra->svg.begin(), extra->svg.end());
  if (!folder) return std::nullopt;
  return tag_art_bytes(*folder, name);
}

// "#rrggbb" of a COLORREF, red in its lowest byte.
std::string svg_colour(std::uint32_t colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
  return text;
}

}  // namespace tag_icons_detail

const std::string_view kTagCheckLayer =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><defs><linearGradient id="tick" )"
    R"(gradientUnits="userSpaceOnUse" x1="0" y1="0" x2="0" y2="16"><stop offset="0" stop-color="#f48c77"/>)"
    R"(<stop offset="1" stop-color="#c84425"/></linearGradient></defs>)"
    R"svg(<path d="M2 8L6 11L13 3L14 5L6 14L1 10Z" fill="url(#tick)"/></svg>)svg";

std::span<const ExtraPicture> extra_pictures() { return tag_icons_detail::kExtras; }

const ExtraPicture* find_extra_picture(std::string_view name) {
  for (const ExtraPicture& extra : tag_icons_detail::kExtras)
    if (extra.name == name) return &extra;
  return nullptr;
}

void set_tag_art_dir(std::optional<std::filesystem::path> folder) {
  tag_icons_detail::PictureCache& cache = tag_icons_detail::picture_cache();
  const std::lock_guard hold(cache.lock);
  cache.folder = std::move(folder);
}

std::optional<std::filesystem::path> tag_art_dir() {
  tag_icons_detail::PictureCache& cache = tag_icons_detail::picture_cache();
  const std::lock_guard hold(cache.lock);
  return cache.folder;
}

std::optional<std::vector<std::uint8_t>> load_tag_picture(std::string_view name) {
  return tag_icons_detail::picture_bytes(tag_art_dir(), name);
}

const TagIcon* tag_icon_svg(std::string_view name) {
  return tag_icons_detail::cached_icon(
      name, [&](const std::optional<std::filesystem::path>& folder) { return tag_icons_detail::picture_bytes(folder, name); },
      false);
}

const TagIcon* tag_icon_from_bytes(std::string_view name, std::span<const std::uint8_t> bytes) {
  return tag_icons_detail::cached_icon(
      name, [&](const auto&) { return std::optional(std::vector<std::uint8_t>(bytes.begin(), bytes.end())); }, false);
}

const TagIcon* remember_tag_picture(std::string_view name, std::span<const std::uint8_t> bytes) {
  return tag_icons_detail::cached_icon(
      name, [&](const auto&) { return std::optional(std::vector<std::uint8_t>(bytes.begin(), bytes.end())); }, true);
}

std::string tag_colour_key(const canvas::NoteTag& tag) {
  const std::uint32_t colour = tag.highlight.value_or(tag.color.value_or(0));
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
  return text;
}

std::string colour_sample_svg(std::optional<std::uint32_t> colour, std::optional<std::uint32_t> highlight) {
  using tag_icons_detail::svg_colour;
  std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)";
  svg += R"(<path d="M2 3H14A1 1 0 0 1 15 4V12A1 1 0 0 1 14 13H2A1 1 0 0 1 1 12V4A1 1 0 0 1 2 3Z" fill="#000000" )"
         R"(fill-opacity="0.35"/>)";
  svg += R"(<path d="M2.25 4H13.75A0.25 0.25 0 0 1 14 4.25V11.75A0.25 0.25 0 0 1 13.75 12H2.25A0.25 0.25 0 0 1 2 )"
         R"(11.75V4.25A0.25 0.25 0 0 1 2.25 4Z" fill=")";
  svg += svg_colour(highlight.value_or(0xFFFFFF));
  svg += R"("/><path d="M3.5 6H12.5V7.25H3.5ZM3.5 8.75H10V10H3.5Z" fill=")";
  svg += svg_colour(colour.value_or(0x000000));
  svg += R"("/></svg>)";
  return svg;
}

std::optional<IconLayers> tag_picture_or_symbol(const canvas::NoteTag& tag) {
  if (tag.art) {
    if (const TagIcon* icon = tag_icon_svg(*tag.art)) return icon->plain;
  }
  if (tag.shape == 0) return std::nullopt;
  const std::vector<std::string>& layers = canvas::tag_art(canvas::tag_code(tag.shape, false, true));
  return IconLayers(layers.begin(), layers.end());
}

IconLayers tag_icon_for(const canvas::NoteTag& tag) {
  if (std::optional<IconLayers> icon = tag_picture_or_symbol(tag)) return *icon;
  tag_icons_detail::SampleCache& cache = tag_icons_detail::sample_cache();
  const std::lock_guard hold(cache.lock);
  auto found = cache.samples.find({tag.color, tag.highlight});
  if (found == cache.samples.end())
    found = cache.samples.emplace(std::pair{tag.color, tag.highlight}, colour_sample_svg(tag.color, tag.highlight)).first;
  return IconLayers{found->second};
}

}  // namespace quillmere
