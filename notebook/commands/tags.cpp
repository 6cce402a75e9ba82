#include "notebook/commands/tags.hpp"

#include <algorithm>

#include "notebook/cache/schema.hpp"
#include "notebook/cache/seal.hpp"
#include "notebook/commands/shared_files.hpp"

namespace notebook {

namespace json = onestore::json;

namespace {

constexpr std::size_t kDigestDigits = 64;

bool is_art_extension(std::string_view extension) { return extension == "png" || extension == "svg"; }

bool mapping_holdable(const TagMapping& mapping) { return file_can_hold(mapping, tag_mapping_to_json, read_tag_mapping); }

std::string art_path(std::string_view name) { return std::string(kTagArtFolder) + "/" + std::string(name); }

// The picture put at `path` unless another writer put the same picture there first. It goes through a
// temporary file and a rename that never replaces: a picture's content is its name, so one that is there
// is the same picture.
NotebookResult<void> store_picture(NotebookStorage& storage, const std::string& path,
                                   std::span<const std::uint8_t> picture) {
  const std::string temporary = temp_file_path(path);
  if (auto made = storage.create_new(temporary, picture); !made) return made;
  auto renamed = storage.rename(temporary, path);
  if (renamed) return {};
  if (auto removed = storage.remove(temporary); !removed) return removed;
  auto there = storage.exists(path);
  if (!there) return std::unexpected(std::move(there.error()));
  if (*there) return {};
  return renamed;
}

}  // namespace

std::string sha256_hex_key(std::span<const std::uint8_t> bytes, std::string_view extension) {
  return sha256_hex(bytes) + "." + std::string(extension);
}

bool is_tag_art_name(std::string_view name) {
  if (name.size() != kDigestDigits + 4 || name[kDigestDigits] != '.') return false;
  const bool digits = std::ranges::all_of(name.substr(0, kDigestDigits),
                                          [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
  return digits && is_art_extension(name.substr(kDigestDigits + 1));
}

void merge_tag_mapping(std::vector<TagMapping>& list, const TagMapping& mapping) {
  const auto same = std::ranges::find_if(
      list, [&mapping](const TagMapping& m) { return m.name == mapping.name && m.shape == mapping.shape; });
  if (same == list.end()) {
    list.push_back(mapping);
    return;
  }
  const bool newer = mapping.mapped != same->mapped ? mapping.mapped > same->mapped : mapping.art > same->art;
  if (newer) *same = mapping;
}

std::vector<TagMapping> tag_mappings_from_bytes(std::span<const std::uint8_t> bytes) {
  std::vector<TagMapping> list;
  auto tree = json::parse_value_bytes(bytes);
  if (!tree || !tree->is_array()) return list;
  for (const json::Value& element : *tree) {
    auto mapping = read_tag_mapping(element);
    if (mapping && is_tag_art_name(mapping->art)) merge_tag_mapping(list, *mapping);
  }
  return list;
}

NotebookResult<std::vector<TagMapping>> read_tag_mappings(NotebookStorage& storage) {
  auto bytes = read_shared_file(storage, kTagsPath);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  if (!*bytes) return std::vector<TagMapping>{};
  return tag_mappings_from_bytes(**bytes);
}

NotebookResult<std::vector<TagMapping>> set_tag_art(NotebookStorage& storage, std::string_view name,
                                                    std::uint16_t shape, std::span<const std::uint8_t> picture,
                                                    std::string_view extension) {
  if (!is_art_extension(extension) || picture.size() > kSharedFileLimit) return notebook_fail(IoErrorKind::InvalidInput);
  const TagMapping mapping{std::string(name), shape, sha256_hex_key(picture, extension), next_filetime()};
  if (!mapping_holdable(mapping)) return notebook_fail(IoErrorKind::InvalidInput, "A tag name must be UTF-8");

  const std::string_view folders[] = {kSharedFolder, kTagArtFolder};
  if (auto prepared = prepare_shared_folders(storage, folders); !prepared) return std::unexpected(std::move(prepared.error()));
  const std::string path = art_path(mapping.art);
  auto there = storage.exists(path);
  if (!there) return std::unexpected(std::move(there.error()));
  if (!*there) {
    if (auto stored = store_picture(storage, path, picture); !stored) return std::unexpected(std::move(stored.error()));
  }
  return save_shared_file<std::vector<TagMapping>>(
      storage, kTagsPath, read_tag_mappings, [&mapping](std::vector<TagMapping>& list) { merge_tag_mapping(list, mapping); },
      [](const std::vector<TagMapping>& list) { return shared_file_bytes(tag_mappings_file_text(list)); });
}

NotebookResult<std::vector<std::uint8_t>> read_tag_art(NotebookStorage& storage, std::string_view name) {
  if (!is_tag_art_name(name)) return notebook_fail(IoErrorKind::InvalidInput);
  auto bytes = storage.read_limited(art_path(name), kSharedFileLimit);
  if (!bytes) return bytes;
  const std::string_view extension = name.substr(name.rfind('.') + 1);
  if (sha256_hex_key(*bytes, extension) != name) return notebook_fail(IoErrorKind::InvalidData);
  return bytes;
}

}  // namespace notebook
