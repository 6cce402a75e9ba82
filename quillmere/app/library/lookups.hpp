// Lookups the window's panels, menus and start-up share: an entry by its name, the section a window opens
// on among its notebooks, the next path of a list that is neither of two nor under a prefix, whether one
// place lies within another and the places outside one, a library's file on the local disk, names by
// identity, and the next section with an unread page.
//
// Names and paths are compared byte for byte; a path lies within a folder only at a '/' boundary.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "onestore/onestore.hpp"
#include "quillmere/library/library.hpp"

namespace quillmere {

// The first entry whose `name` is `name`; none (null) when no entry has it.
template <class Entries>
auto entry_named(Entries& entries, std::string_view name) -> decltype(&*std::begin(entries)) {
  for (auto& entry : entries)
    if (std::string_view(entry.name) == name) return &entry;
  return nullptr;
}

// The value of the first (name, value) pair whose name is `name`; none (null) when no pair has it.
template <class Pairs>
auto value_named(Pairs& pairs, std::string_view name) -> decltype(&std::begin(pairs)->second) {
  for (auto& pair : pairs)
    if (std::string_view(pair.first) == name) return &pair.second;
  return nullptr;
}

// A library and the section of it the window opens.
struct LibrarySectionChoice {
  std::shared_ptr<Library> library;
  std::string section;
  friend bool operator==(const LibrarySectionChoice&, const LibrarySectionChoice&) = default;
};
// The first library at `path` that lists a section, else the first library of all that lists one, with
// its first listed section (`first_listed_section`); none when no library lists one.
[[nodiscard]] std::optional<LibrarySectionChoice> first_library_section(
    std::span<const std::shared_ptr<Library>> libraries, std::optional<std::string_view> path);

// The first of `paths` that is neither `excluded` nor `also_excluded` and does not begin with `prefix`.
[[nodiscard]] std::optional<std::string> first_other_path(std::span<const std::string> paths,
                                                          std::string_view excluded,
                                                          std::string_view also_excluded, std::string_view prefix);

// Whether `path` is `folder` or lies below it ("notes/a/b" within "notes/a", "notes/ab" not).
[[nodiscard]] bool path_lies_within(std::string_view path, std::string_view folder);

// An item's place in a tree of notebooks: what kind of place it is (a notebook of the list, a store of
// notebooks) and its '/'-separated path there.
struct ItemLocation {
  std::uint32_t kind = 0;
  std::string path;
  friend bool operator==(const ItemLocation&, const ItemLocation&) = default;
};
// Whether `inner` is `outer` or lies inside it: the same kind and a path within its path.
[[nodiscard]] bool path_within(const ItemLocation& inner, const ItemLocation& outer);

// The entries, in order, of `location`'s kind that do not lie within it.
[[nodiscard]] std::vector<const ItemLocation*> locations_outside(std::span<const ItemLocation> entries,
                                                                 const ItemLocation& location);

// The file `name` of a library as a local path: the library's folder joined with the name; none for a
// library at a server location, which has no file on this disk.
[[nodiscard]] std::optional<std::filesystem::path> local_library_path(const Library& library, std::string_view name);

// A navigation item's kind by its type byte: 18 gives 0 and 19 gives 1, each with its text; any other
// type gives none.
[[nodiscard]] std::optional<std::pair<std::uint8_t, std::string>> navigation_item_kind(std::uint8_t type,
                                                                                      std::string text);

// The name of each identity in order: the replacement's for its identity, else the first table entry's;
// identities named by neither are left out.
using IdentityName = std::pair<LibraryKey, std::string>;
[[nodiscard]] std::vector<std::string> names_for_identities(std::span<const LibraryKey> identities,
                                                            std::span<const IdentityName> table,
                                                            const std::optional<IdentityName>& replacement);

// The first page the read state marks unread in the section of this key in the notebook at this path.
using FirstUnreadPage =
    std::function<std::optional<onestore::ExGuid>(std::string_view notebook, const LibraryKey& section)>;
struct UnreadPlace {
  std::string section;
  onestore::ExGuid page;
  friend bool operator==(const UnreadPlace&, const UnreadPlace&) = default;
};
// Walking `first` and then `then`, each in order: the first section the library lists that has an unread
// page, with that page; none when no section has one.
[[nodiscard]] std::optional<UnreadPlace> next_unread_section(std::span<const std::string> first,
                                                            std::span<const std::string> then,
                                                            const Library& library, const FirstUnreadPage& unread);

}  // namespace quillmere
