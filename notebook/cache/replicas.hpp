// Location texts and replica folders: where on the local disk the cache of a section lies.
//
// A location text names a notebook, or a section, independently of any one machine path: a local
// notebook's is its folder path as text (the storage's `location`), a notebook on a share's is
// "smb://" + host + "/" + share + "/" + folder. Location texts are compared byte for byte, so each is
// built in one place only: `share_location` for a share, `section_location` for the folder of a
// section's cache.
//
// Layout under the cache root:
//   replicas/                  one folder per location text
//   replicas/<key>/            a replica folder; key = SHA-256 of the location text's UTF-8 bytes as 64
//                              lowercase hexadecimal digits
//   replicas/<key>/location    the location text, exactly its bytes, nothing added; written whole or not
//                              at all (under a temporary name, then renamed)
//   replicas/<key>/<id>.sqlite the cache database of a section of that location (id: 32 lowercase
//                              hexadecimal digits of its 16-byte identity in byte order), with its "-wal"
//                              and "-shm" companions
//
// What stays true: every section of a notebook has its notebook's location, so a notebook's caches share
// one replica folder, told apart by file name; only a copy (discovery preferred another file of the
// notebook with the same identity) has a folder of its own. Every caller that names a section's cache
// folder goes through `section_location`.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "notebook/io/error.hpp"
#include "onestore/support/identity.hpp"

namespace notebook {

// What the replica layout needs of a notebook's record of one of its sections.
struct SectionEntry {
  std::string path;           // relative to the notebook's folder, "/" between components
  bool inside_folder = true;  // false when the notebook was opened from this single section file
  bool copy = false;          // another file of the notebook has the same identity and was preferred
};

// `name` when `base` is empty, else base, "/" and name; nothing is normalized.
std::string location_text(std::string_view base, std::string_view name);
// The text before the last "/" and the text after it; without a "/", the empty text and the whole.
std::pair<std::string, std::string> split_location(std::string_view location);

// The location whose replica folder holds the section's cache: the notebook's own, except for a copy
// inside the notebook's folder, which has the notebook's location, "/" and its relative path.
std::string section_location(std::string_view notebook_location, const SectionEntry& entry);
// "smb://", host, "/", share, "/" and the folder path with every backslash turned into "/" and every "/"
// at either end removed (an empty path leaves the text ending in "/").
std::string share_location(std::string_view host, std::string_view share, std::string_view folder);

// The replica folder of a location text below the cache root. Pure: touches no file.
std::string section_replica_path(std::string_view cache_root, std::string_view location);
// The replica folder of a section of a notebook: section_replica_path of its section_location.
std::string section_replica_dir(std::string_view cache_root, std::string_view notebook_location,
                                const SectionEntry& entry);
// The replica folder of a location, made (with every missing parent, mode 0777 before the umask) and
// given its location file unless that file is there already; an existing folder is neither compared
// nor rewritten.
IoResult<std::string> create_replica_dir(std::string_view cache_root, std::string_view location);

// The path of a section's cache file in the replica folder: the identity's 32 digits and ".sqlite",
// joined with a "/" unless the folder ends in one.
std::string cache_file_path(std::string_view replica_folder, const onestore::Guid& identity);
// Removes a cache file, then its "-wal" and "-shm" companions. A missing file is no failure; the first
// other failure stops it (later files stay) and is returned.
IoResult<void> remove_cache_files(const std::string& path);

// mkdir -p: each missing folder on the way made with 0777 before the umask.
IoResult<void> make_folders(const std::string& path);
// A small file of the cache directory replaced whole or not at all: the bytes are written and synced to
// a temporary file beside it (".", the name and a random suffix), which is then renamed into place and
// the folder synced. On failure the temporary file is removed and an existing file is left as it was.
IoResult<void> write_file_by_rename(const std::string& folder, std::string_view name,
                                    std::span<const std::uint8_t> bytes);

}  // namespace notebook
