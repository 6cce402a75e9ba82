// Location texts, replica folders and the paths of cache files in them.
#include "notebook/cache/replicas.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "notebook/cache/schema.hpp"
#include "notebook/cache/seal.hpp"
#include "notebook/json/listing.hpp"
#include "notebook/local/storage.hpp"
#include "notebook/sqlite/sqlite.hpp"
#include "onestore/read/header.hpp"
#include "onestore/support/error.hpp"

namespace notebook {

namespace {

constexpr std::string_view kReplicas = "replicas";
constexpr std::string_view kLocationFile = "location";

std::string joined(std::string_view folder, std::string_view name) {
  std::string out(folder);
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

bool present(const std::string& path) {
  struct stat status{};
  return ::lstat(path.c_str(), &status) == 0;
}

// The location file of a replica folder: a regular file of at most kLocationLimit bytes, read whole.
constexpr std::size_t kLocationLimit = 64 * 1024;

std::optional<std::string> read_location(const std::string& folder) {
  const std::string path = joined(folder, kLocationFile);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  struct Closer {
    int fd;
    ~Closer() { (void)::close(fd); }  // read-only: nothing to lose on close
  } closer{fd};
  struct stat status{};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  std::string text(kLocationLimit + 1, '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > kLocationLimit) return std::nullopt;
  text.resize(got);
  return text;
}

// A database failure met while preparing `path` for a move, as the I/O failure the move reports.
IoError move_failure(const std::string& path, const DatabaseError& error) {
  if (error.kind == DatabaseError::Kind::Sqlite && (error.code == SQLITE_BUSY || error.code == SQLITE_LOCKED)) {
    return IoError(IoErrorKind::ResourceBusy, "The cache " + path + " is in use and cannot be moved");
  }
  if (error.kind == DatabaseError::Kind::Sqlite && error.code == SQLITE_NOTADB) {
    return IoError(IoErrorKind::InvalidData, path + " is not a notebook cache");
  }
  return IoError(IoErrorKind::Other, "Cannot prepare " + path + " for moving: " + to_string(error));
}

IoError move_failure(const std::string& path, const NotebookError& error) {
  if (const IoError* io = error.io()) return *io;
  if (const auto* database = std::get_if<notebook_error::Database>(&error.value)) {
    return move_failure(path, database->error);
  }
  return IoError(IoErrorKind::Other, "Cannot prepare " + path + " for moving: " + to_string(error));
}

// Leaves the cache at `path` whole in its one file: taken with an exclusive lock and no waiting (another
// connection holding it is busy), the log checkpointed to its end and the journal switched to a
// rollback one, which removes the log, then closed.
IoResult<void> fold_cache_log(const std::string& path) {
  auto db = Connection::open(path, SQLITE_OPEN_READWRITE);
  if (!db) return std::unexpected(move_failure(path, db.error()));
  if (sqlite3_busy_timeout(db->handle(), 0) != SQLITE_OK) return std::unexpected(move_failure(path, db->last_error()));
  // Set before the first read, so the log's index is kept in this process and no "-shm" is used.
  if (auto exclusive = db->exec("PRAGMA locking_mode=EXCLUSIVE"); !exclusive) {
    return std::unexpected(move_failure(path, exclusive.error()));
  }
  // The write lock now, kept to the close: a reader elsewhere would otherwise keep its lock unnoticed.
  if (auto locked = db->exec("BEGIN EXCLUSIVE"); !locked) return std::unexpected(move_failure(path, locked.error()));
  auto application = query_int64(*db, "PRAGMA application_id");
  if (auto ended = db->exec("COMMIT"); !ended) return std::unexpected(move_failure(path, ended.error()));
  if (!application) return std::unexpected(move_failure(path, application.error()));
  if (*application != kCacheApplicationId) return io_fail(IoErrorKind::InvalidData, path + " is not a notebook cache");

  // The first column is 1 when the checkpoint could not run to the log's end.
  auto blocked = query_int64(*db, "PRAGMA wal_checkpoint(TRUNCATE)");
  if (!blocked) return std::unexpected(move_failure(path, blocked.error()));
  if (*blocked != 0) return io_fail(IoErrorKind::ResourceBusy, "The log of the cache " + path + " could not be folded in");
  if (auto journal = set_delete_journal_mode(*db); !journal) return std::unexpected(move_failure(path, journal.error()));
  if (auto closed = db->close(); !closed) return std::unexpected(move_failure(path, closed.error()));

  // What SQLite leaves of the log must be nothing, or an empty file that cannot be replayed.
  const std::string log = path + "-wal";
  struct stat status{};
  if (::lstat(log.c_str(), &status) == 0) {
    if (status.st_size != 0) return io_fail(IoErrorKind::InvalidData, "The log of the cache " + path + " still holds changes");
    if (::unlink(log.c_str()) != 0 && errno != ENOENT) return io_fail_errno("Cannot remove " + log);
  } else if (errno != ENOENT) {
    return io_fail_errno("Cannot read " + log);
  }
  return {};
}

}  // namespace

IoResult<void> make_folders(const std::string& path) {
  for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string prefix = path.substr(0, end);
    if (!prefix.empty() && ::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
      return io_fail_errno("Cannot create the folder " + prefix);
    }
    if (end == std::string::npos) return {};
  }
}

bool is_own_temporary(std::string_view entry, const OwnNames& own) {
  constexpr std::size_t kSuffix = 7;  // "-" and mkostemp's six letters or digits
  if (entry.size() < 1 + 1 + kSuffix || entry.front() != '.') return false;
  const std::string_view suffix = entry.substr(entry.size() - kSuffix);
  if (suffix.front() != '-') return false;
  for (const char c : suffix.substr(1)) {
    if (!(c >= 'A' && c <= 'Z') && !(c >= 'a' && c <= 'z') && !(c >= '0' && c <= '9')) return false;
  }
  return own && own(entry.substr(1, entry.size() - 1 - kSuffix));
}

namespace {

// Removes `entry` of the folder when it is a regular file whose flock no one holds. The lock is taken on
// our own descriptor and kept until the name is gone, and the name must still be that file, so a writer
// that had just made it (and not yet locked it) finds its temporary gone once it holds the lock.
void remove_if_abandoned(int folder, const char* entry) {
  const int fd = ::openat(folder, entry, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat opened{};
  struct stat named{};
  if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      ::fstatat(folder, entry, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev &&
      named.st_ino == opened.st_ino) {
    (void)::unlinkat(folder, entry, 0);  // passed over on failure: the next write tries again
  }
  (void)::close(fd);
}

void remove_abandoned_temporaries(const std::string& folder, const OwnNames& own) {
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return;
  for (const dirent* entry = ::readdir(listing); entry != nullptr; entry = ::readdir(listing)) {
    if (is_own_temporary(entry->d_name, own)) remove_if_abandoned(::dirfd(listing), entry->d_name);
  }
  (void)::closedir(listing);
}

// A new temporary for `target`, locked, still under its name (see remove_if_abandoned).
IoResult<std::pair<int, std::string>> make_locked_temporary(const std::string& folder, std::string_view name,
                                                            const std::string& target) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string temporary = folder + "/." + std::string(name) + "-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return io_fail_errno("Cannot create a temporary file for " + target);
    struct stat opened{};
    struct stat named{};
    int locked = 0;
    while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (locked == 0 && ::fstat(fd, &opened) == 0 && ::lstat(temporary.c_str(), &named) == 0 &&
        named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
      return std::pair(fd, std::move(temporary));
    }
    const int error = errno;
    if (locked != 0) (void)::unlink(temporary.c_str());
    (void)::close(fd);
    if (locked != 0) {
      errno = error;
      return io_fail_errno("Cannot lock a temporary file for " + target);
    }
  }
  return io_fail(IoErrorKind::WouldBlock, "Cannot keep a temporary file for " + target);
}

}  // namespace

IoResult<void> write_file_by_rename(const std::string& folder, std::string_view name,
                                    std::span<const std::uint8_t> bytes, const OwnNames& own,
                                    const TemporaryFileIo& through) {
  remove_abandoned_temporaries(folder, [&](std::string_view other) { return other == name || (own && own(other)); });
  const std::string target = folder + "/" + std::string(name);
  auto made = make_locked_temporary(folder, name, target);
  if (!made) return std::unexpected(made.error());
  const auto& [fd, temporary] = *made;
  std::unique_ptr<SectionFileIo> file = through ? through(fd) : std::make_unique<LocalFileIo>(fd);
  auto written = write_all(*file, 0, bytes);
  if (written) written = file->sync();
  if (written && ::rename(temporary.c_str(), target.c_str()) != 0) written = io_fail_errno("Cannot write " + target);
  if (!written) (void)::unlink(temporary.c_str());  // ours and unfinished; the failure above is what is reported
  // Closing drops the lock, once the temporary's name is gone either way; the bytes were synced before
  // the rename, so the close has nothing left to report.
  (void)::close(fd);
  if (!written) return written;
  return sync_path(folder, true);
}

std::string location_text(std::string_view base, std::string_view name) {
  if (base.empty()) return std::string(name);
  std::string out(base);
  out += '/';
  out += name;
  return out;
}

std::pair<std::string, std::string> split_location(std::string_view location) {
  const auto slash = location.rfind('/');
  if (slash == std::string_view::npos) return {std::string(), std::string(location)};
  return {std::string(location.substr(0, slash)), std::string(location.substr(slash + 1))};
}

std::string section_location(std::string_view notebook_location, const SectionEntry& entry) {
  if (!entry.inside_folder || !entry.copy) return std::string(notebook_location);
  std::string out(notebook_location);
  out += '/';
  out += entry.path;
  return out;
}

std::string share_location(std::string_view host, std::string_view share, std::string_view folder) {
  std::string path(folder);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  const auto first = path.find_first_not_of('/');
  path = first == std::string::npos ? std::string() : path.substr(first, path.find_last_not_of('/') - first + 1);
  std::string out = "smb://";
  out += host;
  out += '/';
  out += share;
  out += '/';
  out += path;
  return out;
}

std::string section_replica_path(std::string_view cache_root, std::string_view location) {
  return joined(joined(cache_root, kReplicas), sha256_hex({reinterpret_cast<const std::uint8_t*>(location.data()), location.size()}));
}

std::string section_replica_dir(std::string_view cache_root, std::string_view notebook_location,
                                const SectionEntry& entry) {
  return section_replica_path(cache_root, section_location(notebook_location, entry));
}

IoResult<std::string> create_replica_dir(std::string_view cache_root, std::string_view location) {
  std::string folder = section_replica_path(cache_root, location);
  struct stat status{};
  if (::stat(joined(folder, kLocationFile).c_str(), &status) == 0) return folder;
  if (auto made = make_folders(folder); !made) return std::unexpected(made.error());
  // Written whole or not at all, so that a crash never leaves a part of a text naming another notebook.
  const auto text = std::span(reinterpret_cast<const std::uint8_t*>(location.data()), location.size());
  if (auto written = write_file_by_rename(folder, kLocationFile, text); !written) return std::unexpected(written.error());
  return folder;
}

std::string cache_file_path(std::string_view replica_folder, const onestore::Guid& identity) {
  return joined(replica_folder, hex_lower(identity.bytes) + ".sqlite");
}

IoResult<void> remove_cache_files(const std::string& path) {
  for (const std::string& file : {path, path + "-wal", path + "-shm"}) {
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) return io_fail_errno("Cannot remove " + file);
  }
  return {};
}

