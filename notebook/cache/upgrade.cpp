// The upgrade of schema-15 caches: only table batches changes. It is rebuilt under the current
// definition with every id kept, the AUTOINCREMENT high-water mark carried over, every edit proved to
// keep its batch, and the file marked schema 16, in one exclusive transaction.
//
// Foreign keys are off while the old table is dropped, so that the cascade from edits to batches does
// not delete the queued edits; the whole file's foreign keys are checked before the commit instead.
#include "notebook/cache/schema.hpp"

namespace notebook {

namespace {

constexpr const char* kRebuildBatches = R"(CREATE TABLE upgraded (
                id INTEGER PRIMARY KEY AUTOINCREMENT CHECK(id>0),
                sealed TEXT,
                revisions TEXT,
                attempted INTEGER NOT NULL DEFAULT 0 CHECK(attempted IN (0,1)),
                CHECK((sealed IS NULL) = (revisions IS NULL)),
                CHECK(attempted=0 OR sealed IS NOT NULL)
            ) STRICT;
            INSERT INTO upgraded(id, sealed, revisions, attempted)
                SELECT id, sealed, revisions, attempted FROM batches;
            DROP TABLE batches;
            ALTER TABLE upgraded RENAME TO batches;)";

// Steps 3 to 7, inside the open transaction.
NotebookResult<void> rebuild_batches(Connection& db) {
  std::optional<std::int64_t> high_water;
  {
    auto query = db.prepare("SELECT seq FROM sqlite_sequence WHERE name='batches'");
    if (!query) return notebook_fail(query.error());
    auto row = query->step();
    if (!row) return notebook_fail(row.error());
    if (*row) {
      auto seq = query->column_int64(0);
      if (!seq) return notebook_fail(seq.error());
      high_water = *seq;
    }
  }
  if (auto rebuilt = db.exec(kRebuildBatches); !rebuilt) return notebook_fail(rebuilt.error());

  if (high_water) {
    auto raise = db.prepare("UPDATE sqlite_sequence SET seq=max(seq, ?1) WHERE name='batches'");
    if (!raise) return notebook_fail(raise.error());
    if (auto bound = raise->bind(1, *high_water); !bound) return notebook_fail(bound.error());
    if (auto ran = raise->run(); !ran) return notebook_fail(ran.error());
    // A rebuilt table without rows has no sequence row yet; without one the next batch would take
    // id 1 and reuse an id the old table handed out. Keep the mark in a row of its own.
    if (db.changes() == 0) {
      auto keep = db.prepare("INSERT INTO sqlite_sequence(name, seq) VALUES ('batches', ?1)");
      if (!keep) return notebook_fail(keep.error());
      if (auto bound = keep->bind(1, *high_water); !bound) return notebook_fail(bound.error());
      if (auto ran = keep->run(); !ran) return notebook_fail(ran.error());
    }
  }

  auto orphans = query_int64(db, "SELECT EXISTS(SELECT 1 FROM pragma_foreign_key_check)");
  if (!orphans) return notebook_fail(orphans.error());
  if (*orphans != 0) {
    return notebook_fail(IoErrorKind::InvalidData, "The schema-15 cache holds edits without their batch");
  }
  const std::string version_pragma = "PRAGMA user_version=" + std::to_string(kCacheSchemaVersion);
  if (auto version = db.exec(version_pragma.c_str()); !version) return notebook_fail(version.error());
  return commit_cache(db);
}

}  // namespace

NotebookResult<void> upgrade_v15_cache(Connection& db) {
  if (auto off = db.exec("PRAGMA foreign_keys=OFF"); !off) return notebook_fail(off.error());
  NotebookResult<void> result;
  if (auto begun = db.exec("BEGIN EXCLUSIVE"); !begun) {
    result = notebook_fail(begun.error());
  } else {
    result = rebuild_batches(db);
    if (!result) rollback_if_open(db);
  }
  if (auto on = db.exec("PRAGMA foreign_keys=ON"); !on) return notebook_fail(on.error());
  return result;
}

}  // namespace notebook
