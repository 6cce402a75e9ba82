// Creating, checking and opening section caches; the connection settings every cache connection has.
#include "notebook/cache/schema.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>

#include "notebook/cache/base.hpp"
#include "notebook/cache/migrate.hpp"
#include "notebook/local/storage.hpp"
#include "onestore/section/open.hpp"

namespace notebook {

namespace {

constexpr const char* kCreateQueueTables = R"(
    CREATE TABLE base (chunk INTEGER PRIMARY KEY CHECK(chunk>=0), bytes BLOB NOT NULL) STRICT;
    CREATE TABLE remote (chunk INTEGER PRIMARY KEY CHECK(chunk>=0), bytes BLOB NOT NULL) STRICT;
    CREATE TABLE batches (
        id INTEGER PRIMARY KEY AUTOINCREMENT CHECK(id>0),
        sealed TEXT,
        revisions TEXT,
        attempted INTEGER NOT NULL DEFAULT 0 CHECK(attempted IN (0,1)),
        CHECK((sealed IS NULL) = (revisions IS NULL)),
        CHECK(attempted=0 OR sealed IS NOT NULL)
    ) STRICT;
    CREATE TABLE edits (
        id INTEGER PRIMARY KEY AUTOINCREMENT CHECK(id>0),
        batch INTEGER NOT NULL REFERENCES batches(id) ON DELETE CASCADE,
        author TEXT NOT NULL,
        edit TEXT NOT NULL,
        payloads TEXT
    ) STRICT;
    CREATE TABLE payloads (
        sha256 BLOB PRIMARY KEY CHECK(length(sha256)=32),
        bytes BLOB NOT NULL
    ) STRICT;
)";

constexpr const char* kCreateOutcomeTables = R"(
    CREATE TABLE receipts (
        edit_id INTEGER PRIMARY KEY CHECK(edit_id>0),
        revision TEXT NOT NULL
    ) STRICT;
    CREATE TABLE archived (
        edit_id INTEGER PRIMARY KEY CHECK(edit_id>0),
        archive TEXT NOT NULL
    ) STRICT;
    CREATE TABLE assets (
        name TEXT PRIMARY KEY NOT NULL,
        data BLOB NOT NULL,
        sha256 BLOB NOT NULL CHECK(length(sha256)=32)
    ) STRICT;
)";

constexpr const char* kConnectionSettings =
    "PRAGMA locking_mode=EXCLUSIVE; PRAGMA synchronous=FULL; PRAGMA fullfsync=ON; PRAGMA foreign_keys=ON;";

std::atomic<std::uint64_t> creation_counter{0};
std::atomic<std::uint64_t> last_filetime{0};

// Removes the temporary database and its companions, whatever happened.
struct TemporaryCache {
  std::string path;
  ~TemporaryCache() {
    if (path.empty()) return;
    for (const char* suffix : {"", "-wal", "-shm"}) (void)::unlink((path + suffix).c_str());
  }
};

NotebookResult<void> check_image(std::span<const std::uint8_t> image, const std::optional<SectionKey>& key) {
  std::vector<std::uint8_t> copy(image.begin(), image.end());
  auto arena = std::make_shared<onestore::ClearArena>();
  if (key) {
    auto opened = onestore::open_protected_section_image(arena, std::move(copy), *key);
    if (!opened) return notebook_fail(opened.error());
    return {};
  }
  auto opened = onestore::open_section_image(arena, std::move(copy));
  if (!opened) return notebook_fail(opened.error());
  return {};
}

NotebookResult<void> fill_new_cache(Connection& db, std::span<const std::uint8_t> image) {
  auto objects = query_int64(db, "SELECT count(*) FROM sqlite_schema");
  if (!objects) return notebook_fail(objects.error());
  auto application = query_int64(db, "PRAGMA application_id");
  if (!application) return notebook_fail(application.error());
  if (*objects != 0 || *application != 0) {
    return notebook_fail(IoErrorKind::AlreadyExists, "Cache initialization found an existing database");
  }
  const std::string identity = "PRAGMA application_id=" + std::to_string(kCacheApplicationId) +
                               "; PRAGMA user_version=" + std::to_string(kCacheSchemaVersion) + ";";
  if (auto set = db.exec(identity.c_str()); !set) {
    return notebook_fail(set.error());
  }
  if (auto tables = create_cache_tables(db); !tables) return tables;
  return write_image_chunks(db, ImageTable::Base, image);
}

}  // namespace

