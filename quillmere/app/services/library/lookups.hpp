// Lookups the window's panels, menus and start-up share: the section a window opens on among its
// notebooks, whether one place lies within another, a library's file on the local disk, and the next
// section with an unread page.
//
// Names and paths are compared byte for byte; a path lies within a folder only at a '/' boundary.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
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

// Whether `path` is `folder` or lies below it ("notes/a/b" within "notes/a", "notes/ab" not).
[[nodiscard]] bool path_lies_within(std::string_view path, std::string_view folder);

// The file `name` of a library as a local path: the library's folder joined with the name; none for a
// library at a server location, which has no file on this disk.
[[nodiscard]] std::optional<std::filesystem::path> local_library_path(const Library& library, std::string_view name);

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
