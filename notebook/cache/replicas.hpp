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
// folder goes through `section_location`. A cache moves between replica folders only as one file whose
// log is folded in, and never onto another cache: its queued edits are nowhere else.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "notebook/cache/base.hpp"
#include "notebook/errors/error.hpp"
#include "notebook/local/storage.hpp"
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
// Removes a cache that holds no queued edits, with its "-wal" and "-shm" companions, and says whether it
// did. The cache is taken with an exclusive lock that is kept from before the count of its edits until
// its last name is gone: an owner queues edits only while it holds the cache's lock, so none can come
// between the count and the removal, and one that opened the file meanwhile refuses it once it has the
// lock (require_cache_in_place). A cache that is held elsewhere, that does not open or summarise, whose
// path names another file by the time the lock is held, or that holds edits stays as it is; so does
// what a failed removal leaves.
bool remove_idle_cache(const std::string& path);

// Moves the cache database at `from` to `to` (cache file paths) so that it never parts from its log: the
// database is taken with an exclusive lock, its log folded in and the file switched to a rollback journal,
// closed, and then renamed without replacing; the leftover "-shm" of the source goes last. A "-wal" moved
// on its own would be replayed into whatever database is at the other name, so no companion is ever
// renamed. Nothing is moved when: there is no file at `from` (NotFound); a database, a log or a journal is
// at `to` (AlreadyExists); the file is not a notebook cache (InvalidData); another connection holds it
// (ResourceBusy); the log cannot be emptied. A failure to make the new name durable is reported after
// the move.
IoResult<void> move_cache_files(const std::string& from, const std::string& to);

// Removes a replica folder that holds nothing but its location file, if it can; a folder holding anything
// else, or one that cannot be listed, stays. An empty folder (not even the location file) goes too.
void remove_empty_replica(const std::string& folder);
// The replica folders below the cache root whose notebook was a local folder that is gone: the location
// text begins with "/" and nothing is at that path (a path that cannot be looked at for another reason,
// such as permission, is not gone). Folders without a readable location file and locations
// of other kinds ("smb://...") are never orphaned; an unreadable "replicas" folder gives none. In listing
// order.
std::vector<std::string> orphaned_replicas(std::string_view cache_root);
// The entries of the cache root's "replicas" folder as paths, in listing order; none when it is missing
// or cannot be read.
std::vector<std::string> read_replica_root(std::string_view cache_root);

// Whether the file `a` records (its first 1024 bytes and length: a section file's snapshot, a cache's
// base header) is the file `b` records or a later generation of it: the same length and header bytes, or
// two headers that parse with a's file-version generation above b's. A header that does not parse is
// never newer; equal generations with other bytes are not the same file.
bool header_same_or_newer(const EditSnapshot& a, const EditSnapshot& b);

// mkdir -p: each missing folder on the way made with 0777 before the umask.
IoResult<void> make_folders(const std::string& path);
// Which names of a folder the temporaries of write_file_by_rename there may stand for, besides the name
// being written.
using OwnNames = std::function<bool(std::string_view name)>;
// The file a temporary's bytes go through: the local file by default; a test passes one that stops the
// process at a chosen write.
using TemporaryFileIo = std::function<std::unique_ptr<SectionFileIo>(int fd)>;

// Whether `entry` is a temporary of write_file_by_rename for a name `own` accepts: ".", the name, "-" and
// six letters or digits.
bool is_own_temporary(std::string_view entry, const OwnNames& own);

// A small file of the cache directory replaced whole or not at all: the bytes are written and synced to
// a temporary file beside it (".", the name, "-" and six random letters or digits), which is then renamed
// into place and the folder synced. On failure the temporary file is removed and an existing file is left
// as it was.
//
// A process killed in the middle leaves its temporary behind, so each write first removes the folder's
// stale temporaries of `name` and of the names `own` accepts. The writer holds an exclusive flock(2) on
// its temporary from before its first byte until it is renamed or removed, and the kernel drops the lock
// with the process: a temporary whose lock can be taken has no living writer and goes; one that is locked
// is being written and stays. Nothing else of the folder is touched, and a failure to remove is passed
// over.
IoResult<void> write_file_by_rename(const std::string& folder, std::string_view name,
                                    std::span<const std::uint8_t> bytes, const OwnNames& own = {},
                                    const TemporaryFileIo& through = {});

}  // namespace notebook
