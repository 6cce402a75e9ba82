#include "quillmere/library/tag_art.hpp"

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>

#include "draw/draw.hpp"
#include "quillmere/library/opening.hpp"

namespace quillmere {

namespace tag_art_detail {

struct PictureCache {
  std::mutex mutex;
  std::map<std::string, std::vector<std::string>, std::less<>> layers;
};

PictureCache& picture_cache() {
  static PictureCache cache;
  return cache;
}

// Quoted for a message line: quotes and backslashes escaped, control characters as \n, \t or \u{hex}.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (byte < 0x20 || byte == 0x7F) {
      char escaped[12];
      std::snprintf(escaped, sizeof escaped, "\\u{%x}", static_cast<unsigned>(byte));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + '"';
}

}  // namespace tag_art_detail

std::optional<std::vector<std::string>> tag_picture_layers(std::span<const std::uint8_t> bytes) {
  const auto png = canvas::tag_picture_png(bytes);
  if (!png) return std::nullopt;
  auto layer = draw::image_to_icon_svg(*png);
  if (!layer) return std::nullopt;
  return std::vector<std::string>{std::move(*layer)};
}

std::optional<std::vector<std::string>> tag_art_picture(std::string_view path, notebook::Notebook& notebook) {
  auto& cache = tag_art_detail::picture_cache();
  {
    std::lock_guard lock(cache.mutex);
    if (const auto found = cache.layers.find(path); found != cache.layers.end()) return found->second;
  }
  // Read and decoded outside the lock: another thread may do the same meanwhile, to the same result.
  auto bytes = notebook::read_tag_art(*notebook.storage, path);
  if (!bytes) return std::nullopt;
  auto layers = tag_picture_layers(*bytes);
  if (!layers) return std::nullopt;
  std::lock_guard lock(cache.mutex);
  cache.layers.insert_or_assign(std::string(path), *layers);
  return layers;
}

TagArtList load_tag_art(notebook::Notebook& notebook) {
  auto mappings = notebook::read_tag_mappings(*notebook.storage);
  if (!mappings) {
    std::fprintf(stderr, "Reading the notebook's tag art failed: %s\n", notebook::to_string(mappings.error()).c_str());
    return {};
  }
  TagArtList list;
  for (const notebook::TagMapping& mapping : *mappings) {
    auto layers = tag_art_picture(mapping.art, notebook);
    if (!layers) continue;
    add_tag_picture(list, TagPicture{mapping.name, mapping.shape, mapping.art, std::move(*layers)});
  }
  return list;
}

TagArtList load_library_tag_art(const Library& library) {
  return with_library_notebook(library, [](notebook::Notebook& opened) { return load_tag_art(opened); })
      .value_or(TagArtList{});
}

std::shared_ptr<const TagArtList> library_tag_art(const Library& library) { return *library.tag_art->lock(); }

std::vector<canvas::CustomTagArt> custom_tag_art(const TagArtList& list) {
  std::vector<canvas::CustomTagArt> art;
  art.reserve(list.size());
  for (const TagPicture& picture : list) art.push_back({picture.name, picture.number, picture.layers, picture.layers});
  return art;
}

void add_tag_picture(TagArtList& list, TagPicture picture) {
  std::erase_if(list, [&](const TagPicture& held) { return held.name == picture.name && held.number == picture.number; });
  list.push_back(std::move(picture));
}

std::string_view tag_picture_type(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? name : name.substr(dot + 1);
}

bool start_keep_tag_art(std::shared_ptr<const Library> library, const canvas::NoteTag& tag,
                        std::vector<std::uint8_t> bytes) {
  if (!library || !tag.art || !std::holds_alternative<library_content::Notebook>(library->content)) return false;
  std::optional<std::vector<std::string>> layers = tag_picture_layers(bytes);
  if (!layers) return false;
  {
    auto held = library->tag_art->lock();  // a poisoned list is used as it is
    const TagArtList* current = held->get();
    const bool kept = current != nullptr && std::ranges::any_of(*current, [&](const TagPicture& picture) {
      return picture.name == tag.label && picture.number == tag.shape && picture.path == *tag.art;
    });
    if (kept) return false;
    TagArtList changed = current != nullptr ? *current : TagArtList{};
    add_tag_picture(changed, TagPicture{tag.label, tag.shape, *tag.art, std::move(*layers)});
    *held = std::make_shared<const TagArtList>(std::move(changed));
  }
  spawn_detached([library = std::move(library), label = tag.label, name = *tag.art, shape = tag.shape,
                  bytes = std::move(bytes)] {
    keep_tag_art(*library, label, shape, bytes, tag_picture_type(name));
  });
  return true;
}

namespace {

std::string keeping_tag_art(std::string_view tag) { return "keeping the art of tag " + tag_art_detail::quoted(tag); }

}  // namespace

void keep_tag_art(const Library& library, std::string_view tag, std::uint16_t shape,
                  std::span<const std::uint8_t> bytes, std::string_view type) {
  keep_in_notebook(library, keeping_tag_art(tag), [&](notebook::Notebook& opened) {
    return notebook::set_tag_art(*opened.storage, tag, shape, bytes, type);
  });
}

std::string keep_tag_art_failure(std::string_view library, std::string_view tag, std::string_view error) {
  return std::string(library) + ": " + keeping_tag_art(tag) + " failed: " + std::string(error);
}

}  // namespace quillmere