NotebookResult<Connection> open_cache_connection(const std::string& path) {
  auto db = Connection::open(path, SQLITE_OPEN_READWRITE);
  if (!db) return notebook_fail(db.error());
  if (sqlite3_busy_timeout(db->handle(), 0) != SQLITE_OK) return notebook_fail(db->last_error());
  if (auto settings = db->exec(kConnectionSettings); !settings) return notebook_fail(settings.error());

  auto locking = query_text(*db, "PRAGMA locking_mode");
  if (!locking) return notebook_fail(locking.error());
  auto journal = query_text(*db, "PRAGMA journal_mode");
  if (!journal) return notebook_fail(journal.error());
  if (*locking != "exclusive" || (*journal != "delete" && *journal != "wal")) {
    return notebook_fail(IoErrorKind::InvalidData, "Unsupported cache locking or journal mode");
  }
  static constexpr std::pair<const char*, std::int64_t> kRequired[] = {
      {"PRAGMA synchronous", 2}, {"PRAGMA fullfsync", 1}, {"PRAGMA foreign_keys", 1}};
  for (const auto& [pragma, wanted] : kRequired) {
    auto value = query_int64(*db, pragma);
    if (!value) return notebook_fail(value.error());
    if (*value != wanted) {
      return notebook_fail(IoErrorKind::Unsupported, "Required cache synchronization is unavailable");
    }
  }
  return std::move(*db);
}

NotebookResult<void> enable_cache_wal(Connection& db) {
  auto mode = query_text(db, "PRAGMA journal_mode=WAL");
  if (!mode) return notebook_fail(mode.error());
  if (*mode != "wal") return notebook_fail(IoErrorKind::Unsupported, "The cache cannot use write-ahead logging");
  return {};
}

NotebookResult<void> set_delete_journal_mode(Connection& db) {
  auto mode = query_text(db, "PRAGMA journal_mode=DELETE");
  if (!mode) return notebook_fail(mode.error());
  if (*mode != "delete") {
    return notebook_fail(IoErrorKind::Unsupported, "The database stayed in journal mode " + *mode);
  }
  return {};
}

NotebookResult<Connection> connect_cache(const std::string& path) {
  auto db = open_cache_connection(path);
  if (!db) return db;
  auto application = query_int64(*db, "PRAGMA application_id");
  if (!application) return notebook_fail(application.error());
  auto version = query_int64(*db, "PRAGMA user_version");
  if (!version) return notebook_fail(version.error());
  if (*application != kCacheApplicationId || static_cast<std::uint32_t>(*version) != kCacheSchemaVersion) {
    return notebook_fail(IoErrorKind::InvalidData);
  }
  return db;
}

