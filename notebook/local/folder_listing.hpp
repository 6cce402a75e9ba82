// Folder listings for discovery and the search index: one folder below a notebook's root listed, one
// small file below it read, and the path rule that keeps both inside the root.
//
// What stays true:
// - A relative path is UTF-8 with "/" between components. It is acceptable when it is empty (the root
//   itself) or when every component is: not empty, not "." or "..", and free of NUL, "/" and backslash.
//   Anything else is refused (InvalidInput) before the file system is touched.
// - A local path is used only once it is canonical (every link resolved) and lies at or below the root,
//   compared component by component; one that leaves it is refused (PermissionDenied). The root is
//   compared as given, so callers pass a canonical one.
// - Local and share listings give the same entry record. A local listing reads every entry without
//   following links, so a link shows as "other" and never as what it points at.
// - A placeholder that a cloud drive leaves for a file it has not downloaded, "." + N + ".icloud", is
//   listed as N with the placeholder kind when N is a section or table-of-contents file (N ending in
//   ".one" or ".onetoc2", in any ASCII case) and N itself is not in the folder; when N is there too the
//   placeholder is dropped.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "notebook/errors/error.hpp"

namespace notebook {

// The values are fixed: discovery stores and shows them.
enum class EntryKind : std::uint8_t {
  File = 0,
  Folder = 1,
  Other = 2,        // a symbolic link, a reparse point on a share, a device and the like
  Placeholder = 3,  // a section or table-of-contents file present only as a cloud drive's placeholder
};

struct FolderEntry {
  std::string name;           // UTF-8
  std::uint64_t size = 0;     // bytes
  std::uint64_t modified = 0; // local: nanoseconds since 1970 (0 before); share: the server's FILETIME
  EntryKind kind = EntryKind::File;
  friend bool operator==(const FolderEntry&, const FolderEntry&) = default;
};

// The search index's maximum number of entries per listed folder.
inline constexpr std::size_t kIndexListingMaximum = 100000;

bool valid_path_component(std::string_view text);
bool valid_relative_path(std::string_view relative);

// `relative` below `root`: the root itself when empty, else root, "/" and the path. Nothing is checked.
std::string join_below(const std::string& root, std::string_view relative);
// The path with every link resolved and "." and ".." removed; the file system's failure otherwise.
IoResult<std::string> canonical_path(const std::string& path);
// Whether `path` is `root` or lies below it, component by component.
bool lies_within(std::string_view root, std::string_view path);

// The canonical path of `relative` below the canonical `root`: InvalidInput for an unacceptable path,
// the file system's failure, or PermissionDenied when it resolves outside the root.
IoResult<std::string> resolve_local_folder(const std::string& root, std::string_view relative);

// The entries of one folder below the canonical `root`, in the file system's order, "." and ".."
// left out. More than `maximum` entries: FileTooLarge (exactly `maximum` list fully); a name that is
// not UTF-8: InvalidData.
IoResult<std::vector<FolderEntry>> list_local_folder(const std::string& root, std::string_view relative,
                                                     std::size_t maximum);

// One file below the canonical `root`, read as a section file is (read_file_consistently); more than
// `limit` bytes: FileTooLarge.
IoResult<std::vector<std::uint8_t>> read_local_notebook_file(const std::string& root, std::string_view relative,
                                                             std::uint64_t limit);

// The placeholder that would stand for the file at `path`: its final component C replaced by
// "." + C + ".icloud"; none when there is no final component or it is not UTF-8.
std::optional<std::string> icloud_placeholder_path(std::string_view path);
// The name N that a placeholder entry stands for, when it is a section or table-of-contents file.
std::optional<std::string_view> icloud_placeholder_target(std::string_view name);

// Share paths, for the share forms of listing and storage: `relative` below the share folder `base`
// ("/" separators; `base` alone when `relative` is empty, `relative` alone when `base` is).
std::string share_path(std::string_view base, std::string_view relative);
// An entry's kind from its share file attributes: reparse point (0x400) first, then directory (0x10).
EntryKind share_entry_kind(std::uint32_t attributes);
// A folder within a share as the share forms take it: backslashes turned into "/", then the path rule.
IoResult<std::string> share_folder_base(std::string_view path);

// Whether `path` (relative to a notebook) lies in one of the named folders: a folder name, with its
// leading and trailing "/" removed, matches the path that equals it or continues it with "/", letters
// compared in ASCII case folding; a name that is empty once trimmed matches every path.
bool path_in_folders(const std::set<std::string>& folders, std::string_view path);

}  // namespace notebook
