// Pictures of a notebook's own for its note tags. A PNG or SVG picture is stored once in
// ".quillmere/tags" under a name made of its content, and ".quillmere/tags.json" maps each tag (its name
// and shape together) to the picture it now uses. The mapping file is saved through the shared-file cycle
// of shared_files.hpp; pictures never change once written, since a new picture has a new name.
//
// tags.json is an array of mappings {"name", "shape", "art", "mapped"} (notebook/json/theme.hpp), read
// leniently: not JSON or not an array reads as no mappings, an element that is not a mapping or whose
// "art" is not a picture name is skipped (so no name read from the file ever reaches outside the tags
// folder), and what is left is merged into an empty list. The merge rule: a mapping replaces the first
// one for the same tag (in its place) when its `mapped` stamp is greater or, on equal stamps, when its
// picture name is the greater by bytes; otherwise it is appended when the tag has none.
//
// A picture's name: the SHA-256 of its bytes as 64 lowercase hexadecimal digits, ".", and "png" or "svg".
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "notebook/errors/notebook_error.hpp"
#include "notebook/json/theme.hpp"
#include "notebook/local/notebook_storage.hpp"

namespace notebook {

inline constexpr std::string_view kTagsPath = ".quillmere/tags.json";
inline constexpr std::string_view kTagArtFolder = ".quillmere/tags";

// The digest of the bytes alone (the extension takes no part), ".", and the extension.
std::string sha256_hex_key(std::span<const std::uint8_t> bytes, std::string_view extension);
// Exactly 64 digits among 0-9 and a-f, ".", and "png" or "svg".
bool is_tag_art_name(std::string_view name);

void merge_tag_mapping(std::vector<TagMapping>& list, const TagMapping& mapping);

// The lenient reading of tags.json's bytes.
std::vector<TagMapping> tag_mappings_from_bytes(std::span<const std::uint8_t> bytes);

// The mappings of tags.json, or none when there is no such file; a storage failure as it came.
NotebookResult<std::vector<TagMapping>> read_tag_mappings(NotebookStorage& storage);

// Stores the picture (unless one of that content is there already) and maps the tag to it, stamped now;
// returns the mappings as read back. An extension other than "png" or "svg", a picture over 1 MiB or a
// name that is not UTF-8: InvalidInput, nothing touched. Three read-backs without the mapping:
// ResourceBusy, the picture stored.
NotebookResult<std::vector<TagMapping>> set_tag_art(NotebookStorage& storage, std::string_view name,
                                                    std::uint16_t shape, std::span<const std::uint8_t> picture,
                                                    std::string_view extension);

// A stored picture's bytes. A name that is not a picture name: InvalidInput; bytes that no longer match
// the name: InvalidData.
NotebookResult<std::vector<std::uint8_t>> read_tag_art(NotebookStorage& storage, std::string_view name);

}  // namespace notebook