NotebookResult<void> require_cache_in_place(Connection& db) {
  int moved = 0;
  if (sqlite3_file_control(db.handle(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK) {
    return notebook_fail(db.last_error());
  }
  if (moved != 0) return notebook_fail(IoErrorKind::ResourceBusy, "The cache file was removed or moved while it was opened");
  return {};
}

NotebookResult<void> create_queue_tables(Connection& db) {
  if (auto queue = db.exec(kCreateQueueTables); !queue) return notebook_fail(queue.error());
  return {};
}

NotebookResult<void> create_cache_tables(Connection& db) {
  if (auto queue = create_queue_tables(db); !queue) return queue;
  if (auto outcomes = db.exec(kCreateOutcomeTables); !outcomes) return notebook_fail(outcomes.error());
  return {};
}

NotebookResult<void> commit_cache(Connection& db) {
  auto committed = db.exec("COMMIT");
  if (db.in_transaction()) (void)db.exec("ROLLBACK");  // the COMMIT's failure is the one reported
  if (!committed) return notebook_fail(committed.error());
  return {};
}

void rollback_if_open(Connection& db) {
  if (db.in_transaction()) (void)db.exec("ROLLBACK");  // clean-up after the failure being reported
}

NotebookResult<void> create_cache(const std::string& path, std::span<const std::uint8_t> image,
                                  const std::optional<SectionKey>& key) {
  if (auto checked = check_image(image, key); !checked) return checked;

  const std::uint64_t n = creation_counter.fetch_add(1);
  TemporaryCache temporary{path + ".creating-" + std::to_string(::getpid()) + "-" + std::to_string(n)};
  {
    const int fd = ::open(temporary.path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
      auto failure = io_fail_errno("Cannot create the cache file");
      // Nothing of ours is at the temporary path when the exclusive create failed.
      temporary.path.clear();
      return notebook_fail(failure.error());
    }
    (void)::close(fd);  // nothing was written through it
  }

  {
    auto db = open_cache_connection(temporary.path);
    if (!db) return notebook_fail(db.error());
    if (auto wal = enable_cache_wal(*db); !wal) return wal;
    if (auto begun = db->exec("BEGIN EXCLUSIVE"); !begun) return notebook_fail(begun.error());
    if (auto filled = fill_new_cache(*db, image); !filled) {
      rollback_if_open(*db);
      return filled;
    }
    if (auto committed = commit_cache(*db); !committed) return committed;
    // The last close checkpoints the log into the database file.
    if (auto closed = db->close(); !closed) return notebook_fail(closed.error());
  }

  if (::link(temporary.path.c_str(), path.c_str()) != 0) {
    return notebook_fail(io_fail_errno("Cannot put the cache file in place").error());
  }
  // The queue is written into this file as soon as it opens: its name must survive a crash as surely
  // as its content, or acknowledged edits could go with it. A cache whose name cannot be made durable
  // is taken away again, so a failure still leaves no file.
  if (auto synced = sync_path(parent_folder(path), true); !synced) {
    (void)::unlink(path.c_str());  // the failure being reported is the sync's
    return notebook_fail(synced.error());
  }
  return {};
}

NotebookResult<Connection> open_cache_database(const std::string& path) {
  auto db = open_cache_connection(path);
  if (!db) return db;
  auto application = query_int64(*db, "PRAGMA application_id");
  if (!application) return notebook_fail(application.error());
  if (*application != kCacheApplicationId) return notebook_fail(IoErrorKind::InvalidData, "Not a notebook cache");
  // The read above took the lock that the connection keeps to its close.
  if (auto in_place = require_cache_in_place(*db); !in_place) return std::unexpected(std::move(in_place.error()));
  auto integrity = query_text(*db, "PRAGMA quick_check");
  if (!integrity) return notebook_fail(integrity.error());
  if (*integrity != "ok") return notebook_fail(IoErrorKind::InvalidData, "Cache integrity check failed");

  auto read_version = query_int64(*db, "PRAGMA user_version");
  if (!read_version) return notebook_fail(read_version.error());
  const auto version = static_cast<std::uint32_t>(*read_version);
  switch (version) {
    case 14:
      if (auto converted = convert_v14_cache(*db, path); !converted) return notebook_fail(converted.error());
      break;
    case 15:
      if (auto upgraded = upgrade_v15_cache(*db); !upgraded) return notebook_fail(upgraded.error());
      break;
    case kCacheSchemaVersion:
      break;
    default:
      return notebook_fail(IoErrorKind::InvalidData, "Cache schema version " + std::to_string(version) +
                                                         " is not the supported version " +
                                                         std::to_string(kCacheSchemaVersion));
  }
  if (auto wal = enable_cache_wal(*db); !wal) return notebook_fail(wal.error());
  return db;
}

CacheFileKind cache_file_kind(const std::string& path) {
  // The SQLite header: a 16-byte magic text, user_version big-endian at 60, application_id at 68. A
  // write-ahead log may hold a later header, but neither field changes between schemas 14 and 16 but
  // by an upgrade this program makes, which leaves the version in that range.
  constexpr std::string_view kMagic{"SQLite format 3\0", 16};
  std::array<std::uint8_t, 100> header{};
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return CacheFileKind::Other;
  const ssize_t got = ::pread(fd, header.data(), header.size(), 0);
  ::close(fd);
  if (got != static_cast<ssize_t>(header.size())) return CacheFileKind::Other;
  if (std::string_view(reinterpret_cast<const char*>(header.data()), kMagic.size()) != kMagic) return CacheFileKind::Other;
  auto be32 = [&](std::size_t at) {
    return (std::uint32_t{header[at]} << 24) | (std::uint32_t{header[at + 1]} << 16) |
           (std::uint32_t{header[at + 2]} << 8) | std::uint32_t{header[at + 3]};
  };
  const std::uint32_t version = be32(60);
  if (be32(68) != static_cast<std::uint32_t>(kCacheApplicationId) || version < 14 || version > kCacheSchemaVersion) {
    return CacheFileKind::Other;
  }
  return CacheFileKind::Cache;
}

NotebookResult<Connection> open_or_create_cache_database(const std::string& path, std::span<const std::uint8_t> image,
                                                         const std::optional<SectionKey>& key) {
  struct stat status{};
  if (::stat(path.c_str(), &status) != 0) {
    auto created = create_cache(path, image, key);
    const IoError* io = created ? nullptr : created.error().io();
    if (!created && !(io && io->kind == IoErrorKind::AlreadyExists)) return std::unexpected(created.error());
  }
  return open_cache_database(path);
}

std::uint64_t next_filetime() {
  constexpr std::uint64_t kUnixEpoch = 116444736000000000ull;
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  std::uint64_t t = kUnixEpoch;
  if (since.count() > 0) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    t = static_cast<std::uint64_t>(ns / 1000000000) * 10000000ull +
        static_cast<std::uint64_t>(ns % 1000000000) / 100 + kUnixEpoch;
  }
  std::uint64_t last = last_filetime.load();
  for (;;) {
    const std::uint64_t next = t > last ? t : last + 1;
    if (last_filetime.compare_exchange_weak(last, next)) return next;
  }
}

}  // namespace notebook
