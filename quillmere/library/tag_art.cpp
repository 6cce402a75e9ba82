#include "quillmere/library/tag_art.hpp"

#include <cstdio>
#include <map>
#include <mutex>

#include "draw/draw.hpp"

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
    std::erase_if(list, [&](const TagPicture& held) { return held.name == mapping.name && held.number == mapping.shape; });
    list.push_back(TagPicture{mapping.name, mapping.shape, mapping.art, std::move(*layers)});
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

}  // namespace quillmere