bool remove_idle_cache(const std::string& path) {
  auto db = connect_cache(path);
  if (!db) return false;
  // Dropped, the connection rolls this back and closes: after the names are gone, so the lock covers them.
  if (auto locked = db->exec("BEGIN EXCLUSIVE"); !locked) return false;
  if (!require_cache_in_place(*db)) return false;
  auto summary = read_cache_summary(*db);
  if (!summary || summary->edits != 0) return false;
  // The close must leave the log's name alone: by then a new cache may stand under these names.
  int persist = 1;
  (void)sqlite3_file_control(db->handle(), "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
  // The companions go first: a log left behind would be replayed into a later cache of the same name.
  for (const char* suffix : {"-wal", "-shm"}) (void)::unlink((path + suffix).c_str());
  return ::unlink(path.c_str()) == 0;
}

IoResult<void> move_cache_files(const std::string& from, const std::string& to) {
  struct stat status{};
  if (::lstat(from.c_str(), &status) != 0) return io_fail_errno("Cannot move the cache " + from);
  if (!S_ISREG(status.st_mode)) return io_fail(IoErrorKind::InvalidInput, from + " is not a cache file");
  // A log or journal at the target would be replayed into the database moved there.
  for (const std::string& taken : {to, to + "-wal", to + "-journal"}) {
    if (present(taken)) return io_fail(IoErrorKind::AlreadyExists, "A cache is already at " + taken);
  }
  if (auto folded = fold_cache_log(from); !folded) return folded;
  if (auto moved = rename_without_replacing(from, to, "Cannot move the cache " + from + " to " + to); !moved) {
    return moved;
  }
  // The index of a log that is gone: nothing reads it, and no database is at that name any longer.
  (void)::unlink((from + "-shm").c_str());
  if (auto synced = sync_path(parent_folder(to), true); !synced) return synced;
  if (parent_folder(from) == parent_folder(to)) return {};
  return sync_path(parent_folder(from), true);
}

void remove_empty_replica(const std::string& folder) {
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), &::closedir);
  if (!listing) return;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(listing.get());
    if (!entry) {
      if (errno != 0) return;  // an entry that cannot be read may be anything
      break;
    }
    const std::string_view name = entry->d_name;
    if (name != "." && name != ".." && name != kLocationFile) return;
  }
  // Best effort by design: a folder that stays is found empty again next time.
  (void)::unlink(joined(folder, kLocationFile).c_str());
  (void)::rmdir(folder.c_str());
}

