// The section cache file: its identity, its eight tables, the settings every connection to it has, its
// atomic creation from a section image, the checks made when it is opened, and the upgrade of files of
// schema 15 (files of schema 14 are converted by migrate.hpp).
//
// Identity, in the SQLite header: application_id 0x4F4E454F ("ONEO" read big-endian), user_version 16.
// Recovery archives (recovery.hpp) carry 0x4F4E4552 ("ONER") instead, so an archive is never taken for
// a live cache.
//
// Tables, all STRICT:
//   base, remote  chunk INTEGER PRIMARY KEY >= 0, bytes BLOB NOT NULL: an image as 16,384-byte chunks
//                 (base.hpp lays them out)
//   batches       id AUTOINCREMENT > 0, sealed TEXT, revisions TEXT (both NULL while open, both set once
//                 sealed), attempted 0 or 1 (only a sealed batch is attempted); sqlite_sequence keeps the
//                 high-water mark so that a batch id is never handed out twice in one file
//   edits         id AUTOINCREMENT > 0, batch -> batches(id) ON DELETE CASCADE, author, edit, payloads
//   payloads      sha256 BLOB of 32 bytes PRIMARY KEY, bytes
//   receipts      edit_id > 0 PRIMARY KEY, revision TEXT      (by value: they outlive the edits rows)
//   archived      edit_id > 0 PRIMARY KEY, archive TEXT
//   assets        name TEXT PRIMARY KEY, data BLOB, sha256 BLOB of 32 bytes
//
// Every connection is exclusive (locking_mode EXCLUSIVE) with lock waits off, synchronous FULL, fullfsync
// and foreign keys on, and each setting is read back before the connection is used. A second connection
// to a held cache fails at once with a busy failure instead of waiting.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "notebook/errors/notebook_error.hpp"
#include "notebook/sqlite/sqlite.hpp"
#include "onestore/protected/protection.hpp"

namespace notebook {

inline constexpr std::int64_t kCacheApplicationId = 0x4F4E454F;     // 1330529615
inline constexpr std::int64_t kRecoveryApplicationId = 0x4F4E4552;  // 1330529618
inline constexpr std::uint32_t kCacheSchemaVersion = 16;
inline constexpr std::size_t kImageChunkSize = 16384;

// The unlock material of a protected section as the cache carries it: shared, never copied.
using SectionKey = onestore::SectionProtection;

// A connection with the settings above, to a file that must exist.
NotebookResult<Connection> open_cache_connection(const std::string& path);
// Switches the connection to write-ahead logging and requires SQLite to answer "wal".
NotebookResult<void> enable_cache_wal(Connection& db);
// Switches the connection back to a rollback journal (the log folded in and removed) and requires SQLite
// to answer "delete": a file in this mode holds everything in itself, so it can be copied or moved alone.
NotebookResult<void> set_delete_journal_mode(Connection& db);
// A plain connection to a cache of the current schema: identity and version checked, nothing changed.
NotebookResult<Connection> connect_cache(const std::string& path);
// Whether the file the connection holds is still the one its path names, asked once the connection holds
// its lock. A cache is removed (remove_idle_cache) or moved (move_cache_files) under its lock, so a
// connection that opened the file before and locked it after holds a file no one finds under the path
// again: nothing may be queued into it or removed by that name. ResourceBusy when it went.
NotebookResult<void> require_cache_in_place(Connection& db);

// Creates a new cache at `path` whose base image is `image`, checked first by opening it as a section
// (with the key when given). Built under a temporary name beside the target and hard-linked into place,
// so the target appears only complete and an existing file is never replaced (AlreadyExists). A failure
// leaves no file at the target and no temporary files.
NotebookResult<void> create_cache(const std::string& path, std::span<const std::uint8_t> image,
                                  const std::optional<SectionKey>& key);

// Opens an existing cache for its owner: connection, identity, the file still under its path
// (require_cache_in_place), integrity check, the conversion or upgrade of an older schema (14:
// migrate.hpp; 15: below), then write-ahead logging. The owner thread is started on the connection by its
// caller.
NotebookResult<Connection> open_cache_database(const std::string& path);

// A section without a cache yet gets one: when nothing is at `path`, create_cache (another opener that
// created it meanwhile, AlreadyExists, is no failure), then open_cache_database.
NotebookResult<Connection> open_or_create_cache_database(const std::string& path, std::span<const std::uint8_t> image,
                                                         const std::optional<SectionKey>& key);

// What a file found where a cache may lie holds, by its SQLite header alone (no lock taken, nothing
// changed): a cache of a schema this program opens (application id kCacheApplicationId, user_version 14
// to 16), or anything else, a missing or unreadable file included. Only a Cache is ever moved into a
// replica folder: a file taken there that is no cache would keep its section from opening for good.
enum class CacheFileKind : std::uint8_t { Cache, Other };
CacheFileKind cache_file_kind(const std::string& path);

// The two schema scripts, in the caller's transaction.
NotebookResult<void> create_cache_tables(Connection& db);
// The first of them alone: base, remote, batches, edits and payloads, the tables a schema-14 file lacks.
NotebookResult<void> create_queue_tables(Connection& db);
// "COMMIT"; when the connection is still in a transaction afterwards, "ROLLBACK" (its own failure
// dropped). The COMMIT's result.
NotebookResult<void> commit_cache(Connection& db);
// "ROLLBACK" when a transaction is open, its failure dropped: the clean-up after an earlier failure.
void rollback_if_open(Connection& db);

// Rebuilds batches of a schema-15 file under the current definition, keeping its ids and high-water
// mark, checks that every edit keeps its batch and marks the file schema 16, in one exclusive
// transaction; a failure leaves the file at schema 15.
NotebookResult<void> upgrade_v15_cache(Connection& db);

// The current time as a FILETIME, strictly increasing within the process.
std::uint64_t next_filetime();

}  // namespace notebook
