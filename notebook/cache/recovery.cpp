// The recovery export of a cache and its statistics.
#include "notebook/cache/recovery.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "notebook/cache/base.hpp"
#include "notebook/cache/schema.hpp"
#include "notebook/local/storage.hpp"

namespace notebook {

namespace {

struct TargetParts {
  std::string folder;
  std::string name;
};

// The target's folder and final name. "." components and trailing slashes are not names; a last
// component of ".." or none at all has no file name to give the archive.
std::optional<TargetParts> split_target(const std::string& target) {
  std::vector<std::string> components;
  std::size_t start = 0;
  while (start <= target.size()) {
    const auto slash = target.find('/', start);
    const auto end = slash == std::string::npos ? target.size() : slash;
    std::string part = target.substr(start, end - start);
    if (!part.empty() && part != ".") components.push_back(std::move(part));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  if (components.empty() || components.back() == "..") return std::nullopt;
  TargetParts parts;
  parts.name = components.back();
  components.pop_back();
  if (!target.empty() && target.front() == '/') parts.folder = "/";
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (i > 0) parts.folder += "/";
    parts.folder += components[i];
  }
  if (parts.folder.empty()) parts.folder = ".";
  return parts;
}

struct TemporaryArchive {
  std::string path;
  bool kept = false;
  ~TemporaryArchive() {
    if (!kept && !path.empty()) (void)::unlink(path.c_str());  // nothing to report: the export failed
  }
};

NotebookResult<void> copy_into(Connection& cache, const std::string& temporary) {
  auto copy = open_cache_connection(temporary);
  if (!copy) return std::unexpected(copy.error());
  sqlite3_backup* backup = sqlite3_backup_init(copy->handle(), "main", cache.handle(), "main");
  if (!backup) return notebook_fail(copy->last_error());
  const int stepped = sqlite3_backup_step(backup, -1);
  (void)sqlite3_backup_finish(backup);  // the step's code decides; finishing only frees the backup
  if (stepped == SQLITE_OK || stepped == SQLITE_BUSY || stepped == SQLITE_LOCKED) {
    return notebook_fail(IoErrorKind::WouldBlock, "Recovery export could not acquire the database snapshot");
  }
  if (stepped != SQLITE_DONE) {
    DatabaseError error;
    error.code = stepped & 0xFF;
    error.extended = stepped;
    error.message = sqlite3_errstr(stepped);
    return notebook_fail(std::move(error));
  }
  if (auto journal = set_delete_journal_mode(*copy); !journal) return journal;
  const std::string identity = "PRAGMA application_id=" + std::to_string(kRecoveryApplicationId);
  if (auto marked = copy->exec(identity.c_str()); !marked) return notebook_fail(marked.error());
  if (auto closed = copy->close(); !closed) return notebook_fail(closed.error());
  return {};
}

NotebookResult<std::int64_t> image_length(Connection& db, ImageTable table) {
  auto header = read_image_header(db, table);
  if (!header) return std::unexpected(header.error());
  return *header ? static_cast<std::int64_t>((*header)->length) : 0;
}

}  // namespace

NotebookResult<void> export_recovery_copy(Connection& cache, const std::string& target, bool replace) {
  const auto parts = split_target(target);
  if (!parts) return notebook_fail(IoErrorKind::InvalidInput, "Provide a new recovery archive filename");
  const std::string final_path = parts->folder == "/" ? "/" + parts->name : parts->folder + "/" + parts->name;

  std::string pattern = parts->folder + "/.onestore-recovery-XXXXXX";
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return notebook_fail(io_fail_errno("Cannot create the recovery archive").error());
  (void)::close(fd);  // nothing was written through it
  TemporaryArchive temporary{pattern};

  if (auto copied = copy_into(cache, temporary.path); !copied) return copied;
  if (auto synced = sync_path(temporary.path, false); !synced) return notebook_fail(synced.error());
  if (replace) {
    if (::rename(temporary.path.c_str(), final_path.c_str()) != 0) {
      return notebook_fail(io_fail_errno("Cannot place the recovery archive").error());
    }
  } else if (auto moved = rename_without_replacing(temporary.path, final_path, "Cannot place the recovery archive");
             !moved) {
    return notebook_fail(moved.error());
  }
  temporary.kept = true;
  if (auto synced = sync_path(parts->folder, true); !synced) return notebook_fail(synced.error());
  return {};
}

NotebookResult<CacheStatistics> cache_statistics(Connection& cache) {
  CacheStatistics statistics;
  {
    auto assets = cache.prepare("SELECT count(*),coalesce(sum(length(data)),0) FROM assets");
    if (!assets) return notebook_fail(assets.error());
    auto row = assets->step();
    if (!row) return notebook_fail(row.error());
    if (!*row) return notebook_fail(IoErrorKind::InvalidData);
    auto count = assets->column_int64(0);
    if (!count) return notebook_fail(count.error());
    auto bytes = assets->column_int64(1);
    if (!bytes) return notebook_fail(bytes.error());
    statistics.assets = *count;
    statistics.asset_bytes = *bytes;
  }
  {
    auto counts = cache.prepare(
        "SELECT (SELECT count(*) FROM edits),\n"
        "                    (SELECT count(*) FROM edits JOIN batches ON batches.id=edits.batch WHERE attempted=1),\n"
        "                    (SELECT count(*) FROM receipts)");
    if (!counts) return notebook_fail(counts.error());
    auto row = counts->step();
    if (!row) return notebook_fail(row.error());
    if (!*row) return notebook_fail(IoErrorKind::InvalidData);
    std::int64_t* fields[] = {&statistics.edits, &statistics.attempted_edits, &statistics.receipts};
    for (int i = 0; i < 3; ++i) {
      auto value = counts->column_int64(i);
      if (!value) return notebook_fail(value.error());
      *fields[i] = *value;
    }
  }
  for (const auto value : {statistics.assets, statistics.asset_bytes, statistics.edits, statistics.attempted_edits,
                           statistics.receipts}) {
    if (value < 0) return notebook_fail(IoErrorKind::InvalidData);
  }
  auto base = image_length(cache, ImageTable::Base);
  if (!base) return std::unexpected(base.error());
  auto remote = image_length(cache, ImageTable::Remote);
  if (!remote) return std::unexpected(remote.error());
  statistics.base_length = *base;
  statistics.remote_length = *remote;
  return statistics;
}

}  // namespace notebook