std::vector<std::string> read_replica_root(std::string_view cache_root) {
  std::vector<std::string> folders;
  const std::string replicas = joined(cache_root, kReplicas);
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(replicas.c_str()), &::closedir);
  if (!listing) return folders;
  while (const dirent* entry = ::readdir(listing.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    folders.push_back(joined(replicas, name));
  }
  return folders;
}

std::vector<std::string> orphaned_replicas(std::string_view cache_root) {
  std::vector<std::string> orphaned;
  for (const std::string& folder : read_replica_root(cache_root)) {
    const auto location = read_location(folder);
    // Only a local path can be looked at; a text holding a NUL names no path at all.
    if (!location || !location->starts_with('/') || location->find('\0') != std::string::npos) continue;
    // Gone means nothing is there; a path that cannot be looked at now (no permission) may be back.
    struct stat status{};
    if (::stat(location->c_str(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR)) orphaned.push_back(folder);
  }
  return orphaned;
}

bool header_same_or_newer(const EditSnapshot& a, const EditSnapshot& b) {
  if (a.length == b.length && a.header == b.header) return true;
  auto newer = onestore::parse_store_header(a.header);
  auto older = onestore::parse_store_header(b.header);
  if (!newer || !older) return false;
  return newer->nFileVersionGeneration > older->nFileVersionGeneration;
}

}  // namespace notebook
