// Texts made of a notebook's relative paths and of local paths: the names already taken beside a new
// section or group, and a path carried along when the group above it is renamed or moved.
//
// Notebook paths are "/"-separated and compared byte for byte; a prefix counts only at a "/" boundary.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/library/library.hpp"

namespace quillmere {

// The last component of each child group's path, then of each section's without a trailing ".one"
// ("Group/Notes.one" gives "Notes", "a.one.one" gives "a.one").
[[nodiscard]] std::vector<std::string> sibling_names(const LibraryGroup& group);

// The first name a new entry beside `taken` can have: `base` itself when it is not numbered, else `base`,
// a space and 1, 2, 3, ... A name is taken when one in the list equals it with ASCII letters folded
// ("NEW SECTION 2" takes "New Section 2"; other letters are compared as they are), since the same name
// in another case is the same file on a share or a copy on a case-blind file system.
[[nodiscard]] std::string free_entry_name(std::span<const std::string> taken, std::string_view base, bool numbered);

// `path` with `from` replaced by `to` when it is `from` or lies under it ("A/B/C.one" from "A/B" to "X"
// gives "X/C.one"; "A/BC.one" stays).
[[nodiscard]] std::string rebase_path(std::string_view path, std::string_view from, std::string_view to);

}  // namespace quillmere
